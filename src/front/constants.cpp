// Constants of the expression compiler: the literal readers, the canonical constant texts
// "##s20#" / "##f40#" written into scratch, and the folding of operations on constants.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front/il.h"
#include "text/layout.h"
#include "text/operand.h"
#include "text/text.h"

namespace {

// The IEEE-754 bits of d, and the double of such bits.
uint64_t doubleBits(double d) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  return bits;
}

double bitsDouble(uint64_t bits) {
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

// The constant texts below are written without printf: they are the commonest lines of the pass.
// "##s20#%08X$ " and its NUL into buf (kIntConstSize + 1 bytes); returns kIntConstSize.
int formatInt(char* buf, int32_t v) {
  memcpy(writeIntConstant(buf, v), " ", 2);
  return kIntConstSize;
}

// "##f40#%08X%08X$ " and its NUL into buf (kDoubleConstSize + 1 bytes); returns its length.
int formatDouble(char* buf, double d) {
  memcpy(writeDoubleConstant(buf, doubleBits(d)), " ", 2);
  return kDoubleConstSize;
}

// Writes a folded constant at scratchCursor and returns it; scratch running out is a syntax
// error, like every other capacity of the expression compiler.
const char* scratchInt(FrontEndState* st, int32_t v) {
  if (st->scratchEnd - st->scratchCursor < kIntConstSize + 1) syntaxError(st);
  char* text = st->scratchCursor;
  st->scratchCursor += formatInt(text, v);
  return text;
}

// As scratchInt, for the double constant d.
const char* scratchDouble(FrontEndState* st, double d) {
  if (st->scratchEnd - st->scratchCursor < kDoubleConstSize + 1) syntaxError(st);
  char* text = st->scratchCursor;
  st->scratchCursor += formatDouble(text, d);
  return text;
}

// Integer folding in 32-bit two's complement; false for operators that do not fold and for
// the divisions that would fault (by 0, and INT32_MIN by -1).
bool foldInts(const char* op, int32_t a, int32_t b, int32_t* r) {
  uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  auto is = [op](const char* s) { return strcmp(op, s) == 0; };
  auto truth = [](bool c) { return c ? -1 : 0; };
  if (is("+")) *r = static_cast<int32_t>(ua + ub);
  else if (is("-")) *r = static_cast<int32_t>(ua - ub);
  else if (is("*")) *r = static_cast<int32_t>(ua * ub);
  else if (is("/") || is("%")) {
    if (b == 0 || (a == INT32_MIN && b == -1)) return false;
    *r = is("/") ? a / b : a % b;
  }
  else if (is("&")) *r = a & b;
  else if (is("|")) *r = a | b;
  else if (is("^")) *r = a ^ b;
  else if (is("<<")) *r = static_cast<int32_t>(ua << (ub & 31));
  else if (is(">>")) *r = a >> (ub & 31);
  else if (is("==")) *r = truth(a == b);
  else if (is("!=")) *r = truth(a != b);
  else if (is("<")) *r = truth(a < b);
  else if (is(">")) *r = truth(a > b);
  else if (is("<=")) *r = truth(a <= b);
  else if (is(">=")) *r = truth(a >= b);
  else return false;
  return true;
}

enum class DoubleFold { kNone, kDouble, kInt };

// Double folding: the result in *d (kDouble) or, for a comparison, its truth in *i (kInt); kNone
// for operators that do not fold on doubles.
DoubleFold foldDoubles(const char* op, double a, double b, double* d, int32_t* i) {
  auto is = [op](const char* s) { return strcmp(op, s) == 0; };
  auto truth = [i](bool c) { *i = c ? -1 : 0; return DoubleFold::kInt; };
  if (is("+")) *d = a + b;
  else if (is("-")) *d = a - b;
  else if (is("*")) *d = a * b;
  else if (is("/")) *d = a / b;
  else if (is("==")) return truth(a == b);
  else if (is("!=")) return truth(a != b);
  else if (is("<")) return truth(a < b);
  else if (is(">")) return truth(a > b);
  else if (is("<=")) return truth(a <= b);
  else if (is(">=")) return truth(a >= b);
  else return DoubleFold::kNone;
  return DoubleFold::kDouble;
}

}  // namespace

bool parseIntLiteral(const char* text, int32_t* value) {
  if (hasPrefix(text, kIntConstPrefix)) return readFoldedIntConstant(text, value);
  // A source literal: an optional '-' before a digit, a base prefix, '_' separators, and every
  // byte up to the token's end a digit of the base; the value wraps to 32 bits.
  bool negative = text[0] == '-' && text[1] >= '0' && text[1] <= '9';
  const char* p = negative ? text + 1 : text;
  if (*p < '0' || *p > '9') return false;
  int len;
  nextToken(p, &len);
  const char* end = p + len;
  int base = len >= 2 ? numberBase(p) : 10;
  if (base != 10) p += 2;
  DigitRun run = readDigits(p, {base, true, false, kNoDigitLimit});
  if (run.end != end) return false;
  uint32_t v = static_cast<uint32_t>(run.value);
  *value = static_cast<int32_t>(negative ? 0u - v : v);
  return true;
}

