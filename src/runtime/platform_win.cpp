// The platform layer on Win32: the fixed low mapping, the clock, sleeping, the guarded call of
// the compiled code, and binary standard streams. platform_linux.cpp is its Linux twin behind
// the same header; the build picks one.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "runtime/runtime.h"
#include "text/layout.h"

// Binary mode on every standard stream and for every file opened later: a program's "\n" stays
// one byte, and a source file reads as the same bytes as on Linux (no CR removed, no stop at ^Z).
static const bool kBinaryStreams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _fmode = _O_BINARY;
  return true;
}();

static int64_t counterNow() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

static const int64_t kProcessStart = counterNow();

uint32_t clockMs() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  int64_t ticks = counterNow() - kProcessStart;
  // Whole seconds and the rest apart, so that the product cannot overflow.
  int64_t ms = ticks / f.QuadPart * 1000 + ticks % f.QuadPart * 1000 / f.QuadPart;
  return static_cast<uint32_t>(ms);
}

void sleepMs(int ms) {
  if (ms == -1) {
    for (;;) Sleep(10000);
  }
  if (ms <= 0) return;
  Sleep(static_cast<DWORD>(ms));
}

namespace {

// Calls fn on a thread whose stack reserves the bytes asked for: the main thread's stack is
// fixed when the executable is linked, so the size is asked for whatever it is.
struct StackCall {
  void (*fn)(void*);
  void* arg;
};

}  // namespace

static DWORD WINAPI stackCallThread(void* call) {
  StackCall* c = static_cast<StackCall*>(call);
  c->fn(c->arg);
  return 0;
}

void callWithStack(size_t bytes, void (*fn)(void*), void* arg) {
  StackCall call{fn, arg};
  HANDLE thread = CreateThread(nullptr, bytes, stackCallThread, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) {
    fn(arg);
    return;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

// The selectors of a Win32 thread are the system's; there is nothing to put back.
void restoreThreadSegments() {}

// The built-ins' output goes through stdio here: a console's Ctrl-C ends the process without
// a handler of ours, so no buffer of our own is needed for it.
static int failedErrno;  // errno of the first write of the program's output that failed

// The errno of a failed write in the words Linux gives it: the C library turns a pipe with no
// reader into EINVAL, so the system's code of the call goes first where it has a Linux twin.
static int writeFailure(int e) {
  switch (_doserrno) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    default:
      return e ? e : EIO;
  }
}

void outputBytes(const char* text, int n) {
  errno = 0;
  _doserrno = 0;
  size_t put = fwrite(text, 1, static_cast<size_t>(n), stdout);
  if (put < static_cast<size_t>(n) && failedErrno == 0) failedErrno = writeFailure(errno);
}

void outputFlush() {
  errno = 0;
  _doserrno = 0;
  if (fflush(stdout) != 0 && failedErrno == 0) failedErrno = writeFailure(errno);
}

// The C library writes standard output at once when it is not a console, so a write of the
// driver's own lines may have failed long before the check at the end: the system's code of
// the last failed call is what is left of it.
int outputWriteError() {
  if (failedErrno == 0 && ferror(stdout)) return writeFailure(0);
  return failedErrno;
}

void watchEndSignals() {}
void holdEndSignals(bool) {}
void watchWindowClose() {}
void markRunning(bool) {}

// The first code block (it changes protection on its own), then the context and the data area,
// at the address the Linux build uses, so that "va"/"na" texts differ only in the built-in
// addresses.
static constexpr uintptr_t kLowBase = kRunMemoryBase;
// The fixed part ends where the large code block would start: Wine keeps some of its own data
// a few MiB above the fixed address, so the large block, whose address no program that fits the
// first block sees, is taken wherever the system has room.
static constexpr size_t kRunMemorySize = kLargeCodeOffset;
static_assert(sizeof(RuntimeContext) <= kContextSize && kCodeBlockSize % kPageSize == 0);

// The fixed part lives in the program's own image: a zeroed array large enough to cover the
// fixed address wherever the linker puts it. The loader maps the image before anything else,
// so nothing can take the address first; Wine, for one, maps its locale and code page files
// bottom-up just past the image before the first line of this program runs, and a reservation
// made from here would find them there. The build links at the default image base without
// relocation (CMakeLists.txt), so the array's place is fixed when the program is linked.
static constexpr uintptr_t kImageBase = 0x00400000;
static_assert(kLowBase % kPageSize == 0 && kLowBase > kImageBase);
alignas(kPageSize) static char lowImage[kLowBase + kRunMemorySize - kImageBase];

bool mapRunMemory(RunMemory* mem) {
  size_t size = kRunMemorySize;
  uintptr_t from = reinterpret_cast<uintptr_t>(lowImage);
  void* p = from <= kLowBase && kLowBase + size <= from + sizeof lowImage ? reinterpret_cast<void*>(kLowBase) : nullptr;
  if (!p) p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) {
    printf("VirtualAlloc error: cannot map the code block\n");
    return false;
  }
  char* base = static_cast<char*>(p);
  mem->code = base;
  mem->runtime = reinterpret_cast<RuntimeContext*>(base + kCodeBlockSize);
  mem->dataArea = base + kCodeBlockSize + kContextSize;
  mem->largeCode = static_cast<char*>(VirtualAlloc(nullptr, kLargeCodeSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!mem->largeCode) {
    printf("VirtualAlloc error: cannot map the code block\n");
    return false;
  }
  noteCodeBlocks(mem->code, mem->largeCode);
  return true;
}

bool sealCode(RunMemory* mem) {
  DWORD old;
  if (!VirtualProtect(mem->code, kCodeBlockSize, PAGE_EXECUTE_READ, &old) ||
      !VirtualProtect(mem->largeCode, kLargeCodeSize, PAGE_EXECUTE_READ, &old)) {
    printf("VirtualProtect error: cannot make the code block executable\n");
    return false;
  }
  return true;
}

// The fault line of an exception code, or null for codes that are no fault of the program's
// (debugger notices, C++ exceptions): those go on to the next handler. Each line is the one
// the Linux build prints for the signal the same fault raises there.
static const char* faultName(DWORD code) {
  switch (code) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
      return "arithmetic fault (division by zero or overflow)";
    // Linux raises SIGSEGV for privileged instructions and BOUND as well.
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "bad memory access";
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "bus error";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP:
      return "trap";
  }
  return nullptr;
}

