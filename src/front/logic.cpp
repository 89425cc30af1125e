// "&&", "||" and "c ? a : b" lowered into jumps (IL grammar in front/il.h).
//
// In the condition of a conditional jump whose loosest operator is "&&" or "||", a chain of
// jumps that computes no value; "a || b" when it fails and "a && b" when it holds jump past
// the chain's last test from the first:
//   if ( a < b && c ) goto L   ->  ifgoto a b 3 $L<s>                 a >= b: the chain fails
//                                  ifgoto c ##s20#00000000$ 1 L
//                                  :: $L<s>
// In an expression, jumps around the assignments of a hidden variable "$C<e>", named after
// the number of its end label <e>, which holds the value:
//   x = a && b                 ->  ifgoto a ##s20#00000000$ 0 $L<f>
//                                  ifgoto b ##s20#00000000$ 0 $L<f>
//                                  =2 = $C<e> ##s20#00000001$
//                                  goto $L<e>
//                                  :: $L<f>
//                                  =2 = $C<e> ##s20#00000000$
//                                  :: $L<e>
//                                  =2 = x $C<e>
//   y = c ? a : b              ->  ifgoto c ##s20#00000000$ 0 $L<f>
//                                  =2 = $C<e> a
//                                  goto $L<e>
//                                  :: $L<f>
//                                  =2 = $C<e> b
//                                  :: $L<e>
//                                  =2 = y $C<e>
// Each operand is tested by its own rule: a comparison compares, a "!" before an operand
// negates its test, and any other value holds when it is not zero, as in C. A postfix update
// inside an operand takes effect once that operand is computed, before its jump. No temporary
// lives across a label: those waiting on the operand stack are first copied into hidden
// variables.
#include <cstdio>
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
#include "text/text.h"

