// The runtime: built-ins that compiled code calls, the window service, the platform layer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "text/layout.h"
#include "text/x86.h"

struct WindowSlot;

// The record whose address generated code passes to every built-in.
struct RuntimeContext {
  double fpSave[kFpSaveSlots];   // the x87 values parked around a built-in call
  char* dataArea;                // the compiled program's variables
  WindowSlot* window;            // the program's window, or null until openWin succeeds
  int32_t stackBounds[2];        // the run stack: the lowest address a frame may reach, its top
};
// Both code generators address slot k at the context's address + k * kFpSaveStride.
// keep in step with kFpSaveSlots and kFpSaveStride in text/x86.h
static_assert(offsetof(RuntimeContext, fpSave) == 0 && sizeof(RuntimeContext::fpSave[0]) == kFpSaveStride &&
              sizeof(RuntimeContext::fpSave) == kFpSaveSlots * kFpSaveStride);

// keep in step with kStackBoundsOffset in text/x86.h
static_assert(offsetof(RuntimeContext, stackBounds) == kStackBoundsOffset);

using BuiltinFn = void (*)(RuntimeContext*);

// One row of the built-in table; the table ends with a row whose name is null.
struct BuiltinEntry {
  const char* name;        // the name source programs call
  const char* signature;   // one letter per argument: "i" int, "f" double, "s" quoted text
  BuiltinFn entry;         // the implementing function
  // "n" no value, "i" an int result in argument slot 0, "f" a double result in argument slot
  // 0 (f240), "F" a double result the code generator computes inline (entry is the same
  // function for a back end that calls it). A second character "(" leaves the name free for
  // variables: it is a call only where "(" follows it.
  const char* resultKind;
};

extern const BuiltinEntry kBuiltinTable[];

// Row whose name equals the len bytes at name, or null.
const BuiltinEntry* findBuiltin(const char* name, int len);

// ---- window service ----
//
// Each window has a thread of its own with its own X connection: it creates the window, runs
// the event loop and paints (MIT-SHM where the server offers it, XPutImage otherwise). The X
// libraries are loaded when the first window is opened. The driver's thread draws into `pixels` and asks for repaints;
// the two sides share only the atomic words below and two eventfds, no locks.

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
  int32_t pixelSegment;                 // System V shared memory id of pixels; -1 from the heap
  int32_t slot;                         // index in windowHandles and windowSlots
  std::atomic<uint32_t> lastPaint;      // clock at the last repaint or at opening
  std::atomic<uint8_t> state;           // kWindowOpen or kWindowEnded
  std::atomic<uint8_t> failed;          // 1 when the window could not be created (state stays 1)
  std::atomic<uint8_t> sharedPaint;     // 1 when the server paints from the segment (MIT-SHM)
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
// The end of a run that opened a window: waits for the window to exist, repaints it and stays
// while the window is open; returns the exit code 0 once it is closed. When it could not be
// created (no display, no libX11), prints "window: cannot open display" on standard error and
// returns the exit code 0.
int holdWindow(WindowSlot* w);

// ---- program output ----
//
// The built-ins print through one buffer that is written to standard output with write(2), so
// that a signal ending the process can still write it.

// Adds n bytes to the program's output; a full buffer, or a line on a terminal, is written.
void outputBytes(const char* text, int n);
// Writes the pending output. What cannot be written is handed to stdout's stdio buffer, whose
// error the end of the run reports.
void outputFlush();
// errno of the first write of the program's output that failed, or 0.
int outputWriteError();
// From now on SIGINT, SIGTERM and SIGHUP write the pending output before they end the process
// (by the same signal); signals the process ignores stay ignored. Flushes stdout first.
void watchEndSignals();
// true: blocks those three signals and the close signal (endRunOnClose) in the calling thread,
// false: restores its mask. A thread started in between inherits the block, so the signals
// reach the thread that prints.
void holdEndSignals(bool hold);
// Makes a closed window end the run from now on; the first openWin calls it, so a program that
// opens none keeps the process's signals as they were.
void watchWindowClose();
// Marks whether compiled code runs on the calling thread (runCompiled sets it around the call).
void markRunning(bool running);
// Called by a window thread once its window is gone (closed, destroyed, its server lost): while
// compiled code runs, the pending output is written and the process ends with status 0 (1 when
// standard output did not take it), at once, as a run ended by a signal ends (no time and size
// lines); the program could show nothing more. After the run it does nothing: holdWindow sees
// the window gone.
void endRunOnClose();

