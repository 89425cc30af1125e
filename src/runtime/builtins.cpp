// The built-ins that compiled code calls, and their table.
//
// Generated code calls an entry with one stack argument, the RuntimeContext address, on a stack
// that is not 16-byte aligned: each entry realigns it. Arguments are read from the data area
// (argument k at byte 264 + 16k), an int or double result is written at byte 264.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"
#include "text/layout.h"

#define BUILTIN extern "C" __attribute__((force_align_arg_pointer, cdecl, used)) void

static int32_t intArg(RuntimeContext* rc, int k) {
  int32_t v;
  memcpy(&v, rc->dataArea + kArgOffset + kArgStride * k, sizeof v);
  return v;
}

static double doubleArg(RuntimeContext* rc, int k) {
  double v;
  memcpy(&v, rc->dataArea + kArgOffset + kArgStride * k, sizeof v);
  return v;
}

static void setResult(RuntimeContext* rc, int32_t v) { memcpy(rc->dataArea + kArgOffset, &v, sizeof v); }

static void setDoubleResult(RuntimeContext* rc, double v) {
  memcpy(rc->dataArea + kArgOffset, &v, sizeof v);
}

// Whether openWindow can open a window of this size (its sides, and a bitmap within half the
// address space, which the X and GDI calls' int arithmetic needs); when it cannot, says why on
// standard error, once a process: the run goes on without a window, its exit status unchanged.
static bool windowSizeOpens(int width, int height) {
  bool sides = width > 0 && height > 0 && width <= kWindowSideMax && height <= kWindowSideMax;
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kWindowPixelBytes;
  if (sides && bytes <= SIZE_MAX / 2) return true;
  static bool told = false;
  if (told) return false;
  told = true;
  fflush(stdout);
  if (!sides)
    fprintf(stderr, "window: cannot open a %d x %d window: each side must be 1 to %d pixels\n", width, height, kWindowSideMax);
  else
    fprintf(stderr, "window: cannot open a %d x %d window: its bitmap would take more than %u bytes\n", width, height,
            static_cast<unsigned>(SIZE_MAX / 2));
  return false;
}

// openWin(width, height): one window per run; later calls are ignored. A size that is not
// positive, or a bitmap that cannot be allocated, leaves the run without a window. Closing the
// window while the code runs ends the run (endRunOnClose).
BUILTIN builtinOpenWin(RuntimeContext* rc) {
  if (rc->window) return;
  if (!windowSizeOpens(intArg(rc, 0), intArg(rc, 1))) return;
  watchWindowClose();
  // The window's thread is started with the end signals blocked: they stay with this thread,
  // which owns the output they write.
  holdEndSignals(true);
  rc->window = openWindow(intArg(rc, 0), intArg(rc, 1), "window");
  holdEndSignals(false);
}

// rgb(r, g, b) = r << 16 | g << 8 | b, components not masked.
BUILTIN builtinRgb(RuntimeContext* rc) {
  uint32_t r = intArg(rc, 0), g = intArg(rc, 1), b = intArg(rc, 2);
  setResult(rc, static_cast<int32_t>(r << 16 | g << 8 | b));
}

// setPix(x, y, colour): pixels outside the bitmap are ignored.
BUILTIN builtinSetPix(RuntimeContext* rc) {
  WindowSlot* w = rc->window;
  if (!w) return;
  int32_t x = intArg(rc, 0), y = intArg(rc, 1);
  if (x < 0 || y < 0 || x >= w->width || y >= w->height) return;
  w->pixels[w->width * y + x] = static_cast<uint32_t>(intArg(rc, 2));
}

// leapFlushAll(ticks): repaint when ticks is 0 or that many clock ticks passed since the last.
BUILTIN builtinLeapFlushAll(RuntimeContext* rc) {
  if (rc->window) flushWindow(rc->window, intArg(rc, 0));
}

BUILTIN builtinWait(RuntimeContext* rc) {
  outputFlush();
  sleepMs(intArg(rc, 0));
}

// The digits are written by hand: printing numbers is what most programs spend their
// built-in calls on, and snprintf sets up a stream for each.
BUILTIN builtinPrinti(RuntimeContext* rc) {
  int32_t v = intArg(rc, 0);
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  char text[12];
  char* p = text + sizeof text;
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--p = '-';
  outputBytes(p, static_cast<int>(text + sizeof text - p));
}

