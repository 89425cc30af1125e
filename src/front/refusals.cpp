// The look over a refused statement (front/refusal.h). The compiler refuses at the first token
// it cannot take, while the message names the first fault of the statement in the order of
// the checks below, which a reader fixes one after another; so the look takes the whole
// statement, up to a brace, a ";", a label or a ")" that closes nothing.
#include <cstdlib>
#include <cstring>

#include "front/il.h"
#include "front/refusal.h"

namespace {

// The tokens, and how far the look has read them: the place that reads token i, or asks
// whether there is one, notes i + 1 in seen.
struct Look {
  const RefusalToken* at;
  int count;
  mutable int seen;
  const RefusalToken& tok(int i) const {
    note(i);
    return at[i];
  }
  bool has(int i) const {
    note(i);
    return i < count;
  }
  // i < limit, where the limit is the end of the tokens or a condition's ")".
  bool within(int i, int limit) const { return limit == count ? has(i) : i < limit; }
  void note(int i) const {
    if (i + 1 > seen) seen = i + 1;
  }
};

bool is(const RefusalToken& t, const char* word) { return tokenIs(t.p, t.len, word); }

// The bytes that start an operator, and those that start no operand's last token (the
// punctuation and the operators). keep in step with kPunctChars and kOperatorChars in tokens.cpp
constexpr const char* kOperatorStartChars = "!%&-=^~|+*:.<>/";
constexpr const char* kNotOperandEndChars = "{}()[],;!%&-=^~|+*:.<>/";

bool isOperator(const RefusalToken& t) { return t.len > 0 && strchr(kOperatorStartChars, t.p[0]); }
bool isUpdate(const RefusalToken& t) { return is(t, "++") || is(t, "--"); }
bool isAssignment(const RefusalToken& t) {
  if (!isOperator(t) || t.p[t.len - 1] != '=') return false;
  return !is(t, "==") && !is(t, "!=") && !is(t, "<=") && !is(t, ">=");
}
// Whether the operator may stand before its operand.
bool standsBeforeOperand(const RefusalToken& t) { return is(t, "-") || is(t, "+") || is(t, "!") || is(t, "~") || isUpdate(t); }
bool isBuiltin(const RefusalToken& t) { return findBuiltin(t.p, t.len) != nullptr; }

// The statement words, which the compiler reads as names inside an expression.
bool isStatementWord(const RefusalToken& t) {
  static const char* const kWords[] = {"goto", "while", "do", "if", "break", "asm", nullptr};
  for (const char* const* w = kWords; *w; w++)
    if (is(t, *w)) return true;
  return false;
}

// Whether an operand can end with the token: a ")" or no punctuation or operator.
bool isOperandEnd(const RefusalToken& t) {
  return is(t, ")") || !strchr(kNotOperandEndChars, static_cast<unsigned char>(t.p[0]));
}

// Index of the ")" that closes the "(" at index from, or -1.
int closing(const Look& l, int from) {
  int depth = 0;
  for (int i = from; i >= 0 && l.has(i); i++) {
    if (is(l.tok(i), "(")) {
      depth++;
    } else if (is(l.tok(i), ")")) {
      if (--depth < 0) return -1;
      if (depth == 0) return i;
    }
  }
  return -1;
}

Refusal found(Reason r, int at, int given = 0) { return {r, at, given, 0}; }
constexpr Refusal kFits = {Reason::kNone, -1, 0, 0};

Refusal conditionFault(const Look& l, int w, int open, int close);
Refusal statementFault(const Look& l, int s, int limit);

// Whether an operand that ends at index i - 1 and one that starts at i stand side by side
// (a built-in's name before its "(" does not count).
bool operandsMeet(const Look& l, int i) {
  const RefusalToken& prev = l.tok(i - 1);
  const RefusalToken& t = l.tok(i);
  if (is(prev, "(") || !isOperandEnd(prev) || isOperator(t) || is(t, ")")) return false;
  return !(is(t, "(") && isBuiltin(prev));
}

// Arguments of the call whose "(" is at open and ")" at close: commas may be left out, so an
// operand that ends right before one that starts also separates two.
int countArguments(const Look& l, int open, int close) {
  if (close == open + 1) return 0;
  int n = 1;
  int depth = 0;
  for (int i = open + 1; i < close; i++) {
    const RefusalToken& t = l.tok(i);
    if (depth == 0 && is(t, ",")) {
      n++;
      continue;
    }
    // The "?" of "c ? a : b" joins its operands; a lone "?" is no operand of its own there.
    bool question = is(t, "?") || is(l.tok(i - 1), "?");
    if (depth == 0 && i > open + 1 && !is(l.tok(i - 1), ",") && !question && operandsMeet(l, i)) n++;
    if (is(t, "(")) depth++;
    else if (is(t, ")")) depth--;
  }
  return n;
}

// Where a statement ends, and how deep its parentheses and prefix operators go.
struct StatementSpan {
  int end;        // index after its last token
  int nesting;    // the compiler's recursion: two levels a parenthesis, one a prefix operator in a row
  int maxDepth;   // of parentheses
  int depth;      // parentheses still open at the end
  int outerOpen;  // the last "(" opened outside all others
};

// The statement from index s runs to limit, a brace or ";" outside parentheses, a ")" that
// closes nothing, or a label.
StatementSpan scanStatement(const Look& l, int s, int limit) {
  StatementSpan span = {s, 0, 0, 0, -1};
  int prefixRun = 0;
  for (; l.within(span.end, limit); span.end++) {
    int i = span.end;
    const RefusalToken& t = l.tok(i);
    if (is(t, "{") || is(t, "}") || is(t, ";")) break;
    if (i > s && l.within(i + 1, limit) && is(l.tok(i + 1), "::")) break;
    bool prefix = isOperator(t) && (i == s || !isOperandEnd(l.tok(i - 1)) || isOperator(l.tok(i - 1)));
    prefixRun = prefix ? prefixRun + 1 : 0;
    if (span.depth * 2 + prefixRun > span.nesting) span.nesting = span.depth * 2 + prefixRun;
    if (is(t, "(")) {
      if (span.depth == 0) span.outerOpen = i;
      if (++span.depth > span.maxDepth) span.maxDepth = span.depth;
    } else if (is(t, ")")) {
      if (span.depth == 0) break;
      span.depth--;
    }
  }
  return span;
}

// Nesting past the compiler's recursion, or a "(" never closed.
Refusal nestingFault(int s, const StatementSpan& span) {
  if (span.nesting > kMaxNesting || span.maxDepth * 2 > kMaxNesting) return found(Reason::kNestedTooDeeply, s);
  if (span.depth > 0) return found(Reason::kParenNeverClosed, span.outerOpen);
  return kFits;
}

// The token at index i where an operand is wanted: an operator with no operand before or
// after it, or a statement's word (parens: parentheses open around it).
Refusal operandPlaceFault(const Look& l, int s, int i, int limit, bool inside, int parens) {
  const RefusalToken& t = l.tok(i);
  bool afterOpen = i == s || is(l.tok(i - 1), "(") || is(l.tok(i - 1), ",");
  if (afterOpen && (i > s || inside) && isOperator(t) && !standsBeforeOperand(t)) return found(Reason::kNoOperandBefore, i);
  bool closes = l.within(i + 1, limit) && (is(l.tok(i + 1), ")") || is(l.tok(i + 1), ","));
  if ((isOperator(t) || is(t, "double")) && !isUpdate(t) && closes) return found(Reason::kNoOperandAfter, i);
  // A statement's word inside parentheses, or right after an operator, is read as a name.
  if (isStatementWord(t) && (parens > 0 || (i > s && isOperator(l.tok(i - 1))))) return found(Reason::kWordForOperand, i);
  return kFits;
}

// The first token of the statement [s, end) that stands where it cannot.
Refusal operandPlacesFault(const Look& l, int s, int end, int limit, bool inside) {
  int parens = inside ? 1 : 0;
  for (int i = s; i < end; i++) {
    Refusal r = operandPlaceFault(l, s, i, limit, inside, parens);
    if (r.reason != Reason::kNone) return r;
    parens += is(l.tok(i), "(") - is(l.tok(i), ")");
  }
  return kFits;
}

// Whether the lone "?" at index i is the conditional operator, as the compiler takes it: after
// an operand, and before one, an update of one included (questionIsOperator).
bool questionAt(const Look& l, int s, int i, int end) {
  if (!is(l.tok(i), "?") || i == s || !(isOperandEnd(l.tok(i - 1)) || isUpdate(l.tok(i - 1))) || i + 1 >= end) return false;
  const RefusalToken& next = l.tok(i + 1);
  if (is(next, "::") || isAssignment(next)) return false;
  return !isUpdate(next) || (i + 2 < end && (is(l.tok(i + 2), "(") || isOperandEnd(l.tok(i + 2))) && !is(l.tok(i + 2), ")"));
}

// The "?" of a statement still waiting for their ":": index, and parenthesis depth.
constexpr int kOpenQuestionsMax = 64;
struct OpenQuestions {
  int at[kOpenQuestionsMax];
  int depth[kOpenQuestionsMax];
  int n;
};

// Two operands meeting at index i while a "?" waits: an operator left out when a ":" comes
// later, else the ":" the compiler wanted there.
Refusal meetFault(const Look& l, int i, int end, const OpenQuestions& q) {
  for (int j = i + 1; j < end; j++)
    if (is(l.tok(j), ":")) return found(Reason::kOperatorMissing, i);
  return found(Reason::kQuestionNoColon, q.at[q.n - 1]);
}

// A ":" at index i that no "?" opened: after a name that holds a "?" ("c?a : b") in the
// statement from index s, that name.
Refusal colonFault(const Look& l, int s, int i) {
  for (int j = i - 1; j >= s; j--) {
    const RefusalToken& t = l.tok(j);
    if (t.len > 1 && memchr(t.p, '?', t.len) && isOperandEnd(t)) return found(Reason::kQuestionInName, j);
  }
  return found(Reason::kColonNoQuestion, i);
}

// The token at index i of the statement from s, at parenthesis depth depth, as it opens or
// closes a "?" (question: it is the operator): kFits, or the fault.
Refusal questionFault(const Look& l, int s, int i, bool question, int depth, OpenQuestions* q) {
  const RefusalToken& t = l.tok(i);
  bool waits = q->n > 0 && q->depth[q->n - 1] == depth;
  if (question) {
    const RefusalToken& next = l.tok(i + 1);
    if (is(next, ":") || is(next, ")") || is(next, ",")) return found(Reason::kNoOperandAfter, i);
    if (q->n < kOpenQuestionsMax) q->at[q->n] = i, q->depth[q->n++] = depth;
  } else if (is(t, ":")) {
    if (!waits) return colonFault(l, s, i);
    q->n--;
  } else if (is(t, ")") && waits) {
    return found(Reason::kQuestionNoColon, q->at[q->n - 1]);
  }
  return kFits;
}

// In the statement [s, end): "&&" or "||" with no operand before it, a "?" with no operand
// after it or no ":" to close it (also where two operands meet before its ":"), a ":" that no
// "?" opened.
Refusal logicFault(const Look& l, int s, int end) {
  OpenQuestions q;
  q.n = 0;
  int depth = 0;
  for (int i = s; i < end; i++) {
    const RefusalToken& t = l.tok(i);
    bool afterOperand = i > s && (isOperandEnd(l.tok(i - 1)) || isUpdate(l.tok(i - 1))) && !is(l.tok(i - 1), "(");
    if ((is(t, "&&") || is(t, "||")) && !afterOperand) return found(Reason::kLogicNoLeft, i);
    bool question = questionAt(l, s, i, end);
    if (q.n > 0 && !question && q.at[q.n - 1] != i - 1 && operandsMeet(l, i)) return meetFault(l, i, end, q);
    Refusal r = questionFault(l, s, i, question, depth, &q);
    if (r.reason != Reason::kNone) return r;
    depth += is(t, "(") - is(t, ")");
  }
  return q.n > 0 ? found(Reason::kQuestionNoColon, q.at[q.n - 1]) : kFits;
}

// A built-in at index i without its parentheses or with the wrong count of arguments.
Refusal callFormFault(const Look& l, int i) {
  const BuiltinEntry* bi = findBuiltin(l.tok(i).p, l.tok(i).len);
  if (!bi) return kFits;
  if (!l.has(i + 1) || !is(l.tok(i + 1), "(")) return found(Reason::kBuiltinWithoutParens, i);
  int close = closing(l, i + 1);
  if (close < 0) return kFits;
  int given = countArguments(l, i + 1, close);
  if (given == static_cast<int>(strlen(bi->signature))) return kFits;
  // printf with a format takes the values its conversions take (front/calls.cpp checks them)
  if (is(l.tok(i), "printf") && l.has(i + 2) && hasPrefix(l.tok(i + 2).p, kStringConstPrefix)) return kFits;
  return found(Reason::kArgumentCount, i, given);
}

// The first name of the statement [s, end) that is the compiler's own, or a built-in call that
// is malformed.
Refusal namesAndCallsFault(const Look& l, int s, int end) {
  for (int i = s; i < end; i++) {
    const RefusalToken& t = l.tok(i);
    if (t.len >= 2 && t.p[0] == '$' && t.p[1] >= '0' && t.p[1] <= '9') return found(Reason::kCompilerName, i);
    Refusal r = callFormFault(l, i);
    if (r.reason != Reason::kNone) return r;
  }
  return kFits;
}

// Two operands in a row inside parentheses (outside them the second starts a statement), or
// an operator at the statement's end.
Refusal missingOperandFault(const Look& l, int s, int end, bool inside) {
  for (int i = s + 1; i < end; i++) {
    if (!operandsMeet(l, i)) continue;
    int d = inside ? 1 : 0;
    for (int j = s; j < i; j++) d += is(l.tok(j), "(") - is(l.tok(j), ")");
    if (d > 0) return found(Reason::kOperatorMissing, i);
  }
  int last = end > s ? end - 1 : s;
  if (l.has(last) && isOperator(l.tok(last)) && !isUpdate(l.tok(last))) return found(Reason::kNoOperandAfter, last);
  return kFits;
}

// The capacities one statement uses.
struct StatementLoad {
  int literals;     // bytes of folded constants in the scratch buffer
  int operators;    // temporary names
  int updates;      // updates waiting for the statement's end
  int mostWaiting;  // operands waiting on the stack: an assignment's right side, a parenthesis after an operator
};

// What the statement [s, end) would take of the compiler's capacities, counted from its
// tokens: the compiler's own counters stop at the first capacity it passes, and may hold
// what statements before took.
StatementLoad measureStatement(const Look& l, int s, int end) {
  StatementLoad load = {0, 0, 0, 0};
  int waiting = 0;
  int waitStack[64];
  int wsp = 0;
  for (int i = s; i < end; i++) {
    const RefusalToken& t = l.tok(i);
    if (isUpdate(t)) {
      load.updates++;
    } else if (is(t, "(")) {
      bool afterOperator = i > s && isOperator(l.tok(i - 1));
      if (wsp < 64) waitStack[wsp] = afterOperator;
      wsp++;
      waiting += afterOperator;
    } else if (is(t, ")")) {
      if (wsp > 0 && --wsp < 64) waiting -= waitStack[wsp];
    } else if (isOperator(t)) {
      load.operators++;
      waiting += isAssignment(t);
    } else if (t.p[0] >= '0' && t.p[0] <= '9') {
      load.literals += memchr(t.p, '.', t.len) ? kDoubleConstSize : kIntConstSize;
    }
    if (waiting > load.mostWaiting) load.mostWaiting = waiting;
  }
  return load;
}

// An empty pair of parentheses that calls nothing, or the capacity of one statement that the
// statement [s, end) passes; else that an operand is missing.
Refusal capacityFault(const Look& l, int s, int end) {
  for (int i = s; i + 1 < end; i++)
    if (is(l.tok(i), "(") && is(l.tok(i + 1), ")") && !(i > s && isBuiltin(l.tok(i - 1)))) return found(Reason::kEmptyParentheses, i);
  StatementLoad load = measureStatement(l, s, end);
  if (load.literals >= kScratchSize - kDoubleConstSize) return found(Reason::kScratchFull, s);
  if (load.operators >= kTempSlots - 1) return found(Reason::kTooManyTemporaries, s);
  if (load.updates >= kPendingSize) return found(Reason::kTooManyUpdates, s);
  if (load.mostWaiting >= kOperandStackSize - 1) return found(Reason::kOperandStackFull, s);
  return found(Reason::kOperandMissing, s);
}

// A statement "if [!] ( c ) ..." at index s: the fault of its condition; kNone when the
// statement is none.
Refusal conditionalGotoFault(const Look& l, int s, int limit) {
  if (!l.within(s, limit) || !is(l.tok(s), "if")) return kFits;
  int open = l.within(s + 1, limit) && is(l.tok(s + 1), "!") ? s + 2 : s + 1;
  int close = closing(l, open);
  if (close <= open) return kFits;
  return conditionFault(l, s, open, close);
}

Refusal conditionFault(const Look& l, int w, int open, int close) {
  // The condition is copied, each token after a blank, with "$=", "\n" and a NUL.
  int bytes = 0;
  for (int i = open; i <= close; i++) bytes += l.tok(i).len + 1;
  if (bytes + 4 > kCondBufferSize) return found(Reason::kConditionTooLong, w);
  return statementFault(l, open + 1, close);
}

Refusal statementFault(const Look& l, int s, int limit) {
  bool inside = limit >= 0;
  if (limit < 0) limit = l.count;
  Refusal r = conditionalGotoFault(l, s, limit);
  if (r.reason != Reason::kNone) return r;
  StatementSpan span = scanStatement(l, s, limit);
  if ((r = nestingFault(s, span)).reason != Reason::kNone) return r;
  if ((r = operandPlacesFault(l, s, span.end, limit, inside)).reason != Reason::kNone) return r;
  if ((r = logicFault(l, s, span.end)).reason != Reason::kNone) return r;
  if ((r = namesAndCallsFault(l, s, span.end)).reason != Reason::kNone) return r;
  if ((r = missingOperandFault(l, s, span.end, inside)).reason != Reason::kNone) return r;
  return capacityFault(l, s, span.end);
}

// The look's finding with how far it read.
Refusal seenBy(const Look& l, Refusal r) {
  r.seen = l.seen;
  return r;
}

}  // namespace