namespace {

// True when the len bytes at p are a double written without a "." in C's way: decimal digits,
// an "e" or "E", an optional sign and decimal digits ("1e5", "2E-3").
bool isExponentNumber(const char* p, int len) {
  int i = 0;
  while (i < len && p[i] >= '0' && p[i] <= '9') i++;
  if (i == 0 || i == len || (p[i] != 'e' && p[i] != 'E')) return false;
  i++;
  if (i < len && (p[i] == '+' || p[i] == '-')) i++;
  if (i == len) return false;
  while (i < len && p[i] >= '0' && p[i] <= '9') i++;
  return i == len;
}

// True when the NUL-terminated text holds only decimal digits and ".".
bool onlyDigitsAndDots(const char* text) {
  for (; *text; text++)
    if (*text != '.' && (*text < '0' || *text > '9')) return false;
  return true;
}

// The value of the NUL-terminated literal text (a number that contains a '.', or an exponent
// number); false when it does not start with one.
bool convertLiteral(const char* literal, double* value) {
  // The common form ("3.14", also "1..2") has a number prefix that grows byte by byte, so
  // strtod reads and rounds exactly what sscanf does, without sscanf's stream set-up (about
  // 1,700 instructions a literal). Other forms keep sscanf: it rejects "1e" and "1e+", where
  // strtod would stop before the "e".
  if (onlyDigitsAndDots(literal)) {
    *value = strtod(literal, nullptr);
    return true;
  }
  return sscanf(literal, "%lf", value) == 1;
}

}  // namespace

bool parseDoubleLiteral(const char* text, double* value) {
  if (hasPrefix(text, kDoubleConstPrefix)) {
    // A folded constant: its first 16 digits, whatever follows them.
    DigitRun run = readDigits(text + kConstPrefixLength, {16, false, false, kDoubleConstDigits});
    if (run.digits != kDoubleConstDigits) return false;
    *value = bitsDouble(run.value);
    return true;
  }
  bool negative = text[0] == '-' && text[1] >= '0' && text[1] <= '9';
  const char* p = negative ? text + 1 : text;
  if (*p < '0' || *p > '9') return false;
  int len;
  nextToken(p, &len);
  if (!memchr(p, '.', len) && !isExponentNumber(p, len)) return false;
  // Convert the token alone: the bytes after it must not extend the number. A literal too long
  // for the local copy (a source can spell one of any length) gets a copy of its own.
  char local[kLiteralMax];
  char* literal = len < kLiteralMax ? local : static_cast<char*>(malloc(len + 1));
  if (!literal) return false;
  memcpy(literal, p, len);
  literal[len] = 0;
  double d;
  bool read = convertLiteral(literal, &d);
  if (literal != local) free(literal);
  if (read) *value = negative ? -d : d;
  return read;
}

const char* normalizeConstant(const char* text, char buf[kConstTextSize]) {
  int32_t i;
  double d;
  if (parseIntLiteral(text, &i)) {
    formatInt(buf, i);
    return buf;
  }
  if (parseDoubleLiteral(text, &d)) {
    formatDouble(buf, d);
    return buf;
  }
  return text;
}

bool foldBinary(const char* op, FrontEndState* st) {
  const char* left = st->operands[st->operandCount - 2];
  const char* right = topOperand(st);
  int32_t a, b, r;
  double x, y, d;
  const char* folded = nullptr;
  if (parseIntLiteral(left, &a) && parseIntLiteral(right, &b)) {
    if (foldInts(op, a, b, &r)) folded = scratchInt(st, r);
  } else if (parseDoubleLiteral(left, &x) && parseDoubleLiteral(right, &y)) {
    switch (foldDoubles(op, x, y, &d, &r)) {
      case DoubleFold::kDouble: folded = scratchDouble(st, d); break;
      case DoubleFold::kInt: folded = scratchInt(st, r); break;
      case DoubleFold::kNone: break;
    }
  }
  if (!folded) return false;
  st->operandCount--;
  topOperand(st) = folded;
  return true;
}

bool foldUnary(const char* op, FrontEndState* st) {
  const char* top = topOperand(st);
  int32_t v;
  double d;
  const char* folded = nullptr;
  if (parseIntLiteral(top, &v)) {
    uint32_t u = static_cast<uint32_t>(v);
    if (strcmp(op, "+") == 0) folded = scratchInt(st, v);
    else if (strcmp(op, "-") == 0) folded = scratchInt(st, static_cast<int32_t>(0u - u));
    else if (strcmp(op, "~") == 0 || strcmp(op, "!") == 0) folded = scratchInt(st, ~v);
    else if (strcmp(op, "double") == 0) folded = scratchDouble(st, v);
    else if (strcmp(op, "int") == 0) folded = scratchInt(st, v);
  } else if (parseDoubleLiteral(top, &d)) {
    if (strcmp(op, "+") == 0) folded = scratchDouble(st, d);
    // Folded only where C's cast is defined; the run time gives the rest what the FPU gives.
    else if (strcmp(op, "int") == 0 && d > -2147483649.0 && d < 2147483648.0)
      folded = scratchInt(st, static_cast<int32_t>(d));
    else if (strcmp(op, "-") == 0) folded = scratchDouble(st, bitsDouble(doubleBits(d) ^ (uint64_t{1} << 63)));
  }
  if (!folded) return false;
  topOperand(st) = folded;
  return true;
}

