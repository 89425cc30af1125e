// The platform layer on Linux: the fixed low mapping, the clock, sleeping, and the guarded call
// of the compiled code. platform_win.cpp is its Win32 twin behind the same header.
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>

#include "driver/backend.h"
#include "runtime/runtime.h"

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

static const timespec processStart = [] {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}();

uint32_t clockMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  int64_t ms = (t.tv_sec - processStart.tv_sec) * 1000LL + (t.tv_nsec - processStart.tv_nsec) / 1000000;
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

// Code block first (it changes protection on its own), then one page for the context and the
// data area. A fixed address keeps every absolute address in "va"/"na" texts the same per build.
static constexpr uintptr_t kLowBase = 0x01000000;
static constexpr size_t kPage = 4096;

bool mapRunMemory(RunMemory* mem) {
  size_t size = kTextBufferSize + kPage;
  void* p = mmap(reinterpret_cast<void*>(kLowBase), size, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) != kLowBase) {
    if (p != MAP_FAILED) munmap(p, size);
    p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (p == MAP_FAILED) {
    printf("mmap error: cannot map the code block\n");
    return false;
  }
  char* base = static_cast<char*>(p);
  mem->code = base;
  mem->runtime = reinterpret_cast<RuntimeContext*>(base + kTextBufferSize);
  mem->dataArea = base + kTextBufferSize + 64;
  static_assert(sizeof(RuntimeContext) <= 64 && 64 + kDataAreaSize <= kPage);
  return true;
}

bool sealCode(RunMemory* mem) {
  if (mprotect(mem->code, kTextBufferSize, PROT_READ | PROT_EXEC) != 0) {
    printf("mprotect error: cannot make the code block executable\n");
    return false;
  }
  return true;
}

static sigjmp_buf runFault;
static volatile sig_atomic_t faultSignal;

static void onFault(int sig) {
  faultSignal = sig;
  siglongjmp(runFault, 1);
}

static const char* faultName(int sig) {
  switch (sig) {
    case SIGFPE: return "arithmetic fault (division by zero or overflow)";
    case SIGSEGV: return "bad memory access";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
  }
  return "fault";
}

// The fault handler runs on a stack of its own: a program that overflows the stack (an asm
// line can call back into the code) leaves none for it on the one it ran on.
static constexpr size_t kFaultStackSize = 64 * 1024;
alignas(16) static char faultStack[kFaultStackSize];

void runCompiled(const char* code) {
  static const int signals[] = {SIGFPE, SIGSEGV, SIGILL, SIGBUS};
  struct sigaction sa {}, old[4];
  sa.sa_handler = onFault;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_NODEFER | SA_ONSTACK;
  stack_t altStack{}, oldAltStack{};
  altStack.ss_sp = faultStack;
  altStack.ss_size = sizeof faultStack;
  sigaltstack(&altStack, &oldAltStack);
  // Double precision, every exception masked: IEEE double rounding as C programs get.
  uint16_t oldWord, runWord = 0x027F;
  asm volatile("fnstcw %0" : "=m"(oldWord));
  if (sigsetjmp(runFault, 1) == 0) {
    for (int i = 0; i < 4; i++) sigaction(signals[i], &sa, &old[i]);
    asm volatile("fldcw %0" : : "m"(runWord));
    reinterpret_cast<void (*)()>(const_cast<char*>(code))();
    asm volatile("fldcw %0" : : "m"(oldWord));
    for (int i = 0; i < 4; i++) sigaction(signals[i], &old[i], nullptr);
    sigaltstack(&oldAltStack, nullptr);
    return;
  }
  asm volatile("fninit\n\tfldcw %0" : : "m"(oldWord));
  fflush(stdout);
  printf("run error: %s\n", faultName(faultSignal));
  fflush(stdout);
  exit(1);
}
