// Located errors: the entry points, and the front end's faults. The structural passes' faults
// are found again by the same checks over the expanded tokens, a statement's fault from its
// tokens; type errors (types.cpp) and the back end's faults and run faults (backend.cpp) have
// files of their own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/diag.h"
#include "diag/map.h"
#include "front/il.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"

namespace {

constexpr int kBuf = 64;

using Show = char[kBuf];

const char* show(const DiagToken& t, char* buf) { return diagShow(t.p, t.len, buf, kBuf); }
const char* showTok(const char* p, char* buf) { return diagShow(p, tokenLength(p), buf, kBuf); }

int expOffset(int i) { return diagExpOffset(i); }

// ---- the structure of loops and if blocks ----

// The fault of the loop whose keyword is at index k, in the words of the message; null when
// the loop is well formed.
const char* loopFault(const DiagTokens& e, int k, int* at) {
  *at = k;
  if (diagTokIs(e.at[k], "do")) {
    if (k + 1 >= e.count || !diagTokIs(e.at[k + 1], "{"))
      return "`do` must be followed by its block in braces: `do { ... } while ( c )`";
    int close = diagClosing(e, k + 1, "{", "}");
    if (close < 0) return "this `do` block has no closing `}`";
    if (close + 1 >= e.count || !diagTokIs(e.at[close + 1], "while")) {
      *at = close + 1 < e.count ? close + 1 : close;
      return "this `do` block is not followed by `while ( condition )`";
    }
    if (close + 2 < e.count && diagTokIs(e.at[close + 2], "(") && diagClosing(e, close + 2, "(", ")") < 0) {
      *at = close + 2;
      return "the condition of this `do` loop has no closing `)`";
    }
    if (close + 2 >= e.count || !diagTokIs(e.at[close + 2], "(")) {
      *at = close + 1;
      return "the `while` of this `do` loop must be followed by its condition in parentheses";
    }
    return nullptr;
  }
  if (k + 1 >= e.count || !diagTokIs(e.at[k + 1], "(") || diagClosing(e, k + 1, "(", ")") < 0) {
    if (k + 1 < e.count && diagTokIs(e.at[k + 1], "(")) return "the condition of this `while` has no closing `)`";
    return "`while` must be followed by its condition in parentheses: `while ( c ) { ... }`";
  }
  int close = diagClosing(e, k + 1, "(", ")");
  if (close + 1 >= e.count || !diagTokIs(e.at[close + 1], "{"))
    return "this `while` has no block: the braces are required, `while ( c ) { ... }`";
  // The while pass copies the condition, each token after a blank, into a buffer of its own.
  int bytes = 1;
  for (int i = k + 1; i <= close; i++) bytes += e.at[i].len + 1;
  if (bytes >= kCondBufferSize) {
    static char words[96];
    snprintf(words, sizeof words, "the condition of this `while` is too long: the compiler takes %d bytes of it", kCondBufferSize - 1);
    return words;
  }
  if (diagClosing(e, close + 1, "{", "}") < 0) return "this `while` has no closing `}`";
  return nullptr;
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

void reportLoop(const DiagTokens& e, int k, int code) {
  Show a;
  int at = k;
  const char* why = loopFault(e, k, &at);
  if (code == kErrMargin) {
    diagReport("error", expOffset(k), "lowering this loop makes the program text larger than the compiler's work buffer of %d bytes",
               kOpTextSize * kWorkFactor);
  } else if (why) {
    diagReport("error", expOffset(at), "%s", why);
  } else {
    diagReport("error", expOffset(k), "this `%s` loop cannot be lowered: its condition or block is malformed", show(e.at[k], a));
  }
}

// The first if block whose condition or block does not close, as the if pass meets them.
// The closer that brings depth back to 0 walking from index from, as the passes' findClosing
// finds it: none (-1) when the depth goes below 0 or the text ends first.
int passClosing(const DiagTokens& e, int from, const char* opener, const char* closer, int depth) {
  for (int i = from; i >= 0 && i < e.count; i++) {
    if (diagTokIs(e.at[i], opener)) {
      depth++;
    } else if (diagTokIs(e.at[i], closer)) {
      if (--depth < 0) return -1;
      if (depth == 0) return i;
    }
  }
  return -1;
}

// The first if block whose condition or block does not close, as the if pass meets them.
bool reportIfFault(const DiagTokens& e) {
  for (int k = 0; k < e.count; k++) {
    if (!diagTokIs(e.at[k], "if")) continue;
    int close = passClosing(e, k + 1, "(", ")", 0);
    if (close < 0) {
      int open = k + 1 < e.count && diagTokIs(e.at[k + 1], "!") ? k + 2 : k + 1;
      if (open < e.count && diagTokIs(e.at[open], "("))
        diagReport("error", expOffset(k), "the condition of this `if` has no closing `)`");
      else
        diagReport("error", expOffset(k), "`if` must be followed by its condition in parentheses: `if ( c ) { ... }`");
      return true;
    }
    if (close + 1 < e.count && diagTokIs(e.at[close + 1], "{") && passClosing(e, close + 2, "{", "}", 1) < 0) {
      diagReport("error", expOffset(k), "this `if` block has no closing `}`");
      return true;
    }
  }
  return false;
}

// ---- statements ----

bool isOperandEnd(const DiagToken& t) {
  unsigned char c = static_cast<unsigned char>(t.p[0]);
  return diagTokIs(t, ")") || !strchr("{}()[],;!%&-=^~|+*:.<>/", c);
}

bool isOperator(const DiagToken& t) { return t.len > 0 && strchr("!%&-=^~|+*:.<>/", t.p[0]); }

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
    if (depth == 0 && i > open + 1 && !diagTokIs(e.at[i - 1], ",") && isOperandEnd(e.at[i - 1]) &&
        !isOperator(t) && !diagTokIs(t, ")") && !(diagTokIs(t, "(") && diagBuiltinName(e.at[i - 1])))
      n++;
    if (diagTokIs(t, "(")) depth++;
    else if (diagTokIs(t, ")")) depth--;
  }
  return n;
}

