// Conditional-jump lowering: "if ( c ) goto L" and "if ! ( c ) goto L" become one "ifgoto" line
// after the lines that compute c.
//
// c is compiled as the assignment "$ = ( c )" to the placeholder "$", which never reaches the
// typing pass:
//   a comparison on top    =3 < $ a b                  ->  ifgoto a b 2 L      (code ^ negate)
//   anything else          =2 = $ x                    ->  =2 = $00000000 x
//                                                          ifgoto $00000000 ##s20#00000001$ 7 L
// (bit 0 of the value decides; negated, code 6 jumps when it is clear).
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

}  // namespace

bool compileCondGoto(FrontEndState* st) {
  int l1, l2, l3;
  const char* t1 = nextToken(st->src, &l1);
  if (!tokenIs(t1, l1, "if")) return false;
  const char* t2 = nextToken(t1 + l1, &l2);
  const char* t3 = nextToken(t2 + l2, &l3);
  int negate;
  const char* cond;
  if (tokenIs(t2, l2, "(")) negate = 0, cond = t2;
  else if (tokenIs(t2, l2, "!") && tokenIs(t3, l3, "(")) negate = 1, cond = t3;
  else return false;

  const char* p = cond;
  int depth = 0;
  do {
    int len;
    const char* tok = nextToken(p, &len);
    if (len == 0) return false;
    if (tokenIs(tok, len, "(")) depth++;
    else if (tokenIs(tok, len, ")")) depth--;
    p = tok + len;
  } while (depth > 0);
  int lg, ll;
  const char* go = nextToken(p, &lg);
  if (!tokenIs(go, lg, "goto")) return false;
  const char* label = nextToken(go + lg, &ll);
  if (ll == 0) return false;

  int condLen = static_cast<int>(p - cond);
  char buf[kCondBufferSize];
  if (condLen + 4 > kCondBufferSize) syntaxError(st);  // "$=", "\n" and the NUL
  memcpy(buf, "$=", 2);
  memcpy(buf + 2, cond, condLen);
  memcpy(buf + 2 + condLen, "\n", 2);

  char* first = st->out;  // this statement's lines start here
  st->src = buf;
  compileExpr(0, st);
  writePending(st);
  st->src = const_cast<char*>(label + ll);
  if (outputFull(st)) return true;  // statementPass reports the full output
  if (st->out == first) syntaxError(st);

  char* last = st->out - 1;
  while (last > first && last[-1] != '\n') last--;
  for (const ComparePrefix* c = kComparePrefixes; c->text[0]; c++) {
    int n = static_cast<int>(strlen(c->text));
    if (strncmp(last, c->text, n) != 0) continue;
    // "ifgoto " is never longer than the prefix it replaces, so the operands move down.
    int restLen = static_cast<int>(st->out - 1 - (last + n));
    memmove(last + kIfgotoLength, last + n, restLen);
    memcpy(last, "ifgoto ", kIfgotoLength);
    st->out = last + kIfgotoLength + restLen;
    *st->out = 0;
    appendIL(st, " %d %.*s\n", c->code ^ negate, ll, label);
    return true;
  }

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
    return true;
  }
  memmove(dest + kTempNameLength, dest + 1, st->out - (dest + 1) + 1);
  memcpy(dest, t, kTempNameLength);
  st->out += grow;
  appendIL(st, "ifgoto %s ##s20#00000001$ %d %.*s\n", t, kBitSetCode ^ negate, ll, label);
  return true;
}
