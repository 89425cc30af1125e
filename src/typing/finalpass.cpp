// The final op pass foldConstJumps: op text into the front end's output buffer, behind one
// empty line, with every int conditional jump on two known constants settled.
//
//   s2cp_s20 g001:000004 c##s20#00000001$
//   s4cjmp_s20 g001:000004 c##s20#00000001$ 7 L000000002   ->  "n1jmp", 37 spaces, L000000002
//   s4cjmp_s20 g001:000004 c##s20#00000001$ 6 L000000002   ->  /4cjmp_s20 g001:000004 ...
//
// A jump that is always taken becomes n1jmp, padded with spaces up to its label; a jump that is
// never taken becomes a comment line. Lines only have bytes overwritten: every line keeps its
// length and position. The value of the first operand is looked for backward within the
// straight-line stretch before the jump: a label, a call (of a built-in or a function), the
// entry or a function's entry ends the search.
#include <cstring>

#include "text/operand.h"
#include "text/text.h"
#include "typing/typing.h"

// Reads an int constant "c##s20#" and 1 to 8 hexadecimal digits, optionally closed by "$".
static bool readIntConstant(const char* tok, int32_t* value) {
  uint32_t v;
  if (tok[0] != 'c' || !hasPrefix(tok + 1, kIntConstPrefix) ||
      !readIntConstantDigits(tok + 1 + kConstPrefixLength, &v))
    return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Reads a condition token of decimal digits (at most 9, so no overflow).
static bool readCondition(const char* tok, int32_t* value) {
  DigitRun run = readDigits(tok, {10, false, true, 9});
  if (run.digits == 0 || !isTokenEnd(*run.end)) return false;
  *value = static_cast<int32_t>(run.value);
  return true;
}

// Condition k between a and b, signed; a code outside 0..7 never holds.
static bool conditionHolds(int32_t k, int32_t a, int32_t b) {
  switch (k) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a >= b;
    case 4: return a <= b;
    case 5: return a > b;
    case 6: return (a & b) == 0;
    case 7: return (a & b) != 0;
    default: return false;
  }
}

// Start of the line before the one that starts at line, or nullptr when line is the first
// line after textStart.
static const char* previousLine(const char* textStart, const char* line) {
  if (line <= textStart) return nullptr;
  const char* p = line - 1;  // the "\n" that ends the previous line
  while (p > textStart && p[-1] != '\n') p--;
  return p;
}

// Value that the operand token a holds at the line that starts at jumpLine, when an int
// constant copy settles it within the straight-line code before; false when it is not known.
static bool knownValue(const char* textStart, const char* jumpLine, const char* a, int32_t* value) {
  for (const char* line = previousLine(textStart, jumpLine); line;
       line = previousLine(textStart, line)) {
    const char* op = skipBlanks(line);
    if (*op == '\n' || *op == 0 || *op == '/') continue;  // empty, blank or comment line
    if (tokenEquals(op, "n0sysEnt") || tokenEquals(op, "n1label") || tokenEquals(op, "n1call_ext"))
      return false;
    // A function is entered by its calls, and a call may assign any shared variable.
    if (tokenEquals(op, "n4func") || tokenEquals(op, "n2call") || hasPrefix(op, "s3call_")) return false;
    bool writes = op[1] == '2' || op[1] == '3' || strncmp(op + 1, "4cset_", 6) == 0;
    const char* dest = skipToken(op);
    if (!writes || !tokenEquals(dest, a)) continue;
    return tokenEquals(op, "s2cp_s20") && readIntConstant(skipToken(dest), value);
  }
  return false;
}

// Settles the "s4cjmp_s20 a b k L" line whose op name starts at op, if its outcome is known.
static void foldJump(const char* textStart, const char* line, char* op) {
  const char* a = skipToken(op);
  const char* b = skipToken(a);
  const char* k = skipToken(b);
  const char* label = skipToken(k);
  if (tokenLength(label) == 0 || a[0] == 'c' || b[0] != 'c') return;
  int32_t bValue, kValue, aValue;
  if (!readIntConstant(b, &bValue) || !readCondition(k, &kValue)) return;
  if (!knownValue(textStart, line, a, &aValue)) return;
  if (conditionHolds(kValue, aValue, bValue)) {
    memcpy(op, "n1jmp", 5);
    memset(op + 5, ' ', static_cast<size_t>(label - (op + 5)));
  } else {
    op[0] = '/';
  }
}

int foldConstJumps(const char* src, char* dst, char* dstEnd) {
  while (*src == '\n') src++;
  size_t n = strlen(src);
  if (dstEnd - dst < 0 || static_cast<size_t>(dstEnd - dst) < n + 2) return kErrMargin;
  dst[0] = '\n';
  memcpy(dst + 1, src, n + 1);
  char* textStart = dst + 1;
  for (char* line = textStart; *line;) {
    char* op = const_cast<char*>(skipBlanks(line));
    if (tokenEquals(op, "s4cjmp_s20")) foldJump(textStart, line, op);
    char* nl = strchr(line, '\n');
    if (!nl) break;
    line = nl + 1;
  }
  return static_cast<int>(n + 1);
}