namespace {

constexpr int kLabelTextSize = 11;  // "$L%08x" and its NUL; "$C%08x" alike
constexpr const char* kZero = "##s20#00000000$";

// The comparisons of an IL line and their jump codes. keep in step with the "ifgoto" codes
// in front/il.h and kComparePrefixes in condjump.cpp
struct CompareCode {
  const char* text;
  int code;
};
constexpr CompareCode kCompareCodes[] = {
    {"==", 0}, {"!=", 1}, {"<", 2}, {">=", 3}, {"<=", 4}, {">", 5}, {"", 0},
};

// The operands the last few "!" were applied to, and their results: "! ! a" peels twice.
struct Complement {
  const char* result;
  const char* operand;
};
constexpr int kComplementsKept = 16;
Complement complements[kComplementsKept];
int nextComplement = 0;

int openQuestions = 0;  // middles of "c ? a : b" being compiled

struct LabelText {
  char text[kLabelTextSize];
};

// A label of the program's own numbering, "$L" and the next free number.
LabelText newLabel(FrontEndState* st) {
  LabelText l;
  *writeSourceLabel(l.text, static_cast<uint32_t>(st->nextLabel++)) = 0;
  return l;
}

// A hidden variable "$C" and the label number n, kept in scratch: the typing pass gives it a
// cell as it gives one to every name.
const char* hiddenVariable(FrontEndState* st, uint32_t n) {
  if (st->scratchEnd - st->scratchCursor < kLabelTextSize) syntaxError(st);
  char* name = st->scratchCursor;
  *writeSourceLabel(name, n) = 0;
  name[1] = 'C';
  st->scratchCursor += kLabelTextSize;
  return name;
}

// The number of a label of newLabel's.
uint32_t labelNumber(const LabelText& l) {
  uint32_t n = 0;
  for (const char* p = l.text + 2; *p; p++) n = n * 16 + static_cast<uint32_t>(*p <= '9' ? *p - '0' : *p - 'a' + 10);
  return n;
}

// Start of the last line written from first on, or null when there is none.
char* lastLine(FrontEndState* st, char* first) {
  if (outputFull(st) || st->out <= first) return nullptr;
  char* p = st->out - 1;
  while (p > first && p[-1] != '\n') p--;
  return p;
}

// Whether the line starts with "=N op v " for the operator text op and the operand v.
bool lineDefines(const char* line, const char* kind, const char* op, const char* v) {
  size_t k = strlen(kind), o = strlen(op);
  int vl = operandLength(v);
  return strncmp(line, kind, k) == 0 && strncmp(line + k, op, o) == 0 && line[k + o] == ' ' &&
         strncmp(line + k + o + 1, v, vl) == 0 && line[k + o + 1 + vl] == ' ';
}

// When the last line, at line, compares into the temporary v, makes it the jump: "ifgoto a b
// code label". False when it is no such line.
bool jumpOnComparison(FrontEndState* st, char* line, const char* v, bool when, const char* label) {
  if (!line || !isTemporary(v)) return false;
  for (const CompareCode* c = kCompareCodes; c->text[0]; c++) {
    if (!lineDefines(line, "=3 ", c->text, v)) continue;
    const char* rest = line + 3 + strlen(c->text) + 1 + kTempNameLength + 1;
    int restLen = static_cast<int>(st->out - 1 - rest);
    memcpy(line, "ifgoto ", 7);
    memmove(line + 7, rest, restLen);
    st->out = line + 7 + restLen;
    *st->out = 0;
    appendIL(st, " %d %s\n", c->code ^ (when ? 0 : 1), label);
    return true;
  }
  return false;
}

// The value v in a temporary: v itself, or a fresh one it is copied into.
const char* inTemporary(FrontEndState* st, const char* v) {
  if (isTemporary(v)) return v;
  char buf[kConstTextSize];
  const char* x = normalizeConstant(v, buf);
  const char* t = newTemporary(st);
  appendIL(st, "=2 = %s %.*s\n", t, operandLength(x), x);
  return t;
}

// Jumps to label when the value on top of the operand stack holds (when) or fails (!when),
// by the operand rule above, and takes it off the stack. Its lines start at first, its postfix
// updates at entry pendingFrom; the updates are written before the jump.
void jumpOnValue(FrontEndState* st, char* first, int pendingFrom, bool when, const char* label) {
  const char* v = topOperand(st);
  st->operandCount--;
  for (char* line = lastLine(st, first); line && isTemporary(v); line = lastLine(st, first)) {
    const char* x = complementOperand(v, line);
    if (!x) break;
    st->out = line;
    *line = 0;
    v = x;
    when = !when;
  }
  if (st->pendingCount > pendingFrom) {
    v = inTemporary(st, v);
    writePendingFrom(st, pendingFrom);
  } else if (jumpOnComparison(st, lastLine(st, first), v, when, label)) {
    return;
  } else {
    // A constant, or "$nul" (a built-in without a value, which the typing pass then names).
    char buf[kConstTextSize];
    if (normalizeConstant(v, buf) == buf || v[0] == '#' || tokenEquals(v, "$nul")) v = inTemporary(st, v);
  }
  appendIL(st, "ifgoto %.*s %s %d %s\n", operandLength(v), v, kZero, when ? 1 : 0, label);
}

// The value v copied into a fresh hidden variable, which is returned.
const char* holdValue(FrontEndState* st, const char* v) {
  const char* h = hiddenVariable(st, static_cast<uint32_t>(st->nextLabel++));
  appendIL(st, "=2 = %s %.*s\n", h, operandLength(v), v);
  return h;
}

// Before the first jump of a lowering: the values waiting on the operand stack below its top
// keep entries that live in a temporary or a call's slot are copied into hidden variables; an
// element keeps its index (and its value, when it has one) there.
void holdWaitingValues(FrontEndState* st, int keep) {
  for (int i = 0; i < st->operandCount - keep; i++) {
    const char* v = st->operands[i];
    const char* array;
    int arrayLen;
    if (elementOf(v, &array, &arrayLen))
      st->operands[i] = holdElement(st, v, holdValue);
    else if (isTemporary(v) || tokenEquals(v, "$if0") || tokenEquals(v, "$ff0"))
      st->operands[i] = holdValue(st, v);
  }
}

// Skips the token at st->src, which the caller has read.
void skipToken(FrontEndState* st) {
  int len;
  const char* tok = nextToken(st->src, &len);
  st->src = const_cast<char*>(tok + len);
}

// Compiles one operand of "&&", "||" or one side of "?:" above minPrecedence; a side that is
// missing is a syntax error.
void compileSide(FrontEndState* st, int minPrecedence) {
  int before = st->operandCount;
  compileExpr(minPrecedence, st);
  if (st->operandCount != before + 1) syntaxError(st);
}

// Assigns the value on top of the stack to the hidden variable r, takes it off and writes the
// updates of its side from pendingFrom on.
void assignSide(FrontEndState* st, const char* r, int pendingFrom) {
  char buf[kConstTextSize];
  const char* x = normalizeConstant(topOperand(st), buf);
  appendIL(st, "=2 = %s %.*s\n", r, operandLength(x), x);
  st->operandCount--;
  writePendingFrom(st, pendingFrom);
}

// ---- the jump chain of a condition ----

struct CondToken {
  const char* p;
  int len;
};

// The tokens of one condition and the state the chain is written with.
struct Chain {
  FrontEndState* st;
  CondToken at[kCondBufferSize / 2];
  int count;
};

bool is(const CondToken& t, const char* word) { return tokenIs(t.p, t.len, word); }

// Index of the ")" that closes the "(" at index open, or -1.
int closingAt(const Chain& c, int open, int end) {
  int depth = 0;
  for (int i = open; i < end; i++) {
    if (is(c.at[i], "(")) depth++;
    else if (is(c.at[i], ")") && --depth == 0) return i;
  }
  return -1;
}

// [*a, *b) without the parentheses that enclose all of it.
void stripParentheses(const Chain& c, int* a, int* b) {
  while (*b - *a >= 2 && is(c.at[*a], "(") && closingAt(c, *a, *b) == *b - 1) ++*a, --*b;
}

// The last "||", else the last "&&", outside parentheses in [a, b), where the left-grouping
// operator splits it; -1 when there is none, or when an operator looser than both (an
// assignment, "?", ":") stands there.
int loosestLogic(const Chain& c, int a, int b) {
  int depth = 0, lastOr = -1, lastAnd = -1;
  for (int i = a; i < b; i++) {
    const CondToken& t = c.at[i];
    if (is(t, "(")) depth++;
    else if (is(t, ")")) depth--;
    else if (depth != 0) continue;
    else if (is(t, "?") || is(t, ":") || isAssignOperator(t.p, t.len)) return -1;
    else if (is(t, "||")) lastOr = i;
    else if (is(t, "&&")) lastAnd = i;
  }
  return lastOr >= 0 ? lastOr : lastAnd;
}

// Whether [a, b) is "! ( x )" with "&&" or "||" the loosest operator of x.
bool negatedChain(const Chain& c, int a, int b) {
  if (b - a < 3 || !is(c.at[a], "!") || !is(c.at[a + 1], "(") || closingAt(c, a + 1, b) != b - 1) return false;
  int x = a + 1, y = b;
  stripParentheses(c, &x, &y);
  return loosestLogic(c, x, y) >= 0;
}

// Compiles the operand [a, b) as an expression and jumps on its value.
void jumpOnOperand(Chain& c, int a, int b, bool when, const char* label) {
  FrontEndState* st = c.st;
  if (a >= b) syntaxError(st);
  char* end = const_cast<char*>(c.at[b - 1].p + c.at[b - 1].len);
  char saved = *end;
  *end = 0;
  st->src = const_cast<char*>(c.at[a].p);
  st->operandCount = 0;
  char* first = st->out;
  compileExpr(0, st);
  int len;
  nextToken(st->src, &len);
  *end = saved;
  if (st->operandCount != 1 || len != 0) syntaxError(st);
  jumpOnValue(st, first, 0, when, label);
}

// Jumps to label when [a, b) holds (when) or fails.
void jumpChain(Chain& c, int a, int b, bool when, const char* label) {
  stripParentheses(c, &a, &b);
  if (negatedChain(c, a, b)) return jumpChain(c, a + 1, b, !when, label);
  int at = loosestLogic(c, a, b);
  if (at < 0) return jumpOnOperand(c, a, b, when, label);
  if (at == a || at + 1 == b) syntaxError(c.st);  // the refusal's look names the side missing
  bool isOr = is(c.at[at], "||");
  if (when == isOr) {
    // "a || b" jumps when either holds, "a && b" fails when either fails.
    jumpChain(c, a, at, when, label);
    jumpChain(c, at + 1, b, when, label);
    return;
  }
  LabelText past = newLabel(c.st);
  jumpChain(c, a, at, !when, past.text);
  jumpChain(c, at + 1, b, when, label);
  appendIL(c.st, ":: %s\n", past.text);
}

}  // namespace

