// The runtime: built-ins that compiled code calls, the window service, the platform layer.
#pragma once

#include <atomic>
#include <cstdint>

struct WindowSlot;

// The record whose address generated code passes to every built-in.
struct RuntimeContext {
  double fpSave[6];     // the six x87 values parked around a built-in call
  char* dataArea;       // the compiled program's variables
  WindowSlot* window;   // the program's window, or null until openWin succeeds
};

// Built-ins read argument k at dataArea + 264 + 16k and write an int result at dataArea + 264.
constexpr int kArgOffset = 264;
constexpr int kArgStride = 16;

using BuiltinFn = void (*)(RuntimeContext*);

// One row of the built-in table; the table ends with a row whose name is null.
struct BuiltinEntry {
  const char* name;        // the name source programs call
  const char* signature;   // one letter per argument: "i" int, "f" double
  BuiltinFn entry;         // the implementing function
  const char* resultKind;  // "n" no value, "i" an int result in argument slot 0
};

extern const BuiltinEntry builtinTable[];

// Row whose name equals the len bytes at name, or null.
const BuiltinEntry* findBuiltin(const char* name, int len);

// ---- window service ----
//
// Each window has a thread of its own with its own X connection: it creates the window, runs
// the event loop and paints. The driver's thread draws into `pixels` and asks for repaints;
// the two sides share only the atomic words below and two eventfds, no locks.

constexpr int kWindowSlots = 16;
constexpr int kTitleMax = 31;
constexpr int kPaintWaitMs = 1000;    // longest a repaint request waits for the window thread
constexpr int kVerdictWaitMs = 5000;  // longest the end of a run waits for the window to exist

// Values of WindowSlot::state.
constexpr uint8_t kWindowOpen = 1;    // open, or still being opened
constexpr uint8_t kWindowEnded = 2;   // the window thread has left its event loop

struct WindowSlot {
  char title[kTitleMax + 1];            // caption (WM_NAME), at most 31 characters
  std::atomic<uint32_t> window;         // the X window, 0 until the window thread created it
  int32_t width, height;                // client area in pixels
  uint32_t* pixels;                     // width x height pixels, top row first, 0x00RRGGBB
  int32_t slot;                         // index in windowHandles and windowSlots
  std::atomic<uint32_t> lastPaint;      // clock at the last repaint or at opening
  std::atomic<uint8_t> state;           // kWindowOpen or kWindowEnded
  std::atomic<uint8_t> failed;          // 1 when the window could not be created (state stays 1)
  int wakeFd;                           // eventfd: the driver's thread asks for a repaint
  int doneFd;                           // eventfd: the window thread painted or ended
  std::atomic<uint32_t> paintRequests;  // repaints asked for so far
  std::atomic<uint32_t> paintsDone;     // value of paintRequests at the last paint
};

// 0 free, 1 reserved, otherwise the window's XID.
extern std::atomic<uint32_t> windowHandles[kWindowSlots];
extern std::atomic<WindowSlot*> windowSlots[kWindowSlots];

// A new window record with its own thread, or null when all 16 slots are taken, the size is
// not positive or larger than X allows (32767), or the bitmap cannot be allocated. Returns
// before the window exists.
WindowSlot* openWindow(int width, int height, const char* title);
// Shows the whole bitmap now: returns once the window thread has painted it (at most about a
// second). Does nothing, at once, for a record without a window (not yet, never, or closed).
void repaintWindow(WindowSlot* w);
// Repaints when ticks is 0 or at least ticks clock ticks (unsigned) passed since lastPaint.
void flushWindow(WindowSlot* w, int ticks);
// The end of a run that opened a window: waits for the window to exist, repaints it and sleeps
// forever. When it could not be created, prints "window: cannot open display" on standard
// error and returns the exit code 0.
int holdWindow(WindowSlot* w);

// ---- platform layer ----

// Milliseconds of elapsed time since the process started.
uint32_t clockMs();
// Sleeps ms milliseconds; -1 sleeps forever.
void sleepMs(int ms);

// The low mapping that holds the code block, the runtime context and the data area at a
// fixed address, so that absolute addresses in generated code are the same on every run.
struct RunMemory {
  char* code;                 // 64 KiB, read-write until sealed
  RuntimeContext* runtime;
  char* dataArea;             // 1600 bytes
};

// Maps the block; prints a message and returns false when the system refuses.
bool mapRunMemory(RunMemory* mem);
// Switches the code block to read-execute; prints a message and returns false on refusal.
bool sealCode(RunMemory* mem);
// Calls the code with the x87 control word set to double precision, exceptions masked, and
// the old word restored afterwards. A fault in the code prints "run error: ..." and exits 1.
void runCompiled(const char* code);
// Called, when set, after a fault's "run error" line and before the process ends, with the
// signal and the address of the faulting instruction; the diagnostics set it to point at the
// statement at fault.
using RunFaultHook = void (*)(int signal, unsigned long address);
extern RunFaultHook runFaultHook;
