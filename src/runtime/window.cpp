// placeholder until the window service lands
#include "runtime/runtime.h"
std::atomic<uint32_t> windowHandles[kWindowSlots];
std::atomic<WindowSlot*> windowSlots[kWindowSlots];
WindowSlot* openWindow(int, int, const char*) { return nullptr; }
void repaintWindow(WindowSlot*) {}
void flushWindow(WindowSlot*, int) {}
