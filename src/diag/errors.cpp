// Located errors: the entry points, and the front end's faults. A pass that refuses the program
// gives its reason (text/reason.h), whose words are a row of diag/reasons.cpp; what is done
// here is to find the place in the source, from the error position in the pass's text. A
// statement's fault is found from its tokens; type errors (types.cpp) and the back end's
// faults and run faults (backend.cpp) have files of their own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/diag.h"
#include "diag/map.h"
#include "front/il.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

namespace {

// ---- where a structural pass's refusal stands ----
//
// The passes give the reason; what is left here is the map from the construct they refused,
// in their own edited text, to its tokens in the expanded text.

// The loop keywords in the order the do pass meets its "do"s: each "do", and each "while"
// that does not end a do block.
bool isLoopStart(const DiagTokens& e, int k) {
  if (diagTokIs(e.at[k], "do")) return true;
  if (!diagTokIs(e.at[k], "while")) return false;
  // A "while" right after the "}" that closes a do block ends that loop.
  if (k > 0 && diagTokIs(e.at[k - 1], "}")) {
    int depth = 0;
    for (int i = k - 1; i >= 0; i--) {
      if (diagTokIs(e.at[i], "}")) depth++;
      else if (diagTokIs(e.at[i], "{") && --depth == 0) return !(i > 0 && diagTokIs(e.at[i - 1], "do"));
    }
  }
  return true;
}

// The expanded index of the keyword of the loop that the while or do pass of the run refused,
// or -1: it is the k-th loop start, since the while pass has written a "do" for each loop
// before it, and the do pass has lowered each of them, taking 3 labels.
int refusedLoop(const DiagRun* r, const DiagTokens& e) {
  int k = 0;
  if (r->failedPass == kPassWhile) {
    const char* at = r->errPos ? r->errPos : "";
    int len;
    for (const char* p = nextToken(r->text[kPassWhile], &len); len > 0 && p < at; p = nextToken(p + len, &len))
      if (tokenIs(p, len, "do")) k++;
  } else {
    k = runLabelsTaken() / 3;
  }
  for (int i = 0; i < e.count; i++)
    if (isLoopStart(e, i) && k-- == 0) return i;
  return -1;
}

// The expanded index of the token that the words of the reason point at, for the loop whose
// keyword is at index k: the "while" after a do block (the block's "}" when nothing follows
// it) or that while's "(" for the reasons about them, the keyword for the others.
int loopFaultToken(const DiagTokens& e, int k, Reason why) {
  bool afterBlock = why == Reason::kDoNoWhile || why == Reason::kDoWhileNoParen || why == Reason::kDoCondNoClose;
  int close = afterBlock ? diagClosing(e, k + 1, "{", "}") : -1;
  if (close < 0) return k;
  if (why == Reason::kDoCondNoClose) return close + 2;
  return close + 1 < e.count ? close + 1 : close;
}

// The located error of the while or do pass that refused a loop for the run's reason.
void reportLoopPass(const DiagRun* r) {
  Show a;
  DiagTokens e = expandedTokens();
  int k = refusedLoop(r, e);
  if (k < 0) {
    diagReport("error", 0, "malformed do loop");
    return;
  }
  int at = diagExpOffset(k);
  if (r->reason == Reason::kLoopMargin) {
    diagReportReason(at, r->reason, kOpTextSize * kWorkFactor);
    return;
  }
  // The words are what the loop passes say of the loop as written: the pass's own text has
  // its earlier loops lowered and their whiles marked, which a loop sharing their block, or
  // standing in their condition, sees.
  Reason why = loopFault(e.at[k].p);
  if (why == Reason::kWhileCondTooLong)
    diagReportReason(at, why, kCondBufferSize - 1);
  else if (why == Reason::kLoopMalformed)
    diagReportReason(at, why, show(e.at[k], a));
  else
    diagReportReason(diagExpOffset(loopFaultToken(e, k, why)), why);
}

// The expanded index of the first "if" that the if pass refuses, as it meets them (the loop
// passes' ifs, which it meets too, have their parts), with the if pass's reason for it in
// *why; -1 when there is none.
int refusedIf(const DiagTokens& e, Reason* why) {
  for (int k = 0; k < e.count; k++) {
    *why = diagTokIs(e.at[k], "if") ? ifFault(e.at[k].p) : Reason::kNone;
    if (*why != Reason::kNone) return k;
  }
  return -1;
}

// The located error of the if pass that refused a block for the run's reason, in the words of
// the if as written.
void reportIfPass(const DiagRun* r) {
  Reason why = r->reason;
  int k = why == Reason::kIfMargin ? -1 : refusedIf(expandedTokens(), &why);
  if (k < 0)
    diagReportReason(0, Reason::kIfMargin, kOpTextSize * kWorkFactor);
  else
    diagReportReason(diagExpOffset(k), why);
}

// ---- statements ----

// Whether an operand can end with the token: a ")" or no punctuation or operator.
bool isOperandEnd(const DiagToken& t) {
  unsigned char c = static_cast<unsigned char>(t.p[0]);
  return diagTokIs(t, ")") || !strchr("{}()[],;!%&-=^~|+*:.<>/", c);
}

// Source offset of the token at index i of the list, 0 for none.
int offsetIn(const DiagTokens& e, int i) { return i >= 0 && i < e.count ? e.at[i].src : 0; }

// Whether an operand that ends at index i - 1 and one that starts at i stand side by side
// (a built-in's name before its "(" does not count).
bool operandsMeet(const DiagTokens& e, int i) {
  const DiagToken& prev = e.at[i - 1];
  const DiagToken& t = e.at[i];
  if (diagTokIs(prev, "(") || !isOperandEnd(prev) || diagIsOperator(t) || diagTokIs(t, ")")) return false;
  return !(diagTokIs(t, "(") && diagBuiltinName(prev));
}

// Arguments of the call whose "(" is at open and ")" at close: commas may be left out, so an
// operand that ends right before one that starts also separates two.
int countArguments(const DiagTokens& e, int open, int close) {
  if (close == open + 1) return 0;
  int n = 1;
  int depth = 0;
  for (int i = open + 1; i < close; i++) {
    const DiagToken& t = e.at[i];
    if (depth == 0 && diagTokIs(t, ",")) {
      n++;
      continue;
    }
    if (depth == 0 && i > open + 1 && !diagTokIs(e.at[i - 1], ",") && operandsMeet(e, i)) n++;
    if (diagTokIs(t, "(")) depth++;
    else if (diagTokIs(t, ")")) depth--;
  }
  return n;
}

void reportStatement(const DiagTokens& e, int s, int limit = -1);

// A condition whose keyword ("if" or "while") is at index w and whose parentheses are at open
// and close: too long for the condition's buffer, or the fault of the statement inside it.
void reportCondition(const DiagTokens& e, int w, int open, int close) {
  Show a;
  if (diagTextBytes(e, open, close) + 4 > kCondBufferSize)
    diagReport("error", offsetIn(e, w), "the condition of this `%s` is too long: the compiler takes %d bytes of it", show(e.at[w], a),
               kCondBufferSize - 4);
  else
    reportStatement(e, open + 1, close);
}

// A conditional goto at index s, its condition's fault reported: the condition's text has a
// buffer of its own, and the fault, if not its size, is inside the condition. False when the
// statement is none.
bool reportConditionalGoto(const DiagTokens& e, int s, int limit) {
  if (s >= limit || !diagTokIs(e.at[s], "if")) return false;
  int open = s + 1 < limit && diagTokIs(e.at[s + 1], "!") ? s + 2 : s + 1;
  int close = diagClosing(e, open, "(", ")");
  if (close <= open) return false;
  reportCondition(e, s, open, close);
  return true;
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
StatementSpan scanStatement(const DiagTokens& e, int s, int limit) {
  StatementSpan span = {s, 0, 0, 0, -1};
  int prefixRun = 0;
  for (; span.end < limit; span.end++) {
    int i = span.end;
    const DiagToken& t = e.at[i];
    if (diagTokIs(t, "{") || diagTokIs(t, "}") || diagTokIs(t, ";")) break;
    if (i > s && i + 1 < limit && diagTokIs(e.at[i + 1], "::")) break;
    bool prefix = diagIsOperator(t) && (i == s || !isOperandEnd(e.at[i - 1]) || diagIsOperator(e.at[i - 1]));
    prefixRun = prefix ? prefixRun + 1 : 0;
    if (span.depth * 2 + prefixRun > span.nesting) span.nesting = span.depth * 2 + prefixRun;
    if (diagTokIs(t, "(")) {
      if (span.depth == 0) span.outerOpen = i;
      if (++span.depth > span.maxDepth) span.maxDepth = span.depth;
    } else if (diagTokIs(t, ")")) {
      if (span.depth == 0) break;
      span.depth--;
    }
  }
  return span;
}

// Nesting past the compiler's recursion, or a "(" never closed; false when neither.
bool reportNesting(const DiagTokens& e, int s, const StatementSpan& span) {
  if (span.nesting > kMaxNesting || span.maxDepth * 2 > kMaxNesting) {
    diagReport("error", offsetIn(e, s),
               "this expression is nested too deeply: the compiler takes about %d levels of parentheses or %d prefix operators",
               kMaxNesting / 2, kMaxNesting);
    return true;
  }
  if (span.depth > 0) {
    diagReport("error", offsetIn(e, span.outerOpen), "this `(` is never closed");
    return true;
  }
  return false;
}

// Whether the operator may stand before its operand.
bool isPrefixOperator(const DiagToken& t) {
  return diagTokIs(t, "-") || diagTokIs(t, "+") || diagTokIs(t, "!") || diagTokIs(t, "~") || diagIsUpdate(t);
}

// The token at index i where an operand is wanted: an operator with no operand before or
// after it, or a statement's word (parens: parentheses open around it); false when it fits.
bool reportOperandPlace(const DiagTokens& e, int s, int i, int limit, bool inside, int parens) {
  Show a;
  const DiagToken& t = e.at[i];
  bool afterOpen = i == s || diagTokIs(e.at[i - 1], "(") || diagTokIs(e.at[i - 1], ",");
  if (afterOpen && (i > s || inside) && diagIsOperator(t) && !isPrefixOperator(t)) {
    diagReport("error", offsetIn(e, i), "the operator `%s` has no operand before it", show(t, a));
    return true;
  }
  bool closes = i + 1 < limit && (diagTokIs(e.at[i + 1], ")") || diagTokIs(e.at[i + 1], ","));
  if ((diagIsOperator(t) || diagTokIs(t, "double")) && !diagIsUpdate(t) && closes) {
    diagReport("error", offsetIn(e, i), "the operator `%s` has no operand after it", show(t, a));
    return true;
  }
  // A statement's word inside parentheses, or right after an operator, is read as a name.
  const char* word = diagStatementWord(t.p, t.len);
  if (word && (parens > 0 || (i > s && diagIsOperator(e.at[i - 1])))) {
    diagReport("error", offsetIn(e, i), "`%s` stands where an operand is expected: the expression before it is not finished", word);
    return true;
  }
  return false;
}

// The first token of the statement [s, end) that stands where it cannot; false when none.
bool reportOperandPlaces(const DiagTokens& e, int s, int end, int limit, bool inside) {
  int parens = inside ? 1 : 0;
  for (int i = s; i < end; i++) {
    if (reportOperandPlace(e, s, i, limit, inside, parens)) return true;
    parens += diagTokIs(e.at[i], "(") - diagTokIs(e.at[i], ")");
  }
  return false;
}

// A built-in at index i without its parentheses or with the wrong count of arguments; false
// when the token is no built-in or its call is well formed.
bool reportCallForm(const DiagTokens& e, int i) {
  const DiagToken& t = e.at[i];
  const BuiltinEntry* bi = findBuiltin(t.p, t.len);
  if (!bi) return false;
  if (i + 1 >= e.count || !diagTokIs(e.at[i + 1], "(")) {
    diagReport("error", offsetIn(e, i), "the built-in `%s` must be followed by its arguments in parentheses", bi->name);
    return true;
  }
  int close = diagClosing(e, i + 1, "(", ")");
  if (close < 0) return false;
  int want = static_cast<int>(strlen(bi->signature));
  int given = countArguments(e, i + 1, close);
  if (given == want) return false;
  diagReport("error", offsetIn(e, i), "`%s` takes %d argument%s, but %d %s given", bi->name, want, want == 1 ? "" : "s", given,
             given == 1 ? "is" : "are");
  return true;
}

// The first name of the statement [s, end) that is the compiler's own, or a built-in call that
// is malformed; false when none.
bool reportNamesAndCalls(const DiagTokens& e, int s, int end) {
  Show a;
  for (int i = s; i < end; i++) {
    const DiagToken& t = e.at[i];
    if (t.len >= 2 && t.p[0] == '$' && t.p[1] >= '0' && t.p[1] <= '9') {
      diagReport("error", offsetIn(e, i), "`%s` is not a name a program may use: a `$` and a digit start the compiler's own names", show(t, a));
      return true;
    }
    if (reportCallForm(e, i)) return true;
  }
  return false;
}

// Two operands in a row inside parentheses (outside them the second starts a statement), or
// an operator at the statement's end; false when neither.
bool reportMissingOperand(const DiagTokens& e, int s, int end, bool inside) {
  Show a, b;
  for (int i = s + 1; i < end; i++) {
    if (!operandsMeet(e, i)) continue;
    int d = inside ? 1 : 0;
    for (int j = s; j < i; j++) d += diagTokIs(e.at[j], "(") - diagTokIs(e.at[j], ")");
    if (d > 0) {
      diagReport("error", offsetIn(e, i), "an operator is missing between `%s` and `%s`", show(e.at[i - 1], a), show(e.at[i], b));
      return true;
    }
  }
  int last = end > s ? end - 1 : s;
  if (last < e.count && diagIsOperator(e.at[last]) && !diagIsUpdate(e.at[last])) {
    diagReport("error", offsetIn(e, last), "the operator `%s` has no operand after it", show(e.at[last], a));
    return true;
  }
  return false;
}

// The capacities one statement uses.
struct StatementLoad {
  int literals;     // bytes of folded constants in the scratch buffer
  int operators;    // temporary names
  int updates;      // updates waiting for the statement's end
  int mostWaiting;  // operands waiting on the stack: an assignment's right side, a parenthesis after an operator
};

// The capacities the statement [s, end) uses.
StatementLoad measureStatement(const DiagTokens& e, int s, int end) {
  StatementLoad load = {0, 0, 0, 0};
  int waiting = 0;
  int waitStack[64];
  int wsp = 0;
  for (int i = s; i < end; i++) {
    const DiagToken& t = e.at[i];
    if (diagIsUpdate(t)) {
      load.updates++;
    } else if (diagTokIs(t, "(")) {
      bool afterOperator = i > s && diagIsOperator(e.at[i - 1]);
      if (wsp < 64) waitStack[wsp] = afterOperator;
      wsp++;
      waiting += afterOperator;
    } else if (diagTokIs(t, ")")) {
      if (wsp > 0 && --wsp < 64) waiting -= waitStack[wsp];
    } else if (diagIsOperator(t)) {
      load.operators++;
      waiting += diagIsAssignment(t);
    } else if (t.p[0] >= '0' && t.p[0] <= '9') {
      load.literals += memchr(t.p, '.', t.len) ? kDoubleConstSize : kIntConstSize;
    }
    if (waiting > load.mostWaiting) load.mostWaiting = waiting;
  }
  return load;
}

// An empty pair of parentheses that calls nothing, or the capacity of one statement that the
// statement [s, end) passes; else that an operand is missing.
void reportCapacities(const DiagTokens& e, int s, int end) {
  for (int i = s; i + 1 < end; i++) {
    if (diagTokIs(e.at[i], "(") && diagTokIs(e.at[i + 1], ")") && !(i > s && diagBuiltinName(e.at[i - 1]))) {
      diagReport("error", offsetIn(e, i), "an operand is missing between `(` and `)`");
      return;
    }
  }
  StatementLoad load = measureStatement(e, s, end);
  int off = offsetIn(e, s);
  if (load.literals >= kScratchSize - kDoubleConstSize)
    diagReport("error", off, "this expression folds more constants than the compiler's scratch buffer of %d bytes holds", kScratchSize);
  else if (load.operators >= kTempSlots - 1)
    diagReport("error", off, "this statement needs more intermediate results than the compiler can name (%d)", kTempSlots - 1);
  else if (load.updates >= kPendingSize)
    diagReport("error", off, "this statement has more `++`/`--` updates than the compiler can hold (%d)", kPendingSize);
  else if (load.mostWaiting >= kOperandStackSize - 1)
    diagReport("error", off, "this expression is too large for the compiler's tables: at most %d operands may wait", kOperandStackSize);
  else
    diagReport("error", off, "this statement cannot be compiled: an operand is missing");
}

// The words for a statement that the expression compiler refused, its tokens from index s
// (up to limit, the ")" of the condition they stand in; -1 for a statement of its own).
void reportStatement(const DiagTokens& e, int s, int limit) {
  bool inside = limit >= 0;
  if (limit < 0) limit = e.count;
  if (reportConditionalGoto(e, s, limit)) return;
  StatementSpan span = scanStatement(e, s, limit);
  if (reportNesting(e, s, span)) return;
  if (reportOperandPlaces(e, s, span.end, limit, inside)) return;
  if (reportNamesAndCalls(e, s, span.end)) return;
  if (reportMissingOperand(e, s, span.end, inside)) return;
  reportCapacities(e, s, span.end);
}

// A statement-pass or type failure whose position is a line of the IL.
bool isILLine(const char* p) {
  // An IL line starts after a "\n"; the statement pass's text has a blank before each token.
  if (static_cast<unsigned char>(p[0]) <= 0x20 || p[-1] != '\n') return false;
  return (p[0] == '=' && p[1] >= '1' && p[1] <= '3' && p[2] == ' ') || strncmp(p, "ifgoto ", 7) == 0 ||
         strncmp(p, "goto ", 5) == 0 || strncmp(p, ":: ", 3) == 0 || strncmp(p, "asm \"", 5) == 0;
}

// The located error of the macro pass that refused the source token after the run's error
// position for the run's reason.
void reportMacroPass(const DiagRun* r) {
  Show s;
  const char* at = r->errPos ? r->errPos : "";
  int off = static_cast<int>(nextToken(at, nullptr) - diagProgram.source);
  DiagTokens src = sourceTokens();
  int i = diagIndexAt(src, diagProgram.source + off);
  if (r->reason == Reason::kMacroTooMany)
    diagReportReason(off, r->reason, kMaxMacros);
  else if ((r->reason == Reason::kMacroEndless || r->reason == Reason::kMacroQuotedText) && i >= 0)
    diagReportReason(off, r->reason, show(src.at[i], s));  // the note on the macro's body follows by itself
  else
    diagReportReason(off, Reason::kMacroMargin, kOpTextSize * kWorkFactor);
}

// The located error of the statement pass that refused the statement at the run's error
// position for the run's reason.
void reportStatementPass(const DiagRun* r) {
  int k = diagFindExcerpt(expandedTokens(), r->errPos ? r->errPos : "");
  if (r->reason == Reason::kAsmNoQuote)
    diagReportReason(diagExpOffset(k), r->reason);
  else
    diagReportReason(diagExpOffset(k), Reason::kStatementMargin, kOpTextSize * kWorkFactor);
}

// The located error of the typing pass that refused the IL line at the run's error position
// for the run's reason, at the first place of the token its words show.
void reportTypingPass(const DiagRun* r) {
  Show s;
  const char* line = r->errPos ? r->errPos : "";
  if (r->reason == Reason::kTypingTableFull) {
    const char* name = shownName(line);
    const char* operand[1] = {name};
    int k = name ? diagLocateOp(nullptr, operand, 1, 0) : -1;
    diagReportReason(diagExpOffset(k), r->reason, name ? "`" : "", name ? showTok(name, s) : "a name", name ? "`" : "",
                     kNameCapacity - 1);
  } else if (r->reason == Reason::kTypingRegister && shownRegister(line)) {
    const char* operand[1] = {shownRegister(line)};
    diagReportReason(diagExpOffset(diagLocateOp(nullptr, operand, 1, 0)), r->reason, showTok(operand[0], s));
  } else {
    Reason why = r->reason == Reason::kTypingUnplaced ? r->reason : Reason::kTypingMargin;
    diagReportReason(0, why, kOpTextSize * kWorkFactor);
  }
}

// The located error of the pass of the run that failed, in the words of its reason.
void reportFailedPass(const DiagRun* r) {
  switch (r->failedPass) {
    case kPassMacro: reportMacroPass(r); return;
    case kPassWhile:
    case kPassDo: reportLoopPass(r); return;
    case kPassIf: reportIfPass(r); return;
    case kPassStatement: reportStatementPass(r); return;
    case kPassTyping: reportTypingPass(r); return;
    default: diagReportReason(0, Reason::kFoldMargin, kOpTextSize); return;
  }
}

// A fatal message of the macro pass, which measures a body with the expression compiler: the
// fault is in the body of the macro at source position at.
void reportMacroBodyFatal(const char* at) {
  DiagProgram& d = diagProgram;
  d.runnable = 0;
  DiagTokens src = sourceTokens();
  int i = diagIndexAt(src, nextToken(at, nullptr));
  if (i >= 0 && i + 2 < src.count && diagTokIs(src.at[i + 1], ":=="))
    reportStatement(src, i + 2);
  else
    diagReport("error", static_cast<int>(at - d.source), "this macro body cannot be compiled");
}

// A jump that the loop and if passes made of a condition, at expanded index k: the statement
// is that condition, inside the parentheses after its "while" or "if". False when no condition
// holds index k.
bool reportJumpCondition(const DiagTokens& e, int k) {
  for (int w = k; w >= 0; w--) {
    if (!diagTokIs(e.at[w], "while") && !diagTokIs(e.at[w], "if")) continue;
    int open = diagConditionOpen(e, w);
    int close = diagClosing(e, open, "(", ")");
    if (close < k) continue;
    reportCondition(e, w, open, close);
    return true;
  }
  return false;
}

// A fatal message of the expression compiler inside the loop, if or statement pass, whose
// text at the position at holds the statement.
void reportStatementFatal(const char* at) {
  diagProgram.runnable = kPassIf + 1;
  DiagTokens e = expandedTokens();
  int k = diagFindExcerpt(e, at);
  if (k < 0) k = 0;
  if (e.count == 0) {
    diagReport("error", 0, "syntax error");
    return;
  }
  int len;
  const char* first = nextToken(at, &len);
  if (tokenIs(first, len, "if") && !diagTokIs(e.at[k], "if") && reportJumpCondition(e, k)) return;
  reportStatement(e, k);
}

void locateFatalMessage() { diagFatal(); }

bool fatalSeen = false;  // diagFatal ran for this program

}  // namespace

bool diagIsLoopStart(const DiagTokens& e, int k) { return isLoopStart(e, k); }

void diagBegin(const char* path, const char* source, FrontEndState* fe, BackEndState* be, bool warnings, bool cut) {
  diagProgram.warnings = warnings;
  diagProgram.cut = cut;
  diagProgram.sourceWarned = false;
  diagProgram.path = path;
  diagProgram.source = source;
  diagProgram.length = static_cast<int>(strlen(source));
  diagProgram.fe = fe;
  diagProgram.be = be;
  diagProgram.runnable = kPassCount;
  diagProgram.printed = 0;
  diagResetRun();
  diagResetTypes();
  fatalSeen = false;
  setFatalHook(locateFatalMessage);
  diagBackEndHooks();
}

void diagSetQuiet(bool quiet) {
  diagProgram.quiet = quiet;
  if (quiet && !diagProgram.sink) diagProgram.sink = fopen("/dev/null", "w");
}
int diagCount() { return diagProgram.printed; }

void diagFrontFailure(int code) {
  diagSourceWarnings();
  const DiagRun* r = runPasses(kPassCount);
  if (r->unavailable) return;  // no memory for the map: the stage's own line must do
  if (r->failedPass >= kPassCount) {  // the passes ran through this time: nothing to map
    diagReport("error", 0, "the front end failed with code %d", code);
    return;
  }
  reportFailedPass(r);
}

void diagFatal() {
  DiagProgram& d = diagProgram;
  if (!d.source) return;
  if (fatalSeen) return;
  fatalSeen = true;
  // The back end sets errorPos at every line; until it runs, errorPos is null.
  if (d.be && d.be->errorPos) {
    diagWarnings();
    diagBackFatal();
    return;
  }
  const char* at = d.fe ? d.fe->errPos : nullptr;
  diagSourceWarnings();
  if (!at) return;
  if (at >= d.source && at <= d.source + d.length) {
    reportMacroBodyFatal(at);
  } else if (isILLine(at)) {
    d.runnable = kPassStatement + 1;
    diagReportTypeLine(at);
  } else {
    reportStatementFatal(at);
  }
}