// The signal the Linux build gets for the same fault, for the run-fault hook; 0 where the
// C library names none.
static int faultSignal(DWORD code) {
  const char* line = faultName(code);
  if (!line) return 0;
  if (line[0] == 'a') return SIGFPE;
  if (line[0] == 'i') return SIGILL;
  if (line[0] == 'b' && line[1] == 'a') return SIGSEGV;
  return 0;
}

RunFaultHook runFaultHook = nullptr;

static volatile LONG runActive;       // 1 while compiled code runs
static const char* volatile faultLine;
static volatile int faultSignalNumber;
static volatile unsigned long faultAddress;
static uint16_t savedControlWord;

// Status 1 when standard output did not take the output. The process ends without the C
// library's exit, whose second flush could write again the bytes of a write the program's
// thread was making when it was stopped; what the program prints after the close is dropped.
void endRunOnClose() {
  if (!runActive) return;
  UINT status = fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
  TerminateProcess(GetCurrentProcess(), status);
  for (;;) Sleep(10000);
}

// The landing resumes on a stack of its own: a program that overflowed the stack (an asm line
// can call back into the code) leaves none on the one it ran on.
alignas(16) static char faultStack[kFaultStackSize];

// Where a faulting thread resumes: reports the fault as the Linux build does and ends the run.
[[noreturn]] __attribute__((force_align_arg_pointer)) static void faultLanding() {
  asm volatile("fninit\n\tfldcw %0" : : "m"(savedControlWord));
  fflush(stdout);
  printf("run error: %s\n", faultLine);
  fflush(stdout);
  if (runFaultHook) runFaultHook(faultSignalNumber, faultAddress);
  exit(1);
}