Refusal explainCondition(const RefusalToken* t, int count, int w, int open, int close) {
  Look l = {t, count, 0};
  return seenBy(l, conditionFault(l, w, open, close));
}

Refusal explainStatement(const RefusalToken* t, int count, int s, int limit) {
  Look l = {t, count, 0};
  return seenBy(l, statementFault(l, s, limit));
}

const char* recordRefusal(FrontEndState* st) {
  char* at = st->errPos;
  // A macro's body is its own statement; the statement pass refuses at errPos.
  char* statement = st->statementPos ? st->statementPos : at;
  st->statementPos = statement;
  st->reason = Reason::kOperandMissing;
  if (!statement) return at;
  int n = 0;
  int len;
  for (const char* p = nextToken(statement, &len); len > 0; p = nextToken(p + len, &len)) n++;
  // Taken only on the way out of the process, so the look may cost a pass over the text.
  auto* t = static_cast<RefusalToken*>(malloc((n + 1) * sizeof(RefusalToken)));
  if (!t) return at;
  n = 0;
  for (const char* p = nextToken(statement, &len); len > 0; p = nextToken(p + len, &len)) t[n++] = {p, len};
  Refusal r = explainStatement(t, n, 0);
  st->reason = r.reason;
  st->reasonGiven = r.given;
  st->reasonSeen = r.seen;
  if (r.at >= 0 && r.at < n) st->errPos = const_cast<char*>(t[r.at].p);
  free(t);
  return at;
}