void noteComplement(const char* result, const char* operand) {
  complements[nextComplement] = {result, operand};
  nextComplement = (nextComplement + 1) % kComplementsKept;
}

const char* complementOperand(const char* result, const char* line) {
  if (!lineDefines(line, "=2 ", "!", result)) return nullptr;
  const char* written = line + 5 + kTempNameLength + 1;  // after "=2 ! " and the result
  int len = operandLength(written);
  // Newest first: a temporary's name is reused by the statements after it.
  for (int k = 1; k <= kComplementsKept; k++) {
    const Complement& c = complements[(nextComplement + kComplementsKept - k) % kComplementsKept];
    if (c.result != result) continue;
    char buf[kConstTextSize];
    const char* x = normalizeConstant(c.operand, buf);
    return operandLength(x) == len && strncmp(x, written, len) == 0 ? c.operand : nullptr;
  }
  return nullptr;
}

bool questionOpen() { return openQuestions > 0; }

void forgetOpenQuestions() { openQuestions = 0; }

void forgetComplements() {
  for (Complement& c : complements) c = {nullptr, nullptr};
}

bool questionIsOperator(const char* after) {
  int len;
  const char* tok = nextToken(after, &len);
  if (len == 0 || tokenIs(tok, len, "::") || isAssignOperator(tok, len)) return false;
  if (!isUpdateOperator(tok, len)) return true;
  // "c ? ++ i : j" updates i; "? ++" alone updates the name "?".
  int nextLen;
  const char* next = nextToken(tok + len, &nextLen);
  return nextLen > 0 && (tokenIs(next, nextLen, "(") || (!isPunctChar(*next) && !isOperatorChar(*next)));
}

