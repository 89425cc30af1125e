// The built-ins of formatted output, input, the program's arguments and the run's clock. Their
// arguments and results use the argument cells as every built-in does (builtins.cpp); a bad
// input word or argument ends the run through stopRun, located at the call.
#include "runtime/builtins_io.h"

#include "runtime/builtin_cells.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "runtime/format.h"
#include "text/layout.h"

// The address inside the call instruction that called the built-in: the fault map takes it
// for a fault of that instruction, so the message points at the call.
#define CALL_SITE (reinterpret_cast<uintptr_t>(__builtin_return_address(0)) - 1)

char runStopWords[kStopWordsSize];

// Ends the run at the call: the words after "run error: " are printf's of fmt.
[[noreturn]] __attribute__((format(printf, 2, 3))) static void stopAt(uintptr_t callSite, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(runStopWords, sizeof runStopWords, fmt, ap);
  va_end(ap);
  stopRun(static_cast<unsigned long>(callSite));
}

// A word as a message shows it: cut after kShownWordMax bytes, a control byte shown as "?".
static const char* shownWord(const char* word, int len, char* buf) {
  int n = len < kShownWordMax ? len : kShownWordMax;
  for (int k = 0; k < n; k++) {
    unsigned char c = static_cast<unsigned char>(word[k]);
    buf[k] = c < 0x20 || c == 0x7F ? '?' : word[k];
  }
  if (len > n) memcpy(buf + n, "...", 4);
  else buf[n] = 0;
  return buf;
}

// ---- numbers in words ----

enum class WordNumber { kOk, kNotNumber, kOutOfRange };

// An int: an optional sign and decimal digits, within -2147483648..2147483647.
static WordNumber readIntWord(const char* w, int len, int32_t* out) {
  int i = (len > 0 && (w[0] == '-' || w[0] == '+')) ? 1 : 0;
  if (i == len) return WordNumber::kNotNumber;
  int64_t v = 0;
  bool tooLarge = false;
  for (int k = i; k < len; k++) {
    if (w[k] < '0' || w[k] > '9') return WordNumber::kNotNumber;
    v = v * 10 + (w[k] - '0');
    if (v > 2147483648LL) tooLarge = true, v = 2147483648LL;
  }
  if (w[0] == '-') v = -v;
  if (tooLarge || v > INT32_MAX) return WordNumber::kOutOfRange;
  *out = static_cast<int32_t>(v);
  return WordNumber::kOk;
}

// Digits from w[*i] on; returns how many.
static int skipDigits(const char* w, int len, int* i) {
  int start = *i;
  while (*i < len && w[*i] >= '0' && w[*i] <= '9') ++*i;
  return *i - start;
}

// A double in decimal: an optional sign, digits with an optional point (a digit on one side at
// least), an optional exponent "e" or "E", its sign and digits. Too large a value is inf.
static WordNumber readDoubleWord(const char* w, int len, double* out) {
  int i = (len > 0 && (w[0] == '-' || w[0] == '+')) ? 1 : 0;
  int digits = skipDigits(w, len, &i);
  if (i < len && w[i] == '.') {
    i++;
    digits += skipDigits(w, len, &i);
  }
  if (digits == 0) return WordNumber::kNotNumber;
  if (i < len && (w[i] == 'e' || w[i] == 'E')) {
    i++;
    if (i < len && (w[i] == '-' || w[i] == '+')) i++;
    if (skipDigits(w, len, &i) == 0) return WordNumber::kNotNumber;
  }
  if (i != len || len >= kNumberWordMax) return WordNumber::kNotNumber;
  char text[kNumberWordMax];
  memcpy(text, w, static_cast<size_t>(len));
  text[len] = 0;
  *out = strtod(text, nullptr);
  return WordNumber::kOk;
}

// ---- standard input ----

namespace {

// The program's standard input, read in blocks as it comes (a line at a time from a terminal)
// into a buffer taken at the first read.
struct Input {
  char* buf = nullptr;
  int pos = 0, end = 0;
  bool ended = false;   // a read found the end, or failed
};

}  // namespace

static Input input;
static bool inputEof = false;

// The next byte of standard input, or -1 at its end. Pending output is written before the run
// waits for input, so that a question printed without a line end is on screen.
static int inputByte() {
  if (input.pos < input.end) return static_cast<unsigned char>(input.buf[input.pos++]);
  if (input.ended) return -1;
  outputFlush();
  if (!input.buf) input.buf = static_cast<char*>(malloc(kInputBufferSize));
  long n = -1;
  do {
#ifdef _WIN32
    if (input.buf) n = _read(0, input.buf, kInputBufferSize);
#else
    if (input.buf) n = read(0, input.buf, kInputBufferSize);
#endif
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    input.ended = true;
    return -1;
  }
  input.pos = 0;
  input.end = static_cast<int>(n);
  return static_cast<unsigned char>(input.buf[input.pos++]);
}

static bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next word of standard input (bytes up to a blank), at most kInputWordMax of it kept in
// word; returns its whole length, 0 at the end of the input (which sets inputEof).
static int inputWord(char* word) {
  int c = inputByte();
  while (c >= 0 && isBlank(c)) c = inputByte();
  if (c < 0) {
    inputEof = true;
    return 0;
  }
  int len = 0;
  for (; c >= 0 && !isBlank(c); c = inputByte(), len++)
    if (len < kInputWordMax) word[len] = static_cast<char>(c);
  // The blank that ended the word is read: it belongs to no later word.
  return len;
}

