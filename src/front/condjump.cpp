// Conditional-jump lowering: "if ( c ) goto L" and "if ! ( c ) goto L" become one "ifgoto" line
// after the lines that compute c.
//
// c is compiled as the assignment "$ = ( c )" to the placeholder "$", which never reaches the
// typing pass:
//   a comparison on top    =3 < $ a b                  ->  ifgoto a b 2 L      (code ^ negate)
//   anything else          =2 = $ x                    ->  =2 = $00000000 x
//                                                          ifgoto $00000000 ##s20#00000001$ 7 L
// (bit 0 of the value decides; negated, code 6 jumps when it is clear). A condition whose
// loosest operator is "&&" or "||" becomes a chain of such jumps instead (front/logic.cpp).
#include <cstring>

#include "front/il.h"
#include "text/text.h"

namespace {

// Prefix of the last IL line      condition code; keep in step with the "ifgoto" codes in il.h
struct ComparePrefix {
  const char* text;
  int code;
};
constexpr ComparePrefix kComparePrefixes[] = {
    {"=3 == $ ", 0},
    {"=3 != $ ", 1},
    {"=3 < $ ",  2},
    {"=3 >= $ ", 3},
    {"=3 <= $ ", 4},
    {"=3 > $ ",  5},
    {"",         0},
};

constexpr int kBitSetCode = 7;  // (a AND b) != 0, with b the constant 1
constexpr int kIfgotoLength = 7;  // "ifgoto "

// Start of the line's third field when it is the lone placeholder "$", else null.
char* placeholderDestination(char* line) {
  int blanks = 0;
  for (char* p = line; *p && *p != '\n'; p++) {
    if (*p != ' ' || ++blanks < 2) continue;
    return p[1] == '$' && (p[2] == ' ' || p[2] == '\n') ? p + 1 : nullptr;
  }
  return nullptr;
}

// The parts of a statement "if ( c ) goto L" or "if ! ( c ) goto L".
struct CondGoto {
  const char* cond;     // the "(" that opens c
  const char* condEnd;  // the end of the ")" that closes c
  const char* label;    // L
  int labelLen;
  int negate;           // 1 for "if ! ( c )"
};

// The end of the parenthesised text that opens at the token "(" at p, or null when the text
// ends first.
const char* parenthesesEnd(const char* p) {
  int depth = 0;
  do {
    int len;
    const char* tok = nextToken(p, &len);
    if (len == 0) return nullptr;
    if (tokenIs(tok, len, "(")) depth++;
    else if (tokenIs(tok, len, ")")) depth--;
    p = tok + len;
  } while (depth > 0);
  return p;
}

// Reads the statement at text into g; false when it is no conditional jump.
bool readCondGoto(const char* text, CondGoto* g) {
  int l1, l2, l3;
  const char* t1 = nextToken(text, &l1);
  if (!tokenIs(t1, l1, "if")) return false;
  const char* t2 = nextToken(t1 + l1, &l2);
  const char* t3 = nextToken(t2 + l2, &l3);
  if (tokenIs(t2, l2, "(")) g->negate = 0, g->cond = t2;
  else if (tokenIs(t2, l2, "!") && tokenIs(t3, l3, "(")) g->negate = 1, g->cond = t3;
  else return false;
  g->condEnd = parenthesesEnd(g->cond);
  if (!g->condEnd) return false;
  int lg;
  const char* go = nextToken(g->condEnd, &lg);
  if (!tokenIs(go, lg, "goto")) return false;
  g->label = nextToken(go + lg, &g->labelLen);
  return g->labelLen != 0;
}

// When the last IL line, at last, is a comparison into the placeholder, turns it into the
// "ifgoto" line of the jump and returns true.
bool jumpOnComparison(FrontEndState* st, char* last, const CondGoto& g) {
  for (const ComparePrefix* c = kComparePrefixes; c->text[0]; c++) {
    int n = static_cast<int>(strlen(c->text));
    if (strncmp(last, c->text, n) != 0) continue;
    // "ifgoto " is never longer than the prefix it replaces, so the operands move down.
    int restLen = static_cast<int>(st->out - 1 - (last + n));
    memmove(last + kIfgotoLength, last + n, restLen);
    memcpy(last, "ifgoto ", kIfgotoLength);
    st->out = last + kIfgotoLength + restLen;
    *st->out = 0;
    appendIL(st, " %d %.*s\n", c->code ^ g.negate, g.labelLen, g.label);
    return true;
  }
  return false;
}

// Gives the value of c, which the latest line from first to last that writes the placeholder
// writes, a fresh temporary, and jumps on its bit 0. A condition without such a line is a
// syntax error.
void jumpOnBit(FrontEndState* st, char* first, char* last, const CondGoto& g) {
  char* dest = nullptr;
  for (char* line = last;; line--) {
    while (line > first && line[-1] != '\n') line--;
    dest = placeholderDestination(line);
    if (dest || line == first) break;
  }
  if (!dest) syntaxError(st);
  const char* t = newTemporary(st);
  int grow = kTempNameLength - 1;
  if (st->outEnd - st->out <= grow) {
    st->out = st->outEnd;
    return;
  }
  memmove(dest + kTempNameLength, dest + 1, st->out - (dest + 1) + 1);
  memcpy(dest, t, kTempNameLength);
  st->out += grow;
  appendIL(st, "ifgoto %s ##s20#00000001$ %d %.*s\n", t, kBitSetCode ^ g.negate, g.labelLen, g.label);
}

}  // namespace

bool compileCondGoto(FrontEndState* st) {
  CondGoto g;
  if (!readCondGoto(st->src, &g)) return false;
  int condLen = static_cast<int>(g.condEnd - g.cond);
  char buf[kCondBufferSize];
  if (condLen + 4 > kCondBufferSize) syntaxError(st);  // "$=", "\n" and the NUL
  if (compileJumpChain(st, g.cond, g.condEnd, g.label, g.labelLen, g.negate == 0)) {
    forgetComplements();
    st->src = const_cast<char*>(g.label + g.labelLen);
    return true;
  }
  memcpy(buf, "$=", 2);
  memcpy(buf + 2, g.cond, condLen);
  memcpy(buf + 2 + condLen, "\n", 2);

  char* first = st->out;  // this statement's lines start here
  st->src = buf;
  compileExpr(0, st);
  forgetComplements();
  writePending(st);
  st->src = const_cast<char*>(g.label + g.labelLen);
  if (outputFull(st)) return true;  // statementPass reports the full output
  if (st->out == first) syntaxError(st);

  char* last = st->out - 1;
  while (last > first && last[-1] != '\n') last--;
  if (!jumpOnComparison(st, last, g)) jumpOnBit(st, first, last, g);
  return true;
}
