// Expression compiler: precedence climbing over kOperatorTable, from the text at st->src to IL
// lines at st->out (grammar in front/il.h).
//
// Every intermediate value gets a temporary; operations on constants are folded into scratch;
// the literals of the source are written in their canonical "##s20#" / "##f40#" form. The value
// of the expression is left on top of the operand stack as a pointer to its operand text: a
// token of the input, a temporary in tempNames, a constant in scratch or "$if0 " / "$nul ".
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front/il.h"
#include "text/text.h"

namespace {

struct OperatorEntry {
  char text[8];
  int32_t precedence;
  int32_t leftAssoc;
  int32_t arity;  // 1 prefix, 2 binary, 3 prefix and postfix, 0 ends the table
};

// Searched in this order; prefix rows follow the binary rows of the same text, so a search that
// skips arity 1 finds the binary meaning and one that takes odd arities the prefix meaning.
// text      precedence  leftAssoc  arity
constexpr OperatorEntry kOperatorTable[] = {
    // assignments bind to the right
    {"=",       1, 0, 2},
    {"+=",      1, 0, 2},
    {"-=",      1, 0, 2},
    {"*=",      1, 0, 2},
    {"/=",      1, 0, 2},
    {"%=",      1, 0, 2},
    {"&=",      1, 0, 2},
    {"^=",      1, 0, 2},
    {"|=",      1, 0, 2},
    {"<<=",     1, 0, 2},
    {">>=",     1, 0, 2},
    // binary operators bind to the left
    {"|",       5, 1, 2},
    {"^",       6, 1, 2},
    {"&",       7, 1, 2},
    {"==",      8, 1, 2},
    {"!=",      8, 1, 2},
    {"<",       9, 1, 2},
    {">",       9, 1, 2},
    {"<=",      9, 1, 2},
    {">=",      9, 1, 2},
    {"<<",     10, 1, 2},
    {">>",     10, 1, 2},
    {"+",      11, 1, 2},
    {"-",      11, 1, 2},
    {"*",      12, 1, 2},
    {"/",      12, 1, 2},
    {"%",      12, 1, 2},
    // prefix (and for ++ -- postfix) operators: their precedence is not used
    {"++",     14, 0, 3},
    {"--",     14, 0, 3},
    {"!",      14, 0, 1},
    {"~",      14, 0, 1},
    {"+",      14, 0, 1},
    {"-",      14, 0, 1},
    {".",      15, 0, 1},
    {"double", 14, 0, 1},
    {"",        0, 0, 0},
};
static_assert(sizeof kOperatorTable / sizeof kOperatorTable[0] == 36,
              "35 operators and the end row");

// Prefix "int" truncates a double toward zero. It is no row of the table, since "int" is also a
// name a program may use: it is the operator only where an operand follows it (startsOperand).
constexpr OperatorEntry kIntPrefix = {"int", 14, 0, 1};

constexpr int kAssignPrecedence = 1;
constexpr int kLiteralMax = 512;  // double literals this long and longer are copied to the heap

enum class OperatorUse { kBinaryOrPostfix, kPrefix };

// The first bytes of the operator texts: every operand token is looked up as an operator, and
// most of them (names, numbers) begin with a byte that starts no row.
struct OperatorStarts {
  bool starts[256];
};

constexpr OperatorStarts makeOperatorStarts() {
  OperatorStarts t{};
  for (const OperatorEntry* row = kOperatorTable; row->arity != 0; row++)
    t.starts[static_cast<unsigned char>(row->text[0])] = true;
  return t;
}

constexpr OperatorStarts kOperatorStarts = makeOperatorStarts();

// First row whose text is the token of length len, among the binary and postfix rows or
// among the prefix rows; null when none matches.
const OperatorEntry* findOperator(const char* tok, int len, OperatorUse use) {
  if (!kOperatorStarts.starts[static_cast<unsigned char>(tok[0])]) return nullptr;
  for (const OperatorEntry* row = kOperatorTable; row->arity != 0; row++) {
    bool wanted = use == OperatorUse::kPrefix ? (row->arity & 1) != 0 : row->arity != 1;
    if (wanted && row->text[0] == tok[0] && tokenIs(tok, len, row->text)) return row;
  }
  return nullptr;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digit value of c in bases up to 36, or -1.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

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

// Writes v as 8 hexadecimal digits at out, the letters from digits; returns the end.
char* putHex8(char* out, uint32_t v, const char* digits) {
  for (int i = 7; i >= 0; i--, v >>= 4) out[i] = digits[v & 15];
  return out + 8;
}

constexpr const char* kUpperHex = "0123456789ABCDEF";
constexpr const char* kLowerHex = "0123456789abcdef";

// The constant texts below are written by hand: they are the commonest lines of the pass.
// "##s20#%08X$ " and its NUL into buf (kIntConstSize + 1 bytes); returns kIntConstSize.
int formatInt(char* buf, int32_t v) {
  memcpy(buf, "##s20#", 6);
  char* p = putHex8(buf + 6, static_cast<uint32_t>(v), kUpperHex);
  memcpy(p, "$ ", 3);
  return kIntConstSize;
}

// "##f40#%08X%08X$ " and its NUL into buf (kDoubleConstSize + 1 bytes); returns its length.
int formatDouble(char* buf, double d) {
  uint64_t bits = doubleBits(d);
  memcpy(buf, "##f40#", 6);
  char* p = putHex8(buf + 6, static_cast<uint32_t>(bits >> 32), kUpperHex);
  p = putHex8(p, static_cast<uint32_t>(bits), kUpperHex);
  memcpy(p, "$ ", 3);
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

const char* scratchDouble(FrontEndState* st, double d) {
  if (st->scratchEnd - st->scratchCursor < kDoubleConstSize + 1) syntaxError(st);
  char* text = st->scratchCursor;
  st->scratchCursor += formatDouble(text, d);
  return text;
}

const char*& topOperand(FrontEndState* st) { return st->operands[st->operandCount - 1]; }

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

// The binary operator row on L (second from top) and R (top).
//   x = <temp t of the last line>   ->  the last line's destination t becomes x
//   <constant> op <constant>        ->  the folded constant
//   l op= r                         ->  "=2 op= l r", value l
//   l op r                          ->  "=3 op t l r", value the fresh temporary t
void compileBinary(const OperatorEntry* row, FrontEndState* st) {
  const char* left = st->operands[st->operandCount - 2];
  const char* right = topOperand(st);
  if (strcmp(row->text, "=") == 0 && isTemporary(right) && !outputFull(st)) {
    // The last line is "=N op t a [b]"; t is fresh, so its last occurrence on the text line
    // is that destination (an asm item may stand before the line on the same text line).
    char* dest = nullptr;
    for (char* p = st->out - 2; *p != '\n'; p--) {
      if (p + 1 + kTempNameLength < st->out - 1 && p[0] == ' ' && p[1 + kTempNameLength] == ' ' &&
          memcmp(p + 1, right, kTempNameLength) == 0) {
        dest = p + 1;
        break;
      }
    }
    if (dest) {
      int leftLen = operandLength(left);
      int grow = leftLen - kTempNameLength;
      if (st->outEnd - st->out <= grow) {
        st->out = st->outEnd;
      } else {
        memmove(dest + leftLen, dest + kTempNameLength, st->out - (dest + kTempNameLength) + 1);
        memcpy(dest, left, leftLen);
        st->out += grow;
      }
      st->tempCounter -= kTempStep;
      st->operandCount--;
      return;
    }
  }
  if (foldBinary(row->text, st)) return;
  char lbuf[kConstTextSize], rbuf[kConstTextSize];
  const char* l = normalizeConstant(left, lbuf);
  const char* r = normalizeConstant(right, rbuf);
  int ll = operandLength(l), rl = operandLength(r);
  if (row->precedence == kAssignPrecedence) {
    appendIL(st, "=2 %s %.*s %.*s\n", row->text, ll, l, rl, r);
    st->operandCount--;
    return;
  }
  const char* t = newTemporary(st);
  appendIL(st, "=3 %s %s %.*s %.*s\n", row->text, t, ll, l, rl, r);
  st->operandCount--;
  topOperand(st) = t;
}

}  // namespace

// The formatted writer of appendIL: as vsnprintf for the conversions the passes use ("%s",
// "%.*s", "%c", "%d", "%02x", "%08x"), at a fraction of its cost. Writes at most room - 1 bytes
// and a NUL, and returns the length the whole text has; -1 for any other conversion.
int formatIL(char* out, int room, const char* format, va_list args) {
  int n = 0;
  auto put = [&](char c) {
    if (n < room - 1) out[n] = c;
    n++;
  };
  for (const char* f = format; *f; f++) {
    if (*f != '%') {
      put(*f);
      continue;
    }
    f++;
    if (f[0] == 's') {
      for (const char* t = va_arg(args, const char*); *t; t++) put(*t);
    } else if (f[0] == '.' && f[1] == '*' && f[2] == 's') {
      int len = va_arg(args, int);
      const char* t = va_arg(args, const char*);
      for (int i = 0; (len < 0 || i < len) && t[i]; i++) put(t[i]);
      f += 2;
    } else if (f[0] == 'c') {
      put(static_cast<char>(va_arg(args, int)));
    } else if (f[0] == 'd') {
      char digits[12];
      int v = va_arg(args, int);
      uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
      int k = 0;
      do digits[k++] = static_cast<char>('0' + u % 10), u /= 10; while (u);
      if (v < 0) put('-');
      while (k) put(digits[--k]);
    } else if (f[0] == '0' && (f[1] == '2' || f[1] == '8') && f[2] == 'x') {
      char digits[8];
      uint32_t v = va_arg(args, unsigned);
      int k = 0;
      do digits[k++] = kLowerHex[v & 15], v >>= 4; while (v);
      for (int pad = f[1] - '0' - k; pad > 0; pad--) put('0');
      while (k) put(digits[--k]);
      f += 2;
    } else {
      return -1;
    }
  }
  if (room > 0) out[n < room - 1 ? n : room - 1] = 0;
  return n;
}

void appendIL(FrontEndState* st, const char* format, ...) {
  if (outputFull(st)) return;
  va_list args;
  va_start(args, format);
  int room = static_cast<int>(st->outEnd - st->out);
  va_list again;
  va_copy(again, args);
  int n = formatIL(st->out, room, format, args);
  if (n < 0) n = vsnprintf(st->out, room, format, again);
  va_end(again);
  va_end(args);
  if (n < 0 || n >= room) {
    // Keep the text terminated where it was before this line.
    *st->out = 0;
    st->out = st->outEnd;
    return;
  }
  st->out += n;
}

void syntaxError(const FrontEndState* st) {
  fatalf("norik: syntax error : %.30s\n", nextToken(st->errPos, nullptr));
}

int operandLength(const char* text) {
  int len;
  nextToken(text, &len);
  return len;
}

void pushOperand(FrontEndState* st, const char* text) {
  if (st->operandCount >= kOperandStackSize) syntaxError(st);
  st->operands[st->operandCount++] = text;
}

const char* newTemporary(FrontEndState* st) {
  // Slot 0xFFF is never given out: the step after it would carry into the running number.
  uint32_t slot = st->tempCounter & kTempSlotMask;
  if (slot >= static_cast<uint32_t>(kTempSlots) - 1) syntaxError(st);
  char* name = st->tempNames + slot * kTempNameSize;
  name[0] = '$';
  *putHex8(name + 1, st->tempCounter, kLowerHex) = 0;
  st->tempCounter += kTempStep;
  return name;
}

void writePending(FrontEndState* st) {
  for (int i = 0; i < st->pendingCount; i++) {
    const char* x = st->pending[i].operand;
    appendIL(st, "=1 %s %.*s\n", st->pending[i].op, operandLength(x), x);
  }
  st->pendingCount = 0;
}

bool parseIntLiteral(const char* text, int32_t* value) {
  uint32_t v = 0;
  if (strncmp(text, "##s20#", 6) == 0) {
    const char* p = text + 6;
    for (; static_cast<unsigned char>(*p) > 0x20 && *p != '$'; p++) {
      int d = hexDigit(*p);
      if (d < 0) return false;
      v = v * 16 + d;
    }
    *value = static_cast<int32_t>(v);
    return true;
  }
  bool negative = text[0] == '-' && text[1] >= '0' && text[1] <= '9';
  const char* p = negative ? text + 1 : text;
  if (*p < '0' || *p > '9') return false;
  int len;
  nextToken(p, &len);
  const char* end = p + len;
  uint32_t base = 10;
  if (len >= 2 && p[0] == '0') {
    char c = static_cast<char>(p[1] | 0x20);
    if (c == 'x') base = 16;
    else if (c == 'o') base = 8;
    else if (c == 'b') base = 2;
    if (base != 10) p += 2;
  }
  for (; p < end; p++) {
    if (*p == '_') continue;
    int d = digitValue(*p);
    if (d < 0 || static_cast<uint32_t>(d) >= base) return false;
    v = v * base + d;
  }
  *value = static_cast<int32_t>(negative ? 0u - v : v);
  return true;
}

// True when the NUL-terminated text holds only decimal digits and ".".
static bool onlyDigitsAndDots(const char* text) {
  for (; *text; text++)
    if (*text != '.' && (*text < '0' || *text > '9')) return false;
  return true;
}

// The value of the NUL-terminated literal text (a number that contains a '.'); false when it
// does not start with one.
static bool convertLiteral(const char* literal, double* value) {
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

bool parseDoubleLiteral(const char* text, double* value) {
  if (strncmp(text, "##f40#", 6) == 0) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; i++) {
      int d = hexDigit(text[6 + i]);
      if (d < 0) return false;
      bits = bits << 4 | d;
    }
    *value = bitsDouble(bits);
    return true;
  }
  bool negative = text[0] == '-' && text[1] >= '0' && text[1] <= '9';
  const char* p = negative ? text + 1 : text;
  if (*p < '0' || *p > '9') return false;
  int len;
  nextToken(p, &len);
  if (!memchr(p, '.', len)) return false;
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
  // The common form ("3.14", also "1..2") has a number prefix that grows byte by byte, so
  // strtod reads and rounds exactly what sscanf does, without sscanf's stream set-up (about
  // 1,700 instructions a literal). Other forms keep sscanf: it rejects "1e" and "1e+", where
  // strtod would stop before the "e".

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

// operand := "(" expr ")" | builtin-call | prefix-op operand | token
// Each parenthesis, prefix operator and right-hand side is one level of recursion here; the
// levels are bounded, so that no program can run the compiler out of stack.
struct NestingLevel {
  FrontEndState* st;
  explicit NestingLevel(FrontEndState* s) : st(s) {
    if (++st->nesting > kMaxNesting) syntaxError(st);
  }
  ~NestingLevel() { st->nesting--; }
};

// True when the token at text can begin an operand: "(", a name, a number or a literal.
bool startsOperand(const char* text) {
  int len;
  const char* tok = nextToken(text, &len);
  if (len == 0) return false;
  if (tokenIs(tok, len, "(")) return true;
  return !strchr("{}()[],;!%&-=^~|+*:.<>/", *tok);
}

void compileOperand(FrontEndState* st) {
  NestingLevel level(st);
  int len;
  const char* tok = nextToken(st->src, &len);
  st->src = const_cast<char*>(tok);
  if (len == 0) return;
  if (tokenIs(tok, len, "(")) {
    st->src = const_cast<char*>(tok + len);
    compileExpr(0, st);
    const char* close = nextToken(st->src, &len);
    if (!tokenIs(close, len, ")")) syntaxError(st);
    st->src = const_cast<char*>(close + len);
    return;
  }
  if (const BuiltinEntry* b = findBuiltin(tok, len); b && builtinCallAt(b, tok + len)) {
    norik_params(st, len, "(", ")", b->signature, b->entry, b->resultKind);
    return;
  }
  const OperatorEntry* row = findOperator(tok, len, OperatorUse::kPrefix);
  if (!row && tokenIs(tok, len, "int") && startsOperand(tok + len)) row = &kIntPrefix;
  if (row) {
    st->src = const_cast<char*>(tok + len);
    int before = st->operandCount;
    compileOperand(st);
    if (st->operandCount == before) syntaxError(st);  // the text ended after the operator
    if (foldUnary(row->text, st)) return;
    char buf[kConstTextSize];
    const char* x = normalizeConstant(topOperand(st), buf);
    int xl = operandLength(x);
    if (row->arity == 3) {
      // ++x and --x update x itself, which stays the value; a temporary is not updated.
      if (!isTemporary(topOperand(st))) appendIL(st, "=1 %s %.*s\n", row->text, xl, x);
      return;
    }
    const char* t = newTemporary(st);
    appendIL(st, "=2 %s %s %.*s\n", row->text, t, xl, x);
    topOperand(st) = t;
    return;
  }
  // A name, a number, or any token no other rule takes (";", "}"): it is the operand. A name
  // of the temporaries' form would be taken for one of them, here and by the typing pass.
  if (isTemporary(tok)) syntaxError(st);
  pushOperand(st, tok);
  st->src = const_cast<char*>(tok + len);
}

void compileExpr(int minPrecedence, FrontEndState* st) {
  NestingLevel level(st);
  int before = st->operandCount;
  compileOperand(st);
  if (st->operandCount == before) return;  // the text ended: nothing to continue
  for (;;) {
    int len;
    const char* tok = nextToken(st->src, &len);
    st->src = const_cast<char*>(tok);
    const OperatorEntry* row = findOperator(tok, len, OperatorUse::kBinaryOrPostfix);
    if (!row) return;
    if (row->arity == 3) {
      // Postfix updates wait for the end of the statement, whatever the precedence.
      st->src = const_cast<char*>(tok + len);
      if (!isTemporary(topOperand(st))) {
        if (st->pendingCount >= kPendingSize) syntaxError(st);
        st->pending[st->pendingCount++] = {row->text, topOperand(st)};
      }
      continue;
    }
    if (row->precedence < minPrecedence) return;
    st->src = const_cast<char*>(tok + len);
    compileExpr(row->precedence + row->leftAssoc, st);
    if (st->operandCount < before + 2) syntaxError(st);  // the text ended after the operator
    compileBinary(row, st);
  }
}
