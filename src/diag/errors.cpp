// Located errors: the entry points, and the front end's faults. The structural passes' faults
// are found again by the same checks over the expanded tokens; a statement's refusal is the
// expression compiler's record, placed by the position map; type errors (types.cpp) and the back end's faults and run faults (backend.cpp) have
// files of their own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/diag.h"
#include "diag/map.h"
#include "front/il.h"
#include "front/refusal.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"

namespace {

// ---- the structure of loops and if blocks ----

// The fault of the do loop whose "do" is at index k, in the words of the message, with its
// place in *at; null when the loop is well formed.
const char* doLoopFault(const DiagTokens& e, int k, int* at) {
  if (k + 1 >= e.count || !diagTokIs(e.at[k + 1], "{"))
    return "`do` must be followed by its block in braces: `do { ... } while ( c )`";
  int close = diagClosing(e, k + 1, "{", "}");
  if (close < 0) return "this `do` block has no closing `}`";
  if (close + 1 >= e.count || !diagTokIs(e.at[close + 1], "while")) {
    *at = close + 1 < e.count ? close + 1 : close;
    return "this `do` block is not followed by `while ( condition )`";
  }
  bool paren = close + 2 < e.count && diagTokIs(e.at[close + 2], "(");
  if (paren && diagClosing(e, close + 2, "(", ")") < 0) {
    *at = close + 2;
    return "the condition of this `do` loop has no closing `)`";
  }
  if (!paren) {
    *at = close + 1;
    return "the `while` of this `do` loop must be followed by its condition in parentheses";
  }
  return nullptr;
}

// The fault of the while loop whose "while" is at index k, in the words of the message; null
// when the loop is well formed.
const char* whileLoopFault(const DiagTokens& e, int k) {
  bool paren = k + 1 < e.count && diagTokIs(e.at[k + 1], "(");
  if (!paren) return "`while` must be followed by its condition in parentheses: `while ( c ) { ... }`";
  int close = diagClosing(e, k + 1, "(", ")");
  if (close < 0) return "the condition of this `while` has no closing `)`";
  if (close + 1 >= e.count || !diagTokIs(e.at[close + 1], "{"))
    return "this `while` has no block: the braces are required, `while ( c ) { ... }`";
  // The while pass copies the condition, each token after a blank, into a buffer of its own.
  if (1 + diagTextBytes(e, k + 1, close) >= kCondBufferSize) {
    static char words[96];
    snprintf(words, sizeof words, "the condition of this `while` is too long: the compiler takes %d bytes of it", kCondBufferSize - 1);
    return words;
  }
  if (diagClosing(e, close + 1, "{", "}") < 0) return "this `while` has no closing `}`";
  return nullptr;
}

// The fault of the loop whose keyword is at index k, in the words of the message, with its
// place in *at; null when the loop is well formed.
const char* loopFault(const DiagTokens& e, int k, int* at) {
  *at = k;
  return diagTokIs(e.at[k], "do") ? doLoopFault(e, k, at) : whileLoopFault(e, k);
}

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

// The located error of the loop at index k that a loop pass refused with the code.
void reportLoop(const DiagTokens& e, int k, int code) {
  Show a;
  int at = k;
  const char* why = loopFault(e, k, &at);
  if (code == kErrMargin) {
    diagReport("error", diagExpOffset(k), "lowering this loop makes the program text larger than the compiler's work buffer of %d bytes",
               kOpTextSize * kWorkFactor);
  } else if (why) {
    diagReport("error", diagExpOffset(at), "%s", why);
  } else {
    diagReport("error", diagExpOffset(k), "this `%s` loop cannot be lowered: its condition or block is malformed", show(e.at[k], a));
  }
}

// The first if block whose condition or block does not close, as the if pass meets them.
bool reportIfFault(const DiagTokens& e) {
  for (int k = 0; k < e.count; k++) {
    if (!diagTokIs(e.at[k], "if")) continue;
    int close = diagClosing(e, k + 1, "(", ")");
    if (close < 0) {
      int open = diagConditionOpen(e, k);
      if (open < e.count && diagTokIs(e.at[open], "("))
        diagReport("error", diagExpOffset(k), "the condition of this `if` has no closing `)`");
      else
        diagReport("error", diagExpOffset(k), "`if` must be followed by its condition in parentheses: `if ( c ) { ... }`");
      return true;
    }
    if (close + 1 < e.count && diagTokIs(e.at[close + 1], "{") && diagClosing(e, close + 2, "{", "}", 1) < 0) {
      diagReport("error", diagExpOffset(k), "this `if` block has no closing `}`");
      return true;
    }
  }
  return false;
}

// ---- the expression compiler's refusals ----

// Source offset of the token at index i of the list, 0 for none.
int offsetIn(const DiagTokens& e, int i) { return i >= 0 && i < e.count ? e.at[i].src : 0; }

// The expression compiler's look (front/refusal.h) over the list: at the statement from index
// s, or, when w >= 0, at the condition whose keyword is at w and parentheses at open and close.
Refusal lookOver(const DiagTokens& e, int s, int w = -1, int open = 0, int close = 0) {
  auto* t = static_cast<RefusalToken*>(malloc((e.count + 1) * sizeof(RefusalToken)));
  if (!t) return {Reason::kOperandMissing, s, 0, 0};
  for (int i = 0; i < e.count; i++) t[i] = {e.at[i].p, e.at[i].len};
  Refusal r = w >= 0 ? explainCondition(t, e.count, w, open, close) : explainStatement(t, e.count, s);
  free(t);
  return r;
}

// Whether the tokens of text from index from up to seen are those of the list from index at,
// and, when the text ends before seen, the list ends where it does.
bool sameTokens(const char* text, int from, int seen, const DiagTokens& e, int at) {
  int len;
  int j = 0;
  for (const char* p = nextToken(text, &len); len > 0 && j < seen; p = nextToken(p + len, &len), j++) {
    if (j < from) continue;
    int i = at + j - from;
    if (i >= e.count || e.at[i].len != len || memcmp(e.at[i].p, p, len) != 0) return false;
  }
  return j == seen || at + j - from == e.count;
}

// The refusal the expression compiler recorded, its statement's tokens from index from placed
// at index at of the list, where the look starts at index s (for a condition: w, open and
// close as lookOver's). The position map places a statement by its first tokens, which an
// earlier statement may share, and a lowered loop ends a statement otherwise than its braces:
// where the tokens the compiler's look read are not those placed, the look runs again over
// the list, so that the words are those of the place shown.
Refusal placedRefusal(const DiagTokens& e, int from, int at, int s, int w = -1, int open = 0, int close = 0) {
  const FrontEndState* fe = diagProgram.fe;
  const char* text = fe ? fe->statementPos : nullptr;
  if (!text || fe->reason == Reason::kNone || !sameTokens(text, from, fe->reasonSeen, e, at))
    return lookOver(e, s, w, open, close);
  int index = 0;
  int len;
  for (const char* p = nextToken(text, &len); len > 0 && p < fe->errPos; p = nextToken(p + len, &len)) index++;
  if (fe->reason == Reason::kConditionTooLong && w >= 0) return {fe->reason, w, 0, 0};
  return {fe->reason, at + index - from, fe->reasonGiven, fe->reasonSeen};
}

// The words of the refusal, at the source place of its token in the list.
void reportRefusal(const DiagTokens& e, const Refusal& r) {
  Show a, b;
  const char* words = reasonWords(r.reason);
  int off = offsetIn(e, r.at);
  bool has = r.at >= 0 && r.at < e.count;
  const char* tok = has ? show(e.at[r.at], a) : "";
  const BuiltinEntry* bi = has ? findBuiltin(e.at[r.at].p, e.at[r.at].len) : nullptr;
  int want = bi ? static_cast<int>(strlen(bi->signature)) : 0;
  switch (r.reason) {
    case Reason::kConditionTooLong: diagReport("error", off, words, tok, kCondBufferSize - 4); return;
    case Reason::kNestedTooDeeply: diagReport("error", off, words, kMaxNesting / 2, kMaxNesting); return;
    case Reason::kNoOperandBefore:
    case Reason::kNoOperandAfter:
    case Reason::kWordForOperand:
    case Reason::kCompilerName: diagReport("error", off, words, tok); return;
    case Reason::kBuiltinWithoutParens: diagReport("error", off, words, bi ? bi->name : tok); return;
    case Reason::kArgumentCount:
      diagReport("error", off, words, bi ? bi->name : tok, want, want == 1 ? "" : "s", r.given, r.given == 1 ? "is" : "are");
      return;
    case Reason::kOperatorMissing: diagReport("error", off, words, r.at > 0 ? show(e.at[r.at - 1], b) : "", tok); return;
    case Reason::kScratchFull: diagReport("error", off, words, kScratchSize); return;
    case Reason::kTooManyTemporaries: diagReport("error", off, words, kTempSlots - 1); return;
    case Reason::kTooManyUpdates: diagReport("error", off, words, kPendingSize); return;
    case Reason::kOperandStackFull: diagReport("error", off, words, kOperandStackSize); return;
    default: diagReport("error", off, "%s", words); return;
  }
}

// A statement-pass or type failure whose position is a line of the IL.
bool isILLine(const char* p) {
  // An IL line starts after a "\n"; the statement pass's text has a blank before each token.
  if (static_cast<unsigned char>(p[0]) <= 0x20 || p[-1] != '\n') return false;
  return (p[0] == '=' && p[1] >= '1' && p[1] <= '3' && p[2] == ' ') || strncmp(p, "ifgoto ", 7) == 0 ||
         strncmp(p, "goto ", 5) == 0 || strncmp(p, ":: ", 3) == 0 || strncmp(p, "asm \"", 5) == 0;
}

// The located error of a macro pass that failed with the code at the position at: too many
// macros, an expansion that never ends, or a text that outgrows its buffer.
void reportMacroPass(int code, const char* at) {
  Show s;
  int off = static_cast<int>(nextToken(at, nullptr) - diagProgram.source);
  DiagTokens src = sourceTokens();
  int i = diagIndexAt(src, diagProgram.source + off);
  if (code == kErrForm && i >= 0 && i + 1 < src.count && diagTokIs(src.at[i + 1], ":==")) {
    diagReport("error", off, "too many macros: a program may define %d", kMaxMacros);
  } else if (code == kErrForm && i >= 0) {
    // The note on the macro's body follows by itself.
    diagReport("error", off, "the expansion of `%s` never ends: a macro uses itself, directly or through another macro", show(src.at[i], s));
  } else {
    diagReport("error", off, "expanding macros makes the program text larger than the compiler's work buffer of %d bytes",
               kOpTextSize * kWorkFactor);
  }
}

// The located error of the while or do pass that failed with the run's code at the position
// at: the loop at fault is the k-th loop start of the source, since the while pass has written
// a "do" for each loop before it, and the do pass has lowered each of them, taking 3 labels.
void reportLoopPass(const DiagRun* r, const char* at) {
  int k = 0;
  if (r->failedPass == kPassWhile) {
    int len;
    for (const char* p = nextToken(r->text[kPassWhile], &len); len > 0 && p < at; p = nextToken(p + len, &len))
      if (tokenIs(p, len, "do")) k++;
  } else {
    k = runLabelsTaken() / 3;
  }
  DiagTokens e = expandedTokens();
  for (int i = 0; i < e.count; i++) {
    if (isLoopStart(e, i) && k-- == 0) {
      reportLoop(e, i, r->code);
      return;
    }
  }
  diagReport("error", 0, "malformed do loop");
}

// The located error of a statement pass that failed with the code at the position at.
void reportStatementPass(int code, const char* at) {
  int k = diagFindExcerpt(expandedTokens(), at);
  if (code == kErrOperand)
    diagReport("error", diagExpOffset(k), "`asm` must be followed by its op line in double quotes: `asm \"n1align 16\"`");
  else
    diagReport("error", diagExpOffset(k), "the statements make the IL text larger than the compiler's work buffer of %d bytes",
               kOpTextSize * kWorkFactor);
}

// The typing tables' capacity passed at the IL line at: the name or label that found no room
// is the line's last name.
void reportTypingRange(const char* at) {
  const char* tok[kMaxTokens];
  int n = splitLine(at, tok);
  const char* last = nullptr;
  for (int i = 1; i < n; i++)
    if (diagIsNamed(tok[i]) && !(tokenEquals(tok[0], "ifgoto") && i == 3)) last = tok[i];
  const char* operand[1] = {last};
  int k = last ? diagLocateOp(nullptr, operand, 1, 0) : -1;
  char shown[kShowSize];
  if (last) diagShow(last, tokenLength(last), shown, kShowSize);
  diagReport("error", diagExpOffset(k), "too many names or labels for the typing tables: %s%s%s finds no room among the %d of each",
             last ? "`" : "", last ? shown : "a name", last ? "`" : "", kNameCapacity - 1);
}

// A register variable past the last one on the IL line at; false when the line has none.
bool reportTypingRegister(const char* at) {
  Show s;
  const char* tok[kMaxTokens];
  int n = splitLine(at, tok);
  for (int i = 1; i < n; i++) {
    if (tok[i][0] == '$' && (tok[i][1] == 'i' || tok[i][1] == 'f') && !isTemporary(tok[i])) {
      const char* operand[1] = {tok[i]};
      int k = diagLocateOp(nullptr, operand, 1, 0);
      diagReport("error", diagExpOffset(k), "`%s` is not a register variable: there are `$i00` to `$i05` and `$f00` to `$f05`", showTok(tok[i], s));
      return true;
    }
  }
  return false;
}

// The located error of the pass of the run that failed, where its code and position tell
// more than its buffer; false when they do not.
bool reportFailedPass(const DiagRun* r) {
  const char* at = r->errPos ? r->errPos : "";
  switch (r->failedPass) {
    case kPassMacro: reportMacroPass(r->code, at); return true;
    case kPassWhile:
    case kPassDo: reportLoopPass(r, at); return true;
    case kPassIf:
      if (r->code == kErrMargin || !reportIfFault(expandedTokens()))
        diagReport("error", 0, "lowering the if blocks makes the program text larger than the compiler's work buffer of %d bytes",
                   kOpTextSize * kWorkFactor);
      return true;
    case kPassStatement: reportStatementPass(r->code, at); return true;
    case kPassTyping:
      if (r->code == kErrRange && isILLine(at)) {
        reportTypingRange(at);
        return true;
      }
      return r->code == kErrOperand && reportTypingRegister(at);
    default: return false;
  }
}

// A fatal message of the macro pass, which measures a body with the expression compiler: the
// body starts at source position at, after the macro's name and ":==".
void reportMacroBodyFatal(const char* at) {
  DiagProgram& d = diagProgram;
  d.runnable = 0;
  DiagTokens src = sourceTokens();
  int j = diagIndexAt(src, nextToken(at, nullptr));
  if (j >= 2 && diagTokIs(src.at[j - 1], ":=="))
    reportRefusal(src, placedRefusal(src, 0, j, j));
  else
    diagReport("error", static_cast<int>(at - d.source), "%s", reasonWords(Reason::kMacroBodyUncompiled));
}

// A jump that the loop and if passes made of a condition, at expanded index k: the statement
// is that condition, inside the parentheses after its "while" or "if"; the jump's own "(" is
// at index jumpOpen of its text (-1 when that token is no "(": the compiler's look took the
// text for no jump). False when no condition holds index k.
bool reportJumpCondition(const DiagTokens& e, int k, int jumpOpen) {
  for (int w = k; w >= 0; w--) {
    if (!diagTokIs(e.at[w], "while") && !diagTokIs(e.at[w], "if")) continue;
    int open = diagConditionOpen(e, w);
    int close = diagClosing(e, open, "(", ")");
    if (close < k) continue;
    reportRefusal(e, jumpOpen >= 0 ? placedRefusal(e, jumpOpen, open, open, w, open, close) : lookOver(e, open, w, open, close));
    return true;
  }
  return false;
}

// A fatal message of the expression compiler inside the statement pass, whose text at the
// position at holds the statement (a conditional jump may be a loop's or an if block's
// condition). The statement is placed by its first tokens; the words are the compiler's
// record, or the look's at that place where it holds other tokens (placedRefusal).
void reportStatementFatal(const char* at) {
  diagProgram.runnable = kPassIf + 1;
  DiagTokens e = expandedTokens();
  int k = diagFindExcerpt(e, at);
  if (k < 0) k = 0;
  if (e.count == 0) {
    diagReport("error", 0, "%s", reasonWords(Reason::kNothingToCompile));
    return;
  }
  // A jump the passes made reads "if ( c ) goto L" or "if ! ( c ) goto L".
  int len, nextLen;
  const char* first = nextToken(at, &len);
  const char* next = nextToken(first + len, &nextLen);
  int jumpOpen = tokenIs(next, nextLen, "!") ? 2 : 1;
  if (jumpOpen == 2) next = nextToken(next + nextLen, &nextLen);
  if (!tokenIs(next, nextLen, "(")) jumpOpen = -1;
  if (tokenIs(first, len, "if") && !diagTokIs(e.at[k], "if") && reportJumpCondition(e, k, jumpOpen)) return;
  reportRefusal(e, placedRefusal(e, 0, k, k));
}

void fatalHook() { diagFatal(); }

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
  setFatalHook(fatalHook);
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
  if (reportFailedPass(r)) return;
  if (r->failedPass == kPassFold)
    diagReport("error", 0, "the op text of the program is larger than its buffer of %d bytes", kOpTextSize);
  else
    diagReport("error", 0, "the program is too large for the compiler's work buffers (%d bytes each)", kOpTextSize * kWorkFactor);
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
  // A refusal of the expression compiler keeps the statement's start beside the token at fault.
  const char* at = !d.fe ? nullptr : d.fe->statementPos ? d.fe->statementPos : d.fe->errPos;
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
