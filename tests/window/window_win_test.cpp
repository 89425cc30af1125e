// The Win32 window service in the test process: what holds with or without a display. The
// pixels a window shows are read back from outside, over X, by win_window_test.py.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/runtime.h"

extern "C" void builtinSetPix(RuntimeContext*);

namespace {

TEST(Win32Window, SizesThatGetNoWindowAndTheSeventeenthOpen) {
  struct Case {
    int width, height;
  } refused[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {32768, 1}, {1, 32768}, {32767, 32767}};
  for (const Case& c : refused) EXPECT_EQ(openWindow(c.width, c.height, "no"), nullptr) << c.width << "x" << c.height;

  std::vector<WindowSlot*> opened;
  for (int i = 0; i < kWindowSlots; i++) {
    WindowSlot* w = openWindow(4, 4, "slot");
    ASSERT_NE(w, nullptr) << "refused sizes must not take slots";
    EXPECT_EQ(w->slot, i);
    EXPECT_EQ(windowSlots[i].load(), w);
    opened.push_back(w);
  }
  EXPECT_EQ(openWindow(4, 4, "seventeenth"), nullptr);
  // Each record ends up with a window or with `failed` (no display): never neither for long.
  for (WindowSlot* w : opened) {
    for (int ms = 0; ms < 10000 && !w->window.load() && !w->failed.load(); ms += 5) sleepMs(5);
    EXPECT_TRUE(w->window.load() != 0 || w->failed.load());
    if (w->window.load()) {
      EXPECT_EQ(windowHandles[w->slot].load(), w->window.load());
    }
  }
}

TEST(Win32Window, SetPixWritesOnlyInsideTheBitmap) {
  constexpr int kW = 5, kH = 3;
  WindowSlot* w = openWindow(kW, kH, "pixels");
  ASSERT_NE(w, nullptr);
  RuntimeContext rc{};
  alignas(8) char data[kArgOffset + 3 * kArgStride] = {};
  rc.dataArea = data;
  rc.window = w;
  struct Case {
    int32_t x, y;
  } cases[] = {{-1, 0}, {0, -1}, {kW, 0}, {0, kH}, {kW - 1, kH - 1}, {2, 1}, {-2147483647 - 1, 1}};
  for (const Case& c : cases) {
    int32_t args[] = {c.x, c.y, c.x * 16 + c.y + 1};
    for (int k = 0; k < 3; k++) memcpy(data + kArgOffset + kArgStride * k, &args[k], sizeof args[k]);
    builtinSetPix(&rc);
  }
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      bool written = (x == kW - 1 && y == kH - 1) || (x == 2 && y == 1);
      EXPECT_EQ(w->pixels[y * kW + x], written ? static_cast<uint32_t>(x * 16 + y + 1) : 0u) << x << "," << y;
    }
}

}  // namespace