BUILTIN builtinPrintf(RuntimeContext* rc) {
  char text[kDoubleTextSize];
  int n = snprintf(text, sizeof text, "%f", doubleArg(rc, 0));
  outputBytes(text, n < kDoubleTextSize ? n : kDoubleTextSize - 1);
}

BUILTIN builtinPrintc(RuntimeContext* rc) {
  char c = static_cast<char>(intArg(rc, 0));
  outputBytes(&c, 1);
}

// prints("text"): argument 0 is the address of the text's bytes in the constant pool, ended
// by a NUL (a quoted text has no NUL of its own).
BUILTIN builtinPrints(RuntimeContext* rc) {
  const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(intArg(rc, 0))));
  outputBytes(text, static_cast<int>(strlen(text)));
}

namespace {

// On a 32-bit x86 the C library computes exp, log and pow on the x87 and counts on its
// extended precision, while compiled code runs with the precision set to double: each math
// body runs under the control word with extended precision, as a C program's calls do.
class LibraryPrecision {
 public:
#if defined(__GNUC__) && defined(__i386__)
  LibraryPrecision() {
    __asm__ volatile("fnstcw %0" : "=m"(saved_));
    uint16_t extended = saved_ | 0x0300;
    __asm__ volatile("fldcw %0" : : "m"(extended));
  }
  ~LibraryPrecision() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }

 private:
  uint16_t saved_;
#endif
};

}  // namespace

// The math built-ins, as <cmath> computes them. The x86 code generator computes sqrt, sin,
// cos, atan2, fabs and floor inline and calls only exp, log, pow and abs.
BUILTIN builtinSqrt(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::sqrt(doubleArg(rc, 0)));
}
BUILTIN builtinSin(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::sin(doubleArg(rc, 0)));
}
BUILTIN builtinCos(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::cos(doubleArg(rc, 0)));
}
BUILTIN builtinAtan2(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::atan2(doubleArg(rc, 0), doubleArg(rc, 1)));
}
BUILTIN builtinExp(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::exp(doubleArg(rc, 0)));
}
BUILTIN builtinLog(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::log(doubleArg(rc, 0)));
}
BUILTIN builtinPow(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::pow(doubleArg(rc, 0), doubleArg(rc, 1)));
}
BUILTIN builtinFloor(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::floor(doubleArg(rc, 0)));
}
BUILTIN builtinFabs(RuntimeContext* rc) {
  LibraryPrecision precision;
  setDoubleResult(rc, std::fabs(doubleArg(rc, 0)));
}
// abs(n): the int's magnitude; abs(-2147483648) wraps to itself, as the machine's NEG does.
BUILTIN builtinAbs(RuntimeContext* rc) {
  int32_t v = intArg(rc, 0);
  setResult(rc, v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v);
}

// name          signature  entry                resultKind
const BuiltinEntry kBuiltinTable[] = {
    {"openWin",      "ii",  builtinOpenWin,      "n"},
    {"rgb",          "iii", builtinRgb,          "i"},
    {"setPix",       "iii", builtinSetPix,       "n"},
    {"leapFlushAll", "i",   builtinLeapFlushAll, "n"},
    {"wait",         "i",   builtinWait,         "n"},
    {"printi",       "i",   builtinPrinti,       "n"},
    {"printf",       "f",   builtinPrintf,       "n"},
    {"printc",       "i",   builtinPrintc,       "n"},
    // names a program may also use as variables: calls only before "("
    {"prints",       "s",   builtinPrints,       "n("},
    {"sqrt",         "f",   builtinSqrt,         "F("},
    {"sin",          "f",   builtinSin,          "F("},
    {"cos",          "f",   builtinCos,          "F("},
    {"atan2",        "ff",  builtinAtan2,        "F("},
    {"exp",          "f",   builtinExp,          "f("},
    {"log",          "f",   builtinLog,          "f("},
    {"pow",          "ff",  builtinPow,          "f("},
    {"floor",        "f",   builtinFloor,        "F("},
    {"fabs",         "f",   builtinFabs,         "F("},
    {"abs",          "i",   builtinAbs,          "i("},
    {nullptr,        nullptr, nullptr,           nullptr},
};