// The words for a statement that the expression compiler refused, its tokens from index s.
void reportStatement(const DiagTokens& e, int s, int limit = -1) {
  Show a, b;
  auto off = [&](int i) { return i >= 0 && i < e.count ? e.at[i].src : 0; };
  bool inside = limit >= 0;  // the tokens of a condition, inside its parentheses
  if (limit < 0) limit = e.count;
  if (s < limit && diagTokIs(e.at[s], "if")) {
    // A conditional goto: the condition's text has a buffer of its own, and the fault, if not
    // its size, is inside the condition.
    int open = s + 1 < limit && diagTokIs(e.at[s + 1], "!") ? s + 2 : s + 1;
    int close = diagClosing(e, open, "(", ")");
    if (close > open) {
      int bytes = 0;
      for (int i = open; i <= close; i++) bytes += e.at[i].len + 1;
      if (bytes + 4 > kCondBufferSize) {
        diagReport("error", off(s), "the condition of this `if` is too long: the compiler takes %d bytes of it", kCondBufferSize - 4);
        return;
      }
      reportStatement(e, open + 1, close);
      return;
    }
  }
  // The statement runs to the end of the text, a brace or ";" outside parentheses, or a label.
  int depth = 0, maxDepth = 0, nesting = 0, prefixRun = 0;
  int stack[64];
  int sp = 0;
  int end = s;
  for (; end < limit; end++) {
    const DiagToken& t = e.at[end];
    if (diagTokIs(t, "{") || diagTokIs(t, "}") || diagTokIs(t, ";")) break;
    if (end > s && end + 1 < limit && diagTokIs(e.at[end + 1], "::")) break;
    // The compiler's recursion: two levels a parenthesis, one a prefix operator in a row.
    bool prefix = isOperator(t) && (end == s || !isOperandEnd(e.at[end - 1]) || isOperator(e.at[end - 1]));
    prefixRun = prefix ? prefixRun + 1 : 0;
    if (depth * 2 + prefixRun > nesting) nesting = depth * 2 + prefixRun;
    if (diagTokIs(t, "(")) {
      if (sp < 64) stack[sp] = end;
      sp++;
      if (++depth > maxDepth) maxDepth = depth;
    } else if (diagTokIs(t, ")")) {
      if (depth == 0) break;
      depth--;
      sp--;
    }
  }
  if (nesting > kMaxNesting || maxDepth * 2 > kMaxNesting) {
    diagReport("error", off(s),
               "this expression is nested too deeply: the compiler takes about %d levels of parentheses or %d prefix operators",
               kMaxNesting / 2, kMaxNesting);
    return;
  }
  if (sp > 0) {
    int open = stack[0];
    diagReport("error", off(open), "this `(` is never closed");
    return;
  }
  int parens = inside ? 1 : 0;
  for (int i = s; i < end; i++) {
    const DiagToken& t = e.at[i];
    bool afterOpen = i == s || diagTokIs(e.at[i - 1], "(") || diagTokIs(e.at[i - 1], ",");
    bool prefix = diagTokIs(t, "-") || diagTokIs(t, "+") || diagTokIs(t, "!") || diagTokIs(t, "~") || diagTokIs(t, "++") ||
                  diagTokIs(t, "--");
    if (afterOpen && (i > s || inside) && isOperator(t) && !prefix) {
      diagReport("error", off(i), "the operator `%s` has no operand before it", show(t, a));
      return;
    }
    bool closes = i + 1 < limit && (diagTokIs(e.at[i + 1], ")") || diagTokIs(e.at[i + 1], ","));
    if ((isOperator(t) || diagTokIs(t, "double")) && !diagTokIs(t, "++") && !diagTokIs(t, "--") && closes) {
      diagReport("error", off(i), "the operator `%s` has no operand after it", show(t, a));
      return;
    }
    // A statement's word inside parentheses, or right after an operator, is read as a name.
    static const char* const kStatementWords[] = {"goto", "while", "do", "if", "break", "asm", nullptr};
    for (const char* const* w = kStatementWords; *w; w++) {
      if (diagTokIs(t, *w) && (parens > 0 || (i > s && isOperator(e.at[i - 1])))) {
        diagReport("error", off(i), "`%s` stands where an operand is expected: the expression before it is not finished", *w);
        return;
      }
    }
    if (diagTokIs(t, "(")) parens++;
    else if (diagTokIs(t, ")")) parens--;
  }
  for (int i = s; i < end; i++) {
    const DiagToken& t = e.at[i];
    if (t.len >= 2 && t.p[0] == '$' && t.p[1] >= '0' && t.p[1] <= '9') {
      diagReport("error", off(i), "`%s` is not a name a program may use: a `$` and a digit start the compiler's own names", show(t, a));
      return;
    }
    const BuiltinEntry* bi = findBuiltin(t.p, t.len);
    if (!bi) continue;
    if (i + 1 >= e.count || !diagTokIs(e.at[i + 1], "(")) {
      diagReport("error", off(i), "the built-in `%s` must be followed by its arguments in parentheses", bi->name);
      return;
    }
    int close = diagClosing(e, i + 1, "(", ")");
    if (close < 0) continue;
    int want = static_cast<int>(strlen(bi->signature));
    int given = countArguments(e, i + 1, close);
    if (given != want) {
      diagReport("error", off(i), "`%s` takes %d argument%s, but %d %s given", bi->name, want, want == 1 ? "" : "s", given,
                 given == 1 ? "is" : "are");
      return;
    }
  }
  for (int i = s + 1; i < end; i++) {
    if (diagTokIs(e.at[i - 1], "(") || !isOperandEnd(e.at[i - 1]) || isOperator(e.at[i]) || diagTokIs(e.at[i], ")")) continue;
    if (diagTokIs(e.at[i], "(") && diagBuiltinName(e.at[i - 1])) continue;
    // Two operands in a row inside parentheses: outside them the second starts a statement.
    int d = inside ? 1 : 0;
    for (int j = s; j < i; j++) d += diagTokIs(e.at[j], "(") - diagTokIs(e.at[j], ")");
    if (d > 0) {
      diagReport("error", off(i), "an operator is missing between `%s` and `%s`", show(e.at[i - 1], a), show(e.at[i], b));
      return;
    }
  }
  int last = end > s ? end - 1 : s;
  if (last < e.count && isOperator(e.at[last]) && !diagTokIs(e.at[last], "++") && !diagTokIs(e.at[last], "--")) {
    diagReport("error", off(last), "the operator `%s` has no operand after it", show(e.at[last], a));
    return;
  }
  // The capacities of one statement: folded constants in the scratch buffer, temporary
  // names, operands waiting on the stack (an assignment's right side, a parenthesis after an
  // operator), updates waiting for the statement's end.
  int literals = 0, operators = 0, updates = 0, waiting = 0, mostWaiting = 0;
  int waitStack[64];
  int wsp = 0;
  for (int i = s; i < end; i++) {
    const DiagToken& t = e.at[i];
    if (diagTokIs(t, "(") && i + 1 < end && diagTokIs(e.at[i + 1], ")") && !(i > s && diagBuiltinName(e.at[i - 1]))) {
      diagReport("error", off(i), "an operand is missing between `(` and `)`");
      return;
    }
    if (diagTokIs(t, "++") || diagTokIs(t, "--")) {
      updates++;
    } else if (diagTokIs(t, "(")) {
      bool afterOperator = i > s && isOperator(e.at[i - 1]);
      if (wsp < 64) waitStack[wsp] = afterOperator;
      wsp++;
      waiting += afterOperator;
    } else if (diagTokIs(t, ")")) {
      if (wsp > 0 && --wsp < 64) waiting -= waitStack[wsp];
    } else if (isOperator(t)) {
      operators++;
      if (t.p[t.len - 1] == '=' && !diagTokIs(t, "==") && !diagTokIs(t, "!=") && !diagTokIs(t, "<=") && !diagTokIs(t, ">="))
        waiting++;
    } else if (t.p[0] >= '0' && t.p[0] <= '9') {
      literals += memchr(t.p, '.', t.len) ? kDoubleConstSize : kIntConstSize;
    }
    if (waiting > mostWaiting) mostWaiting = waiting;
  }
  if (literals >= kScratchSize - kDoubleConstSize)
    diagReport("error", off(s), "this expression folds more constants than the compiler's scratch buffer of %d bytes holds", kScratchSize);
  else if (operators >= kTempSlots - 1)
    diagReport("error", off(s), "this statement needs more intermediate results than the compiler can name (%d)", kTempSlots - 1);
  else if (updates >= kPendingSize)
    diagReport("error", off(s), "this statement has more `++`/`--` updates than the compiler can hold (%d)", kPendingSize);
  else if (mostWaiting >= kOperandStackSize - 1)
    diagReport("error", off(s), "this expression is too large for the compiler's tables: at most %d operands may wait", kOperandStackSize);
  else
    diagReport("error", off(s), "this statement cannot be compiled: an operand is missing");
}