// Moves a faulting thread to the landing, on the fault stack. Only the first fault reports;
// another thread faulting meanwhile waits for the exit.
static LONG land(EXCEPTION_POINTERS* e, const char* line) {
  if (InterlockedExchange(&runActive, 0) == 0) {
    for (;;) Sleep(10000);
  }
  faultLine = line;
  faultSignalNumber = faultSignal(e->ExceptionRecord->ExceptionCode);
  faultAddress = reinterpret_cast<unsigned long>(e->ExceptionRecord->ExceptionAddress);
  // The array check (BOUND) of the compiled code.
  const CONTEXT* c = e->ContextRecord;
  const uint32_t regs[8] = {c->Eax, c->Ecx, c->Edx, c->Ebx, c->Esp, c->Ebp, c->Esi, c->Edi};
  if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ARRAY_BOUNDS_EXCEEDED && readIndexFault(faultAddress, regs)) {
    faultLine = "index out of range";
    faultSignalNumber = kIndexFault;
  }
  if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ARRAY_BOUNDS_EXCEEDED && readStackFault(faultAddress)) {
    faultLine = "stack overflow";
    faultSignalNumber = kStackFault;
  }
  readCallChain(c->Ebp);
  // A return address's worth below a 16-byte boundary, as after a call.
  e->ContextRecord->Esp = reinterpret_cast<DWORD>(faultStack + kFaultStackSize - 16);
  e->ContextRecord->Eip = reinterpret_cast<DWORD>(&faultLanding);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// True when address lies in a loaded executable or library, whose code may handle its own
// faults.
static bool insideImage(const void* address) {
  MEMORY_BASIC_INFORMATION m;
  return VirtualQuery(address, &m, sizeof m) == sizeof m && m.Type == MEM_IMAGE;
}

// First in line for every exception: a fault of the compiled code (outside any image: the code
// block, the data area, an unmapped address) or a stack overflow lands at once, before the
// system walks a stack that may be broken. Faults inside images go on to their own handlers.
static LONG CALLBACK onException(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  const char* line = faultName(r->ExceptionCode);
  if (!runActive || !line) return EXCEPTION_CONTINUE_SEARCH;
  if (r->ExceptionCode != EXCEPTION_STACK_OVERFLOW && insideImage(r->ExceptionAddress)) return EXCEPTION_CONTINUE_SEARCH;
  return land(e, line);
}

static LPTOP_LEVEL_EXCEPTION_FILTER previousFilter;

// Last in line: a fault during the run that no handler took, wherever it happened, lands too.
static LONG WINAPI onUnhandled(EXCEPTION_POINTERS* e) {
  const char* line = faultName(e->ExceptionRecord->ExceptionCode);
  if (runActive && line) return land(e, line);
  return previousFilter ? previousFilter(e) : EXCEPTION_CONTINUE_SEARCH;
}

// The run stack, reserved and committed at the first run that needs it, with a page below it
// that no access may reach; the lowest usable byte, or null when the system refuses. Its
// addresses must compare as signed ints (BOUND), so it may not cross 0x80000000.
static char* mapRunStack() {
  static char* low = [] () -> char* {
    size_t size = kRunStackSize + kPageSize;
    void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    DWORD old;
    if ((a < 0x80000000u && a + size > 0x80000000u) || !VirtualProtect(p, kPageSize, PAGE_NOACCESS, &old)) {
      VirtualFree(p, 0, MEM_RELEASE);
      return nullptr;
    }
    return static_cast<char*>(p) + kPageSize;
  }();
  return low;
}

void runCompiled(const char* code, RuntimeContext* context, bool functions) {
  if (functions) {
    char* low = mapRunStack();
    if (!low) {
      printf("VirtualAlloc error: cannot map the run stack\n");
      exit(1);
    }
    noteRunStack(context, low);
  }
  static const bool kHandlers = [] {
    AddVectoredExceptionHandler(1, onException);
    previousFilter = SetUnhandledExceptionFilter(onUnhandled);
    return true;
  }();
  (void)kHandlers;
  // Double precision, every exception masked: IEEE double rounding as C programs get.
  uint16_t runWord = 0x027F;
  asm volatile("fnstcw %0" : "=m"(savedControlWord));
  InterlockedExchange(&runActive, 1);
  asm volatile("fldcw %0" : : "m"(runWord));
  if (functions) callOnRunStack(code);
  else reinterpret_cast<void (*)()>(const_cast<char*>(code))();
  asm volatile("fldcw %0" : : "m"(savedControlWord));
  InterlockedExchange(&runActive, 0);
}