// True when the row's name is exactly the len bytes at name. Compared byte by byte, so most
// rows fail at their first byte instead of being measured first; a shorter row stops at its
// NUL, which no name byte equals.
static bool rowNameIs(const char* row, const char* name, int len) {
  for (int i = 0; i < len; i++)
    if (row[i] != name[i]) return false;
  return row[len] == 0;
}

const BuiltinEntry* findBuiltin(const char* name, int len) {
  for (const BuiltinEntry* b = kBuiltinTable; b->name; b++)
    if (rowNameIs(b->name, name, len)) return b;
  return nullptr;
}

IndexFault runIndexFault;

static const char* codeBlock = nullptr;
static const char* largeCodeBlock = nullptr;

void noteCodeBlocks(const char* code, const char* largeCode) {
  codeBlock = code;
  largeCodeBlock = largeCode;
}

// Whether the n bytes at address lie inside one of the code blocks (their pools included).
static bool inCode(unsigned long address, unsigned long n) {
  auto inside = [&](const char* block, unsigned long size) {
    unsigned long base = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block));
    return block && address >= base && address + n <= base + size;
  };
  return inside(codeBlock, kCodeBlockSize) || inside(largeCodeBlock, kLargeCodeSize);
}

bool readIndexFault(unsigned long address, const uint32_t regs[8]) {
  constexpr unsigned char kBound = 0x62;
  constexpr int kInstructionBytes = 6;   // 62, ModRM, the pair's address (or displacement)
  if (!inCode(address, kInstructionBytes)) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(address);
  // The pair at an absolute address (ModRM 00 r 101), or a base register's value plus a
  // 32-bit displacement (10 r b, b not ESP): an array passed to a function.
  bool absolute = (p[1] & 0xC7) == 0x05;
  bool based = (p[1] & 0xC0) == 0x80 && (p[1] & 7) != 4;
  if (p[0] != kBound || (!absolute && !based)) return false;
  uint32_t pair;
  memcpy(&pair, p + 2, sizeof pair);
  if (based) pair += regs[p[1] & 7];
  if (!inCode(pair, 8)) return false;
  int32_t last;
  memcpy(&last, reinterpret_cast<const char*>(static_cast<uintptr_t>(pair)) + 4, sizeof last);
  runIndexFault = {static_cast<int32_t>(regs[(p[1] >> 3) & 7]), last};
  return true;
}

static RuntimeContext* stackContext = nullptr;
static char* runStackLow = nullptr;

void noteRunStack(RuntimeContext* context, char* low) {
  stackContext = context;
  runStackLow = low;
  uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(low));
  context->stackBounds[0] = static_cast<int32_t>(base + kRunStackReserve);
  context->stackBounds[1] = static_cast<int32_t>(base + kRunStackSize);
}

void callOnRunStack(const char* code) {
  // The old ESP is kept at the new top, 16 bytes below the stack's end; the code saves and
  // restores every general register (PUSHAD, POPAD).
  char* top = runStackLow + kRunStackSize - 16;
  asm volatile(
      "movl %%esp, (%1)\n\t"
      "movl %1, %%esp\n\t"
      "call *%0\n\t"
      "movl (%%esp), %%esp\n\t"
      :
      : "a"(code), "d"(top)
      : "ecx", "memory", "cc");
}

bool readStackFault(unsigned long address) {
  constexpr unsigned char kBound = 0x62;
  if (!stackContext || !inCode(address, 6)) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(address);
  uint32_t pair;
  memcpy(&pair, p + 2, sizeof pair);
  return p[0] == kBound && (p[1] & 0xC7) == 0x05 && pair == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stackContext->stackBounds));
}

CallChain runCallChain;

void readCallChain(uint32_t ebp) {
  runCallChain.kept = runCallChain.total = 0;
  if (!runStackLow) return;
  uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(runStackLow));
  uint32_t high = low + kRunStackSize;
  // Each frame's saved EBP lies above the frame: the walk only climbs, so it ends.
  while (ebp >= low && ebp + 8 <= high && ebp % 4 == 0) {
    const uint32_t* frame = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(ebp));
    uint32_t back = frame[1];
    if (!inCode(back, 1)) break;
    if (runCallChain.kept < kCallsKept) runCallChain.returns[runCallChain.kept++] = back;
    runCallChain.total++;
    if (frame[0] <= ebp) break;
    ebp = frame[0];
  }
}
