// The platform layer on Linux: the fixed low mapping, the clock, sleeping, and the guarded call
// of the compiled code. platform_win.cpp is its Win32 twin behind the same header.
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "runtime/runtime.h"
#include "text/layout.h"

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

static const timespec kProcessStart = [] {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}();

uint32_t clockMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  int64_t ms = (t.tv_sec - kProcessStart.tv_sec) * 1000LL + (t.tv_nsec - kProcessStart.tv_nsec) / 1000000;
  return static_cast<uint32_t>(ms);
}

void sleepMs(int ms) {
  if (ms == -1) {
    for (;;) sleepMs(10000);
  }
  if (ms <= 0) return;
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

// The room of the calling thread's stack: the stack limit for the process's first thread,
// the size it was created with for any other.
static size_t stackRoom() {
  if (getpid() == static_cast<pid_t>(syscall(SYS_gettid))) {
    rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<size_t>(limit.rlim_cur);
  }
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

namespace {

struct StackCall {
  void (*fn)(void*);
  void* arg;
};

}  // namespace

static void* stackCallThread(void* call) {
  StackCall* c = static_cast<StackCall*>(call);
  c->fn(c->arg);
  return nullptr;
}

void callWithStack(size_t bytes, void (*fn)(void*), void* arg) {
  if (stackRoom() >= bytes) {
    fn(arg);
    return;
  }
  StackCall call{fn, arg};
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
              pthread_create(&thread, &attr, stackCallThread, &call) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    fn(arg);
    return;
  }
  pthread_join(thread, nullptr);
}

// The first code block (it changes protection on its own), then one page for the context and
// the start of the data area, the rest of the data area, and the large code block on pages of
// its own. A fixed address keeps every absolute address in "va"/"na" texts the same per build,
// and a program whose code fits the first block never depends on where the large block lies.
static constexpr uintptr_t kLowBase = kRunMemoryBase;
static constexpr size_t kMappingSize = kLargeCodeOffset + kLargeCodeSize;
static_assert(sizeof(RuntimeContext) <= kContextSize && kCodeBlockSize % kPageSize == 0);
static_assert(kLowBase + kMappingSize <= 0x08000000, "below where the executable is loaded");

bool mapRunMemory(RunMemory* mem) {
  void* p = mmap(reinterpret_cast<void*>(kLowBase), kMappingSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) != kLowBase) {
    if (p != MAP_FAILED) munmap(p, kMappingSize);
    p = mmap(nullptr, kMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (p == MAP_FAILED) {
    printf("mmap error: cannot map the code block\n");
    return false;
  }
  char* base = static_cast<char*>(p);
  mem->code = base;
  mem->runtime = reinterpret_cast<RuntimeContext*>(base + kCodeBlockSize);
  mem->dataArea = base + kCodeBlockSize + kContextSize;
  mem->largeCode = base + kLargeCodeOffset;
  noteCodeBlocks(mem->code, mem->largeCode);
  return true;
}

bool sealCode(RunMemory* mem) {
  if (mprotect(mem->code, kCodeBlockSize, PROT_READ | PROT_EXEC) != 0 ||
      mprotect(mem->largeCode, kLargeCodeSize, PROT_READ | PROT_EXEC) != 0) {
    printf("mprotect error: cannot make the code block executable\n");
    return false;
  }
  return true;
}

// The segment selectors of the process, taken before the first run; zero until then.
static uint16_t savedFs, savedGs;

static void saveThreadSegments() {
  asm volatile("movw %%fs, %0\n\tmovw %%gs, %1" : "=m"(savedFs), "=m"(savedGs));
}

void restoreThreadSegments() {
  if (savedGs == 0) return;
  asm volatile("movw %0, %%fs\n\tmovw %1, %%gs" : : "m"(savedFs), "m"(savedGs));
}

RunFaultHook runFaultHook = nullptr;

static sigjmp_buf runFault;
static volatile sig_atomic_t faultSignal;
static volatile unsigned long faultAddress;

static constexpr int kFaultSignals[] = {SIGFPE, SIGSEGV, SIGILL, SIGBUS, SIGTRAP};
static constexpr int kFaultSignalCount = static_cast<int>(std::size(kFaultSignals));

// A fault of the compiled code jumps back into runCompiled, which reports it. A second fault,
// before the jump or while the report is printed, must not jump back into the same report:
// it ends the process at once by its signal.
static void onFault(int sig, siginfo_t*, void* context) {
  // Code that cleared GS would make the C library fault again in siglongjmp.
  restoreThreadSegments();
  if (faultSignal != 0) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  const greg_t* g = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  faultSignal = sig;
  faultAddress = static_cast<unsigned long>(g[REG_EIP]);
  // The array check (BOUND) faults as a bad memory access.
  const uint32_t regs[8] = {static_cast<uint32_t>(g[REG_EAX]), static_cast<uint32_t>(g[REG_ECX]),
                            static_cast<uint32_t>(g[REG_EDX]), static_cast<uint32_t>(g[REG_EBX]),
                            static_cast<uint32_t>(g[REG_ESP]), static_cast<uint32_t>(g[REG_EBP]),
                            static_cast<uint32_t>(g[REG_ESI]), static_cast<uint32_t>(g[REG_EDI])};
  if (sig == SIGSEGV && readIndexFault(faultAddress, regs)) faultSignal = kIndexFault;
  if (sig == SIGSEGV && readStackFault(faultAddress)) faultSignal = kStackFault;
  readCallChain(regs[kRegEbp]);
  siglongjmp(runFault, 1);
}

static const char* faultName(int sig) {
  switch (sig) {
    case SIGFPE: return "arithmetic fault (division by zero or overflow)";
    case SIGSEGV: return "bad memory access";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
    case SIGTRAP: return "trap";
    case kIndexFault: return "index out of range";
    case kStackFault: return "stack overflow";
  }
  return "fault";
}

// The fault handler runs on a stack of its own: a program that overflows the stack (an asm
// line can call back into the code) leaves none for it on the one it ran on.
alignas(16) static char faultStack[kFaultStackSize];

// The run stack, mapped at the first run that needs it, with a page below it that no access
// may reach; the lowest usable byte, or null when the system refuses. Its addresses must
// compare as signed ints (BOUND), so it may not cross 0x80000000.
static char* mapRunStack() {
  static char* low = [] () -> char* {
    size_t size = kRunStackSize + kPageSize;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if ((a < 0x80000000u && a + size > 0x80000000u) || mprotect(p, kPageSize, PROT_NONE) != 0) {
      munmap(p, size);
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
      printf("mmap error: cannot map the run stack\n");
      exit(1);
    }
    noteRunStack(context, low);
  }
  struct sigaction sa {}, old[kFaultSignalCount];
  sa.sa_sigaction = onFault;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_NODEFER | SA_ONSTACK | SA_SIGINFO;
  stack_t altStack{}, oldAltStack{};
  altStack.ss_sp = faultStack;
  altStack.ss_size = sizeof faultStack;
  sigaltstack(&altStack, &oldAltStack);
  saveThreadSegments();
  watchEndSignals();
  faultSignal = 0;
  // Double precision, every exception masked: IEEE double rounding as C programs get.
  uint16_t oldWord, runWord = 0x027F;
  asm volatile("fnstcw %0" : "=m"(oldWord));
  if (sigsetjmp(runFault, 1) == 0) {
    for (int i = 0; i < kFaultSignalCount; i++) sigaction(kFaultSignals[i], &sa, &old[i]);
    asm volatile("fldcw %0" : : "m"(runWord));
    markRunning(true);
    if (functions) callOnRunStack(code);
    else reinterpret_cast<void (*)()>(const_cast<char*>(code))();
    markRunning(false);
    restoreThreadSegments();
    asm volatile("fldcw %0" : : "m"(oldWord));
    for (int i = 0; i < kFaultSignalCount; i++) sigaction(kFaultSignals[i], &old[i], nullptr);
    sigaltstack(&oldAltStack, nullptr);
    outputFlush();
    return;
  }
  markRunning(false);  // a window closed now leaves the report whole
  // From here on a fault ends the process by its signal, whatever handler (a sanitizer's)
  // was there before the run.
  for (int sig : kFaultSignals) signal(sig, SIG_DFL);
  asm volatile("fninit\n\tfldcw %0" : : "m"(oldWord));
  outputFlush();
  fflush(stdout);
  printf("run error: %s\n", faultName(faultSignal));
  errno = 0;
  int lost = fflush(stdout) != 0 ? errno : 0;
  if (lost == 0) lost = outputWriteError();
  if (runFaultHook) runFaultHook(faultSignal, faultAddress);
  // Output the run lost is reported after the fault, as finishOutput reports it after a run.
  // keep in step with finishOutput in driver/streams.cpp
  if (ferror(stdout)) {
    if (lost)
      fprintf(stderr, "linejit: write error on standard output: %s\n", strerror(lost));
    else
      fprintf(stderr, "linejit: write error on standard output\n");
  }
  exit(1);
}