// readi(): the next int of standard input; 0 at its end.
BUILTIN builtinReadi(RuntimeContext* rc) {
  uintptr_t site = CALL_SITE;
  char word[kInputWordMax];
  int len = inputWord(word);
  int32_t v = 0;
  WordNumber r = len == 0 ? WordNumber::kOk : readIntWord(word, len < kInputWordMax ? len : kInputWordMax, &v);
  if (len > kInputWordMax && r == WordNumber::kOk) r = WordNumber::kOutOfRange;
  char shown[kShownWordMax + 4];
  if (r == WordNumber::kNotNumber) stopAt(site, "input: `%s` is not an int", shownWord(word, len, shown));
  if (r == WordNumber::kOutOfRange)
    stopAt(site, "input: `%s` is out of the int range (-2147483648 to 2147483647)", shownWord(word, len, shown));
  setResult(rc, v);
}

// readd(): the next number of standard input as a double; 0 at its end.
BUILTIN builtinReadd(RuntimeContext* rc) {
  uintptr_t site = CALL_SITE;
  char word[kInputWordMax];
  int len = inputWord(word);
  double v = 0;
  char shown[kShownWordMax + 4];
  if (len > 0 && (len > kInputWordMax || readDoubleWord(word, len, &v) != WordNumber::kOk))
    stopAt(site, "input: `%s` is not a number", shownWord(word, len, shown));
  setDoubleResult(rc, v);
}

// eof(): 1 once a read found the end of standard input, else 0.
BUILTIN builtinEof(RuntimeContext* rc) { setResult(rc, inputEof ? 1 : 0); }

// ---- the program's arguments ----

static int programArgCount = 0;
static char** programArgs = nullptr;

void setProgramArguments(int count, char** words) {
  programArgCount = count;
  programArgs = words;
}

BUILTIN builtinArgc(RuntimeContext* rc) { setResult(rc, programArgCount); }

// Argument k's word (1 to argc()), or the run stops at the call.
static const char* argumentWord(int32_t k, uintptr_t site) {
  if (k >= 1 && k <= programArgCount) return programArgs[k - 1];
  if (programArgCount == 0) stopAt(site, "argument %d: the program was given no arguments", static_cast<int>(k));
  if (programArgCount == 1) stopAt(site, "argument %d: the program was given 1 argument, argument 1", static_cast<int>(k));
  stopAt(site, "argument %d: the program was given %d arguments, numbered 1 to %d", static_cast<int>(k), programArgCount,
         programArgCount);
}

// argi(k): argument k as an int.
BUILTIN builtinArgi(RuntimeContext* rc) {
  uintptr_t site = CALL_SITE;
  int32_t k = intArg(rc, 0);
  const char* w = argumentWord(k, site);
  int len = static_cast<int>(strlen(w));
  int32_t v = 0;
  WordNumber r = readIntWord(w, len, &v);
  char shown[kShownWordMax + 4];
  if (r == WordNumber::kNotNumber) stopAt(site, "argument %d: `%s` is not an int", static_cast<int>(k), shownWord(w, len, shown));
  if (r == WordNumber::kOutOfRange)
    stopAt(site, "argument %d: `%s` is out of the int range (-2147483648 to 2147483647)", static_cast<int>(k),
           shownWord(w, len, shown));
  setResult(rc, v);
}

// argd(k): argument k as a double.
BUILTIN builtinArgd(RuntimeContext* rc) {
  uintptr_t site = CALL_SITE;
  int32_t k = intArg(rc, 0);
  const char* w = argumentWord(k, site);
  int len = static_cast<int>(strlen(w));
  double v = 0;
  char shown[kShownWordMax + 4];
  if (readDoubleWord(w, len, &v) != WordNumber::kOk)
    stopAt(site, "argument %d: `%s` is not a number", static_cast<int>(k), shownWord(w, len, shown));
  setDoubleResult(rc, v);
}

// ---- the clock ----

static std::chrono::steady_clock::time_point runStart = std::chrono::steady_clock::now();

void startRunClock() { runStart = std::chrono::steady_clock::now(); }

// clock(): seconds since the run started, in whole microseconds.
BUILTIN builtinClock(RuntimeContext* rc) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - runStart).count();
  setDoubleResult(rc, static_cast<double>(us) / 1e6);
}

// ---- printf with a format ----

static void toOutput(void*, const char* bytes, int n) { outputBytes(bytes, n); }

namespace {

// The values a format's conversions take, read from the argument cells in order.
struct CellValues {
  RuntimeContext* rc;
  FormatValue values[kArgCellCount - 1];
  int count;
};

}  // namespace

static void takeCells(void* ctx, const FormatConversion& c) {
  CellValues* v = static_cast<CellValues*>(ctx);
  FormatArg kinds[3];
  int n = conversionArgs(c, kinds);
  for (int k = 0; k < n && v->count < kArgCellCount - 1; k++) {
    int cell = v->count + 1;
    FormatValue& out = v->values[v->count++];
    out = FormatValue{kinds[k], 0, 0, ""};
    if (kinds[k] == FormatArg::kDouble) out.d = doubleArg(v->rc, cell);
    else out.i = intArg(v->rc, cell);
    if (kinds[k] == FormatArg::kText)
      out.s = reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(out.i)));
  }
}

// printf("format", ...): argument 0 is the format's address (a NUL-ended text, as prints
// takes it), arguments 1 on the values its conversions take, each of the kind it takes.
BUILTIN builtinPrintFormat(RuntimeContext* rc) {
  const char* format = reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(intArg(rc, 0))));
  int n = static_cast<int>(strlen(format));
  CellValues cells{rc, {}, 0};
  int errorOffset = 0;
  parseFormat(format, n, takeCells, &cells, &errorOffset);
  formatTo(format, n, cells.values, cells.count, FormatSink{toOutput, nullptr});
}