// A statement-pass or type failure whose position is a line of the IL.
bool isILLine(const char* p) {
  // An IL line starts after a "\n"; the statement pass's text has a blank before each token.
  if (static_cast<unsigned char>(p[0]) <= 0x20 || p[-1] != '\n') return false;
  return (p[0] == '=' && p[1] >= '1' && p[1] <= '3' && p[2] == ' ') || strncmp(p, "ifgoto ", 7) == 0 ||
         strncmp(p, "goto ", 5) == 0 || strncmp(p, ":: ", 3) == 0 || strncmp(p, "asm \"", 5) == 0;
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
  int pass = r->failedPass;
  if (pass >= kPassCount) {  // the passes ran through this time: nothing to map
    diagReport("error", 0, "the front end failed with code %d", code);
    return;
  }
  DiagTokens e = expandedTokens();
  Show s;
  const char* at = r->errPos ? r->errPos : "";
  if (pass == kPassMacro) {
    int off = static_cast<int>(nextToken(at, nullptr) - diagProgram.source);
    DiagTokens src = sourceTokens();
    int i = diagIndexAt(src, diagProgram.source + off);
    if (r->code == kErrForm && i >= 0 && i + 1 < src.count && diagTokIs(src.at[i + 1], ":==")) {
      diagReport("error", off, "too many macros: a program may define %d", kMaxMacros);
    } else if (r->code == kErrForm && i >= 0) {
      // The note on the macro's body follows by itself.
      diagReport("error", off, "the expansion of `%s` never ends: a macro uses itself, directly or through another macro", show(src.at[i], s));
    } else {
      diagReport("error", off, "expanding macros makes the program text larger than the compiler's work buffer of %d bytes",
                 kOpTextSize * kWorkFactor);
    }
    return;
  }
  if (pass == kPassWhile || pass == kPassDo) {
    // The loop at fault is the k-th loop start of the source: the while pass has written a "do"
    // for each loop before it, and the do pass has lowered each of them, taking 3 labels.
    int k = 0;
    if (pass == kPassWhile) {
      int len;
      for (const char* p = nextToken(r->text[kPassWhile], &len); len > 0 && p < at; p = nextToken(p + len, &len))
        if (tokenIs(p, len, "do")) k++;
    } else {
      k = (runStateLabels() - scanLabels(diagProgram.source)) / 3;
    }
    for (int i = 0; i < e.count; i++) {
      if (isLoopStart(e, i) && k-- == 0) {
        reportLoop(e, i, r->code);
        return;
      }
    }
    diagReport("error", 0, "malformed do loop");
    return;
  }
  if (pass == kPassIf) {
    if (r->code == kErrMargin || !reportIfFault(e))
      diagReport("error", 0, "lowering the if blocks makes the program text larger than the compiler's work buffer of %d bytes",
                 kOpTextSize * kWorkFactor);
    return;
  }
  if (pass == kPassStatement) {
    int k = diagFindExcerpt(e, at);
    if (r->code == kErrOperand)
      diagReport("error", expOffset(k), "`asm` must be followed by its op line in double quotes: `asm \"n1align 16\"`");
    else
      diagReport("error", expOffset(k), "the statements make the IL text larger than the compiler's work buffer of %d bytes",
                 kOpTextSize * kWorkFactor);
    return;
  }
  if (pass == kPassTyping && r->code == kErrRange && isILLine(at)) {
    const char* tok[kMaxTokens];
    int n = splitLine(at, tok);
    // The name or label that found no room: the line's last name.
    const char* last = nullptr;
    for (int i = 1; i < n; i++)
      if (diagIsNamed(tok[i]) && !(tokenEquals(tok[0], "ifgoto") && i == 3)) last = tok[i];
    const char* operand[1] = {last};
    int k = last ? diagLocateOp(nullptr, operand, 1, 0) : -1;
    char shown[kBuf];
    if (last) diagShow(last, tokenLength(last), shown, kBuf);
    diagReport("error", expOffset(k), "too many names or labels for the typing tables: %s%s%s finds no room among the %d of each",
               last ? "`" : "", last ? shown : "a name", last ? "`" : "", kNameCapacity - 1);
    return;
  }
  if (pass == kPassTyping && r->code == kErrOperand) {
    const char* tok[kMaxTokens];
    int n = splitLine(at, tok);
    for (int i = 1; i < n; i++) {
      if (tok[i][0] == '$' && (tok[i][1] == 'i' || tok[i][1] == 'f') && !isTemporary(tok[i])) {
        const char* operand[1] = {tok[i]};
        int k = diagLocateOp(nullptr, operand, 1, 0);
        diagReport("error", expOffset(k), "`%s` is not a register variable: there are `$i00` to `$i05` and `$f00` to `$f05`", showTok(tok[i], s));
        return;
      }
    }
  }
  if (pass == kPassFold)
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
  const char* at = d.fe ? d.fe->errPos : nullptr;
  diagSourceWarnings();
  if (!at) return;
  if (at >= d.source && at <= d.source + d.length) {
    // The macro pass measures a body with the expression compiler: the fault is in the body.
    d.runnable = 0;
    DiagTokens src = sourceTokens();
    int i = diagIndexAt(src, nextToken(at, nullptr));
    if (i >= 0 && i + 2 < src.count && diagTokIs(src.at[i + 1], ":=="))
      reportStatement(src, i + 2);
    else
      diagReport("error", static_cast<int>(at - d.source), "this macro body cannot be compiled");
    return;
  }
  if (isILLine(at)) {
    d.runnable = kPassStatement + 1;
    diagReportTypeLine(at);
    return;
  }
  d.runnable = kPassIf + 1;
  DiagTokens e = expandedTokens();
  int k = diagFindExcerpt(e, at);
  if (k < 0) k = 0;
  if (e.count == 0) {
    diagReport("error", 0, "syntax error");
    return;
  }
  int len;
  const char* first = nextToken(at, &len);
  if (tokenIs(first, len, "if") && !diagTokIs(e.at[k], "if")) {
    // A jump that the loop and if passes made of a condition: the statement is that
    // condition, inside the parentheses after its "while" or "if".
    for (int w = k; w >= 0; w--) {
      if (!diagTokIs(e.at[w], "while") && !diagTokIs(e.at[w], "if")) continue;
      int open = w + 1 < e.count && diagTokIs(e.at[w + 1], "!") ? w + 2 : w + 1;
      int close = diagClosing(e, open, "(", ")");
      if (close < k) continue;
      int bytes = 0;
      for (int i = open; i <= close; i++) bytes += e.at[i].len + 1;
      Show a;
      if (bytes + 4 > kCondBufferSize)
        diagReport("error", e.at[w].src, "the condition of this `%s` is too long: the compiler takes %d bytes of it", show(e.at[w], a),
                   kCondBufferSize - 4);
      else
        reportStatement(e, open + 1, close);
      return;
    }
  }
  reportStatement(e, k);
}