// ---- platform layer ----

// Milliseconds of elapsed time since the process started.
uint32_t clockMs();
// Sleeps ms milliseconds; -1 sleeps forever.
void sleepMs(int ms);
// Calls fn(arg) on a stack of at least bytes: the caller's own when its limit allows that,
// otherwise on a thread of its own with a stack of that size, which the caller waits for.
// When no such thread can be started, the call runs on the caller's stack all the same.
void callWithStack(size_t bytes, void (*fn)(void*), void* arg);

// The low mapping that holds the code block, the runtime context and the data area at a
// fixed address, so that absolute addresses in generated code are the same on every run.
// Both platform layers lay it out alike: the first code block (it changes protection on its
// own), the context, the data area, then the large code block on pages of its own.
constexpr uintptr_t kRunMemoryBase = 0x01000000;
constexpr size_t kPageSize = 4096;
constexpr size_t kContextSize = 64;
constexpr size_t kLargeCodeOffset = (kCodeBlockSize + kContextSize + kDataAreaSize + kPageSize - 1) / kPageSize * kPageSize;
struct RunMemory {
  char* code;                 // kCodeBlockSize, read-write until sealed
  RuntimeContext* runtime;
  char* dataArea;             // kDataAreaSize
  char* largeCode;            // kLargeCodeSize, for code that outgrows the first block
};

// Maps the block; prints a message and returns false when the system refuses.
bool mapRunMemory(RunMemory* mem);
// Switches both code blocks to read-execute; prints a message and returns false on refusal.
bool sealCode(RunMemory* mem);
// Calls the code with the x87 control word set to double precision, exceptions masked, and
// the old word restored afterwards, then writes the program's output. A fault or a trap in the
// code writes the output, prints "run error: ..." and exits 1; a fault while that is reported
// ends the process at once. Code with functions runs on the run stack (kRunStackSize, with a
// page no access may reach below it), whose bounds go into the context for the functions'
// entries; other code runs on the caller's stack. A run stack the system refuses prints
// "mmap error: cannot map the run stack" and exits 1.
void runCompiled(const char* code, RuntimeContext* context, bool functions);
// Puts back the FS and GS selectors the process started with: compiled code can change them,
// and the C library reaches its thread data through GS. Async-signal-safe.
void restoreThreadSegments();
// Called, when set, after a fault's "run error" line and before the process ends, with the
// signal and the address of the faulting instruction; the diagnostics set it to point at the
// statement at fault.
using RunFaultHook = void (*)(int signal, unsigned long address);
extern RunFaultHook runFaultHook;

// The signal number runCompiled hands the hook for an index out of range: a fault of the
// BOUND check that arrays are indexed through, which no real signal number equals.
constexpr int kIndexFault = 0x10000;
// What that check saw: the index and the last index allowed.
struct IndexFault {
  int32_t index;
  int32_t last;
};
extern IndexFault runIndexFault;
// The fault of a BOUND instruction at the code address: true, and the index and bounds in
// runIndexFault, when the code at address is "BOUND r, [pair]" (62, ModRM 00 r 101, or
// 10 r b with a base register) inside the code blocks, its pair there too; regs holds the 8
// general registers in their x86 order.
bool readIndexFault(unsigned long address, const uint32_t regs[8]);
// The code blocks readIndexFault may read: the run memory's (mapRunMemory sets them).
void noteCodeBlocks(const char* code, const char* largeCode);

// ---- the run stack ----

// The signal number runCompiled hands the hook for a stack overflow: the BOUND check of a
// function's entry against the context's stackBounds.
constexpr int kStackFault = 0x10001;
// Sets the context's stackBounds for the run stack [low, low + kRunStackSize) and notes both
// for the checks below.
void noteRunStack(RuntimeContext* context, char* low);
// Calls code with ESP at the top of the run stack that noteRunStack noted, 16-byte aligned
// as a C call is, and back on the caller's stack after it returns.
void callOnRunStack(const char* code);
// True when the code at address is the BOUND of a function's entry (its pair the context's
// stackBounds).
bool readStackFault(unsigned long address);

// The calls on the way to a fault, innermost first: the return address of each frame, read
// from the frame register's chain while it stays inside the run stack.
constexpr int kCallsKept = 10;
struct CallChain {
  uint32_t returns[kCallsKept];   // the first kept
  int kept;
  int total;                      // every frame found
};
extern CallChain runCallChain;
// Reads the chain from the frame register's value at the fault. Async-signal-safe.
void readCallChain(uint32_t ebp);
