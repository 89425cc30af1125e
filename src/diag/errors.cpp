// Located errors: the entry points, and the front end's faults. A pass that refuses the program
// gives its reason (text/reason.h), whose words are a row of diag/reasons.cpp; what is done
// here is to find the place in the source, from the error position in the pass's text: a
// statement's refusal is the expression compiler's record, placed by the position map. Type
// errors (types.cpp) and the back end's faults and run faults (backend.cpp) have files of
// their own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/diag.h"
#include "diag/map.h"
#include "front/il.h"
#include "front/refusal.h"
#include "runtime/format.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

namespace {

// ---- where a structural pass's refusal stands ----
//
// The passes give the reason; what is left here is the map from the construct they refused,
// in their own edited text, to its tokens in the expanded text.

// The loop keywords in the order the do pass meets its "do"s: each "do", each "for" that
// starts a loop, and each "while" that does not end a do block.
bool isLoopStart(const DiagTokens& e, int k) {
  if (diagTokIs(e.at[k], "for")) return k + 1 < e.count && diagTokIs(e.at[k + 1], "(");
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

// The located error of the for pass: its position lies in the macro pass's text, whose
// tokens are the expanded list's, one for one.
void reportForPass(const DiagRun* r) {
  Show s;
  DiagTokens e = expandedTokens();
  const char* at = r->errPos ? r->errPos : r->text[kPassMacro];
  int k = 0;
  int len;
  for (const char* p = nextToken(r->text[kPassMacro], &len); len > 0 && p < at; p = nextToken(p + len, &len)) k++;
  if (k >= e.count) k = e.count - 1;
  int off = diagExpOffset(k);
  switch (r->reason) {
    case Reason::kBodyMissing:
    case Reason::kLoopMalformed: diagReportReason(off, r->reason, k >= 0 ? show(e.at[k], s) : "if"); return;
    case Reason::kBodyNestedTooDeeply: diagReportReason(off, r->reason, kMaxBodyNesting); return;
    case Reason::kWhileCondTooLong: diagReportReason(off, r->reason, kCondBufferSize - 1); return;
    case Reason::kForMargin: diagReportReason(0, r->reason, kOpTextSize * kWorkFactor); return;
    default: diagReportReason(off, r->reason); return;
  }
}

// The located error of the switch pass that refused a switch, case or default for the run's
// reason, in the words of the text as written, with a note at the earlier label that a
// repeated one repeats.
void reportSwitchPass(const DiagRun* r) {
  Show a;
  DiagTokens e = expandedTokens();
  const char* at = nullptr;
  const char* first = nullptr;
  int32_t value = 0;
  Reason why = e.count > 0 && r->reason != Reason::kSwitchMargin ? switchFault(e.at[0].p, &at, &first, &value) : Reason::kNone;
  int k = at ? diagIndexAt(e, at) : -1;
  if (why == Reason::kNone || why == Reason::kSwitchMargin || k < 0) {
    diagReportReason(diagExpOffset(diagFind(e, 0, "switch")), Reason::kSwitchMargin, kOpTextSize * kWorkFactor);
    return;
  }
  if (why == Reason::kCaseTwice)
    diagReportReason(diagExpOffset(k), why, static_cast<int>(value));
  else
    diagReportReason(diagExpOffset(k), why, show(e.at[k], a));
  int j = first ? diagIndexAt(e, first) : -1;
  if (j < 0) return;
  char earlier[kShowSize + 16];
  if (why == Reason::kCaseTwice) snprintf(earlier, sizeof earlier, "`case %d`", static_cast<int>(value));
  else snprintf(earlier, sizeof earlier, "`default`");
  diagReport("note", diagExpOffset(j), reasonWords(Reason::kSwitchLabelFirst), earlier);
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

// ---- printf formats ----

bool isTextLiteral(const DiagToken& t) { return t.len > kConstPrefixLength && hasPrefix(t.p, kStringConstPrefix); }

// The source offset of byte b of the quoted text whose opening quote is at source offset q
// (an escape is two bytes there).
int quotedByteOffset(int q, int b) {
  const char* p = diagProgram.source + q;
  if (*p != '"') return q;
  p++;
  for (int i = 0; i < b && *p && *p != '"'; i++) p += *p == '\\' ? 2 : 1;
  return static_cast<int>(p - diagProgram.source);
}

// The conversion of the format literal t whose "%" is byte b, as written up to the byte at
// fault (its letter, or the first that cannot stand in it), in out.
const char* shownConversion(const DiagToken& t, int b, char* out, int room) {
  const char* hex = t.p + kConstPrefixLength;
  int n = stringConstantLength(hex);
  int i = b + 1;
  while (i < n && strchr("-+ #0123456789.*", stringConstantByte(hex, i))) i++;
  while (i < n && strchr("hlLqjzt", stringConstantByte(hex, i))) i++;
  int end = i < n ? i + 1 : n;
  int k = 0;
  // shown as the source writes it: a line break as "\n", and so on
  for (int j = b; j < end && k < room - 3; j++) {
    char c = static_cast<char>(stringConstantByte(hex, j));
    const char* escaped = c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '"' ? "\\\"" : c == '\\' ? "\\\\" : nullptr;
    if (escaped) {
      memcpy(out + k, escaped, 2);
      k += 2;
    } else {
      out[k++] = c;
    }
  }
  out[k] = 0;
  return out;
}

// The format literal of the printf call whose argument starts at index k: the nearest
// literal before it right after "printf (" (a call in an argument gives no printf's); -1 for
// none.
int formatBefore(const DiagTokens& e, int k) {
  for (int j = k; j >= 2; j--)
    if (isTextLiteral(e.at[j]) && diagTokIs(e.at[j - 1], "(") && diagTokIs(e.at[j - 2], "printf")) return j;
  return -1;
}

// What a conversion letter takes, in the words of a message.
const char* takenKind(const char* conversion) {
  size_t n = strlen(conversion);
  char letter = n > 0 ? conversion[n - 1] : 'd';
  return strchr("fFeEgG", letter) ? "a double" : "an int";
}

// The refusal of a printf format, at its conversion in the quoted text or at the argument.
void reportFormatRefusal(const DiagTokens& e, const Refusal& r) {
  Show a;
  char conversion[kShowSize];
  const char* words = reasonWords(r.reason);
  bool atArgument = r.reason == Reason::kFormatExtra || r.reason == Reason::kFormatNotText || r.reason == Reason::kFormatText;
  int f = atArgument ? formatBefore(e, r.at) : r.at;
  if (r.at < 0 || r.at >= e.count || f < 0) return diagReport("error", offsetIn(e, r.at), "this call of `printf` cannot be compiled");
  shownConversion(e.at[f], r.given, conversion, sizeof conversion);
  int off = atArgument ? offsetIn(e, r.at) : quotedByteOffset(offsetIn(e, f), r.given);
  switch (r.reason) {
    case Reason::kFormatTooMany: return diagReport("error", off, words, conversion, kArgCellCount, kArgCellCount - 1);
    case Reason::kFormatExtra: return diagReport("error", off, words, r.given, r.given == 1 ? "" : "s");
    case Reason::kFormatNotText: return diagReport("error", off, words, conversion, show(e.at[r.at], a));
    case Reason::kFormatText: return diagReport("error", off, words, conversion, takenKind(conversion));
    default: return diagReport("error", off, words, conversion);
  }
}

// What findValue looks for: the conversion that takes value want (1 on), and its "%".
struct ValueSearch {
  int want;
  int seen;
  int offset;
};

void findValue(void* ctx, const FormatConversion& c) {
  auto* v = static_cast<ValueSearch*>(ctx);
  FormatArg kinds[3];
  int n = conversionArgs(c, kinds);
  if (v->offset < 0 && v->seen < v->want && v->seen + n >= v->want) v->offset = c.offset;
  v->seen += n;
}

// The words of the refusal, at the source place of its token in the list.
void reportRefusal(const DiagTokens& e, const Refusal& r) {
  Show a, b;
  if (r.reason >= Reason::kFormatLetter && r.reason <= Reason::kFormatText) return reportFormatRefusal(e, r);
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
    case Reason::kCompilerName:
    case Reason::kQuestionInName: diagReport("error", off, words, tok); return;
    case Reason::kBuiltinWithoutParens: diagReport("error", off, words, bi ? bi->name : tok); return;
    case Reason::kArgumentCount:
      diagReport("error", off, words, bi ? bi->name : tok, want, want == 1 ? "" : "s", r.given, r.given == 1 ? "is" : "are");
      return;
    case Reason::kOperatorMissing: diagReport("error", off, words, r.at > 0 ? show(e.at[r.at - 1], b) : "", tok); return;
    case Reason::kLogicNoLeft: diagReport("error", off, words, tok, tok); return;
    case Reason::kScratchFull: diagReport("error", off, words, kScratchSize); return;
    case Reason::kTooManyTemporaries: diagReport("error", off, words, kTempSlots - 1); return;
    case Reason::kTooManyUpdates: diagReport("error", off, words, kPendingSize); return;
    case Reason::kOperandStackFull: diagReport("error", off, words, kOperandStackSize); return;
    case Reason::kInputFromStdin: diagReport("error", off, words, tok); return;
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

// The unknown escape of a quoted text whose "\\" is at the source position at, there.
void reportEscape(const char* at) {
  char shown[40];
  unsigned char c = static_cast<unsigned char>(at[1]);
  if (c > 0x20 && c < 0x7f)
    snprintf(shown, sizeof shown, "`\\%c`", c);
  else
    snprintf(shown, sizeof shown, c ? "a `\\` before a blank or a control byte" : "the `\\` at the end of the file");
  diagReportReason(static_cast<int>(at - diagProgram.source), Reason::kMacroEscape, shown);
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
  else if (r->reason == Reason::kMacroQuotedText)
    diagReportReason(off, r->reason);
  else if (r->reason == Reason::kMacroEscape)
    reportEscape(at);
  else if (r->reason == Reason::kMacroEndless && i >= 0)
    diagReportReason(off, r->reason, show(src.at[i], s));  // the note on the macro's body follows by itself
  else
    diagReportReason(off, Reason::kMacroMargin, kOpTextSize * kWorkFactor);
}

bool isDeclarationReason(Reason why) {
  return why == Reason::kDeclNoName || why == Reason::kDeclReservedName || why == Reason::kDeclNoValue ||
         why == Reason::kDeclTwice || why == Reason::kDeclTooMany ||
         (why >= Reason::kArraySizeNotConstant && why <= Reason::kArrayIndexMalformed);
}

bool isTypeWord(const DiagToken& t) { return diagTokIs(t, "int") || diagTokIs(t, "double"); }

// The located error of a declaration refused at index k of the list, and for a name declared
// with both types a note at the earlier declaration: the first time the name follows a type
// word or a declaration's ",".
void reportDeclaration(const DiagTokens& e, int k, Reason why) {
  Show a;
  int off = diagExpOffset(k);
  if (why == Reason::kDeclTooMany) return diagReportReason(off, why, kMaxDeclared);
  if (why != Reason::kDeclTwice) return diagReportReason(off, why, show(e.at[k], a));
  int type = k - 1;
  while (type > 0 && !isTypeWord(e.at[type])) type--;
  bool isDouble = diagTokIs(e.at[type], "double");
  diagReportReason(off, why, show(e.at[k], a), isDouble ? "double" : "int", isDouble ? "int" : "double");
  for (int j = 1; j < k; j++) {
    bool same = e.at[j].len == e.at[k].len && memcmp(e.at[j].p, e.at[k].p, static_cast<size_t>(e.at[k].len)) == 0;
    if (same && (isTypeWord(e.at[j - 1]) || diagTokIs(e.at[j - 1], ","))) {
      diagReport("note", diagExpOffset(j), reasonWords(Reason::kDeclTwiceFirst), show(e.at[k], a));
      return;
    }
  }
}

// The located error of the statement pass that refused the statement at the run's error
// position for the run's reason.
void reportStatementPass(const DiagRun* r) {
  int k = diagFindExcerpt(expandedTokens(), r->errPos ? r->errPos : "");
  if (isDeclarationReason(r->reason) && k >= 0)
    reportDeclaration(expandedTokens(), k, r->reason);
  else if (r->reason == Reason::kAsmNoQuote)
    diagReportReason(diagExpOffset(k), r->reason);
  else
    diagReportReason(diagExpOffset(k), Reason::kStatementMargin, kOpTextSize * kWorkFactor);
}

// Whether the expanded token is a number as written: the constant an assignment names.
bool isNumberToken(const DiagToken& t) {
  char buf[kConstTextSize];
  return t.len > 0 && normalizeConstant(t.p, buf) != t.p;
}

// The expanded index of the number that a statement at or before index k assigns: one before
// an assignment or update, or one after a prefix update; *op gets that operator's index.
// -1 when there is none.
int assignedNumber(const DiagTokens& e, int k, int* op) {
  for (int j = k < e.count - 1 ? k : e.count - 2; j >= 0; j--) {
    if (isNumberToken(e.at[j]) && (diagIsAssignment(e.at[j + 1]) || diagIsUpdate(e.at[j + 1]))) return *op = j + 1, j;
    if (diagIsUpdate(e.at[j]) && isNumberToken(e.at[j + 1])) return *op = j, j + 1;
  }
  return -1;
}

// The constant that the IL line (an assignment or update to it) assigns, at its statement.
void reportConstantAssigned(const char* line) {
  Show a, b;
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  char word[8] = "=";
  if (n >= 3) copyToken(tok[1], word, sizeof word);
  const char* ops[2] = {word, nullptr};
  const char* operand[1] = {n >= 3 ? tok[2] : ""};
  DiagTokens e = expandedTokens();
  int op = -1;
  int at = assignedNumber(e, diagLocateOp(ops, operand, 1, 0), &op);
  if (at < 0) at = assignedNumber(e, e.count - 1, &op);
  diagReportReason(diagExpOffset(at), Reason::kTypingConstantAssigned, at >= 0 ? show(e.at[at], a) : "",
                   op >= 0 ? show(e.at[op], b) : word);
}

// Whether the token (a name of an IL line) stands in the IL text il before the position end.
bool seenBefore(const char* il, const char* end, const char* tok) {
  int len = tokenLength(tok);
  int l;
  for (const char* p = nextToken(il, &l); l > 0 && p < end; p = nextToken(p + l, &l))
    if (l == len && memcmp(p, tok, len) == 0) return true;
  return false;
}

// Whether a name of the IL line at line (of the IL text il) is new there: the name the full
// table found no room for, rather than a temporary of the line.
bool newName(const char* il, const char* line) {
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  for (int i = 1; i < n; i++)
    if (!isTemporary(tok[i]) && diagIsNamed(tok[i]) && !seenBefore(il, line, tok[i])) return true;
  return !il || !line;
}

// The expanded index of the statement whose IL line at line (of the IL text il) needs a new
// temporary: the assignment its lines end in, the k-th of its destination as the IL's k-th
// line assigning it. -1 when the line has a new name, or its statement is no assignment (a
// call's argument, a condition).
int filledBy(const char* il, const char* line) {
  const char* tok[kMaxTokens];
  const char* end;
  const char* p = line;
  int n = splitLine(p, tok, &end);
  // The statement's lines write temporaries up to the one that writes its destination.
  while (n >= 3 && tok[0][0] == '=' && isTemporary(tok[2]) && *end) n = splitLine(p = end + 1, tok, &end);
  if (newName(il, line) || n < 3 || tok[0][0] != '=' || tok[0][1] == '1' || !diagIsNamed(tok[2])) return -1;
  const char* dest = tok[2];
  int k = 0;
  for (const char* q = il; q < p;) {
    const char* t[kMaxTokens];
    const char* e;
    int m = splitLine(q, t, &e);
    if (m >= 3 && t[0][0] == '=' && t[0][1] != '1' && tokenEquals(t[2], dest)) k++;
    q = *e ? e + 1 : e;
  }
  DiagTokens x = expandedTokens();
  int len = tokenLength(dest);
  for (int i = 0; i + 1 < x.count; i++)
    if (x.at[i].len == len && memcmp(x.at[i].p, dest, len) == 0 && diagIsAssignment(x.at[i + 1]) && k-- == 0) return i;
  return -1;
}

// The switch whose hidden value the IL line at line assigns a double, at its "switch".
void reportSwitchOnDouble(const char* line) {
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  DiagTokens e = expandedTokens();
  const char* at = n >= 3 && e.count > 0 ? switchOfName(e.at[0].p, tok[2]) : nullptr;
  diagReportReason(at ? diagExpOffset(diagIndexAt(e, at)) : 0, Reason::kSwitchOnDouble);
}

// The located error of the typing pass that refused the IL line at the run's error position
// for the run's reason, at the first place of the token its words show.
void reportTypingPass(const DiagRun* r) {
  Show s;
  const char* line = r->errPos ? r->errPos : "";
  if (r->reason == Reason::kSwitchOnDouble) {
    reportSwitchOnDouble(line);
  } else if (r->reason == Reason::kTypingConstantAssigned) {
    reportConstantAssigned(line);
  } else if (r->reason == Reason::kArrayIndexDouble) {
    int at = diagTypesReady() ? diagLocateElement(line) : -1;
    diagReportReason(at >= 0 ? diagExpOffset(at + 2) : 0, r->reason);
  } else if (r->reason == Reason::kTypingTableFull && filledBy(r->text[kPassStatement], line) >= 0) {
    diagReportReason(diagExpOffset(filledBy(r->text[kPassStatement], line)), r->reason, "", "an intermediate result of this statement", "",
                     kNameCapacity - 1);
  } else if (r->reason == Reason::kTypingTableFull) {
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
  if (isFunctionReason(r->reason)) return reportFunctionReason(r);
  switch (r->failedPass) {
    case kPassMacro: reportMacroPass(r); return;
    case kPassFor: reportForPass(r); return;
    case kPassSwitch: reportSwitchPass(r); return;
    case kPassWhile:
    case kPassDo: reportLoopPass(r); return;
    case kPassIf: reportIfPass(r); return;
    case kPassStatement: reportStatementPass(r); return;
    case kPassTyping: reportTypingPass(r); return;
    default: diagReportReason(0, Reason::kFoldMargin, kOpTextSize); return;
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
    diagReport("error", static_cast<int>(at - d.source), "this macro body cannot be compiled");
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
    diagReport("error", 0, "syntax error");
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

void locateFatalMessage() { diagFatal(); }

}  // namespace

bool diagIsLoopStart(const DiagTokens& e, int k) { return isLoopStart(e, k); }

int diagFormatValue(int call, int value, char* shown, int room) {
  DiagTokens e = expandedTokens();
  if (call < 0 || call + 2 >= e.count || !isTextLiteral(e.at[call + 2])) return -1;
  const DiagToken& t = e.at[call + 2];
  const char* hex = t.p + kConstPrefixLength;
  int n = stringConstantLength(hex);
  char* bytes = static_cast<char*>(malloc(n + 1));
  if (!bytes) return -1;
  for (int i = 0; i < n; i++) bytes[i] = static_cast<char>(stringConstantByte(hex, i));
  ValueSearch v = {value, 0, -1};
  int errorOffset = 0;
  parseFormat(bytes, n, findValue, &v, &errorOffset);
  free(bytes);
  if (v.offset < 0) return -1;
  shownConversion(t, v.offset, shown, room);
  return quotedByteOffset(t.src, v.offset);
}

void diagBegin(const char* path, const char* source, FrontEndState* fe, BackEndState* be, bool warnings, bool cut) {
  diagReset(path, source, fe, be, warnings, cut);
  setFatalHook(locateFatalMessage);
  diagBackEndHooks();
}

void diagSetQuiet(bool quiet) {
  diagProgram.quiet = quiet;
  if (quiet && !diagProgram.sink) diagProgram.sink = fopen("/dev/null", "w");
}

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
  if (d.fatalSeen) return;
  d.fatalSeen = true;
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