void compileLogicValue(FrontEndState* st, char* first, int pendingFrom) {
  int len;
  const char* op = nextToken(st->src, &len);
  bool isOr = op[0] == '|';
  int precedence = isOr ? kOrPrecedence : kAndPrecedence;
  holdWaitingValues(st, 1);
  LabelText shortcut = newLabel(st);
  jumpOnValue(st, first, pendingFrom, isOr, shortcut.text);
  // A chain of the same operator jumps to one place.
  const char* tok = op;
  do {
    st->src = const_cast<char*>(tok + len);
    char* from = st->out;
    int pending = st->pendingCount;
    compileSide(st, precedence + 1);
    jumpOnValue(st, from, pending, isOr, shortcut.text);
    tok = nextToken(st->src, &len);
  } while (tokenIs(tok, len, isOr ? "||" : "&&"));
  LabelText end = newLabel(st);
  const char* r = hiddenVariable(st, labelNumber(end));
  appendIL(st, "=2 = %s ##s20#0000000%d$\ngoto %s\n", r, isOr ? 0 : 1, end.text);
  appendIL(st, ":: %s\n=2 = %s ##s20#0000000%d$\n:: %s\n", shortcut.text, r, isOr ? 1 : 0, end.text);
  pushOperand(st, r);
}

void compileConditional(FrontEndState* st, char* first, int pendingFrom) {
  holdWaitingValues(st, 1);
  LabelText otherwise = newLabel(st);
  jumpOnValue(st, first, pendingFrom, false, otherwise.text);
  skipToken(st);  // the "?"
  LabelText end = newLabel(st);
  const char* r = hiddenVariable(st, labelNumber(end));
  int pending = st->pendingCount;
  openQuestions++;
  compileSide(st, 0);
  openQuestions--;
  int len;
  const char* colon = nextToken(st->src, &len);
  if (!tokenIs(colon, len, ":")) syntaxError(st);
  st->src = const_cast<char*>(colon + len);
  assignSide(st, r, pending);
  appendIL(st, "goto %s\n:: %s\n", end.text, otherwise.text);
  pending = st->pendingCount;
  compileSide(st, kConditionalPrecedence);
  assignSide(st, r, pending);
  appendIL(st, ":: %s\n", end.text);
  pushOperand(st, r);
}

bool compileJumpChain(FrontEndState* st, const char* cond, const char* condEnd, const char* label, int labelLen,
                      bool when) {
  static Chain c;
  c.st = st;
  c.count = 0;
  char text[kCondBufferSize];
  int n = static_cast<int>(condEnd - cond);
  if (n + 1 > kCondBufferSize) return false;  // compileCondGoto refuses it
  memcpy(text, cond, n);
  text[n] = 0;
  int len;
  for (const char* p = nextToken(text, &len); len > 0; p = nextToken(p + len, &len)) {
    if (c.count == kCondBufferSize / 2) return false;
    c.at[c.count++] = {p, len};
  }
  int a = 0, b = c.count;
  stripParentheses(c, &a, &b);
  while (negatedChain(c, a, b)) {
    a++;
    stripParentheses(c, &a, &b);
  }
  if (loosestLogic(c, a, b) < 0) return false;
  char target[kCondBufferSize];
  snprintf(target, sizeof target, "%.*s", labelLen, label);
  jumpChain(c, 0, c.count, when, target);
  return true;
}
