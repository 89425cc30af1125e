// Warnings: a scan of the source for the mistakes that compile silently into something else.
//
// Each check warns only where the program almost certainly means something else: an operator
// the language does not have, a call of a name that is no built-in, a "#" line, a number that
// is none, a register variable that a division or shift overwrites while it is still needed, a
// condition that tests bit 0, an if without a block, a block after "else", a break outside
// every loop, a macro that takes a keyword's name, a file cut at the size limit and a window
// that cannot open.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "diag/diag.h"
#include "diag/map.h"
#include "runtime/runtime.h"

namespace {


const char* const kOperators[] = {
    "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "|", "^", "&", "==", "!=", "<", ">", "<=", ">=",
    "<<", ">>", "+", "-", "*", "/", "%", "!", "~", "++", "--", "::", ":==", nullptr};

bool knownOperator(const char* p, int len) {
  for (const char* const* o = kOperators; *o; o++)
    if (tokenIs(p, len, *o)) return true;
  return false;
}

bool isOperatorToken(const DiagToken& t) { return strchr("!%&-=^~|+*:.<>/", t.p[0]) != nullptr; }
bool isNumberToken(const DiagToken& t) { return t.p[0] >= '0' && t.p[0] <= '9'; }

// Whether the token ends a quoted text: a last '"' that no backslash escapes.
bool closesQuote(const DiagToken& t, int from) {
  if (t.len <= from || t.p[t.len - 1] != '"') return false;
  int slashes = 0;
  for (int k = t.len - 2; k >= from && t.p[k] == '\\'; k--) slashes++;
  return slashes % 2 == 0;
}

// The source tokens outside the quoted texts of asm statements and of prints.
bool inAsmText(const DiagTokens& s, int i, bool* open) {
  const DiagToken& t = s.at[i];
  if (*open) {
    if (closesQuote(t, 0)) *open = false;
    return true;
  }
  bool printed = i > 1 && diagTokIs(s.at[i - 1], "(") && diagTokIs(s.at[i - 2], "prints");
  if (t.p[0] == '"' && i > 0 && (diagTokIs(s.at[i - 1], "asm") || printed)) {
    *open = !closesQuote(t, 1);
    return true;
  }
  return false;
}

// "=-" read as "= -": the split into two known operators, written into buf, or null.
const char* splitOperator(const DiagToken& t, char* buf) {
  for (int cut = t.len - 1; cut >= 1; cut--) {
    if (knownOperator(t.p, cut) && knownOperator(t.p + cut, t.len - cut)) {
      snprintf(buf, kShowSize, "%.*s %.*s", cut, t.p, t.len - cut, t.p + cut);
      return buf;
    }
  }
  return nullptr;
}

void checkTokens(const DiagTokens& s) {
  Show a, b;
  bool open = false;
  for (int i = 0; i < s.count; i++) {
    const DiagToken& t = s.at[i];
    if (inAsmText(s, i, &open)) continue;
    if (isOperatorToken(t) && !knownOperator(t.p, t.len)) {
      if (t.p[0] == '.' && i + 1 < s.count && isNumberToken(s.at[i + 1]) && t.len == 1) {
        diagReport("warning", t.src, "`.%s` is not a number: write `0.%s`", show(s.at[i + 1], a), a);
      } else if (const char* split = splitOperator(t, b)) {
        diagReport("warning", t.src, "`%s` is no operator, so the expression ends here: operators need a blank between them (`%s`)",
                   show(t, a), split);
      } else {
        diagReport("warning", t.src, "`%s` is no operator, so the expression ends here", show(t, a));
      }
      continue;
    }
    if (isNumberToken(t)) {
      int32_t iv;
      double dv;
      char text[kShowSize];
      int n = t.len < kShowSize - 1 ? t.len : kShowSize - 1;
      memcpy(text, t.p, n);
      text[n] = 0;
      bool digits = true;
      for (int k = 0; k < n; k++) digits = digits && text[k] >= '0' && text[k] <= '9';
      bool exponent = (text[n - 1] == 'E' || text[n - 1] == 'e') && i + 1 < s.count &&
                      (s.at[i + 1].p[0] == '+' || s.at[i + 1].p[0] == '-') && s.at[i + 1].src == t.src + t.len;
      if (exponent) {
        Show c = "";
        if (i + 2 < s.count && s.at[i + 2].src == s.at[i + 1].src + s.at[i + 1].len) show(s.at[i + 2], c);
        diagReport("warning", t.src, "`%s%s%s` is read as `%s %s %s`: a double's exponent is written with a small `e` (`1.5e+3`)",
                   show(t, a), show(s.at[i + 1], b), c, a, b, c);
        continue;
      }
      if (digits && n < 20 && parseIntLiteral(text, &iv)) {
        unsigned long long big = strtoull(text, nullptr, 10);
        bool negated = i > 0 && diagTokIs(s.at[i - 1], "-");
        if (big > 2147483648ull || (big == 2147483648ull && !negated)) {
          diagReport("warning", t.src, "`%s` does not fit in a 32-bit int: it becomes %d", show(t, a), static_cast<int>(iv));
          continue;
        }
      }
      if (!parseIntLiteral(text, &iv) && !parseDoubleLiteral(text, &dv)) {
        if (digits)
          diagReport("warning", t.src, "`%s` does not fit in a 32-bit int: it is read as a variable name", show(t, a));
        else
          diagReport("warning", t.src, "`%s` is not a number: it is read as a variable name%s", show(t, a),
                     memchr(t.p, 'E', t.len) || memchr(t.p, 'e', t.len) ? " (a double exponent is written `1.5e+3`)" : "");
      }
      continue;
    }
    if (i + 1 < s.count && diagTokIs(s.at[i + 1], "(") && !diagIsKeyword(t) && !isOperatorToken(t) && !diagTokIs(t, "int") &&
        !strchr("{}()[],;", t.p[0]) && !(t.p[0] == '#' && t.len > 1 && t.p[1] == '#') && t.p[0] != '"') {
      const char* like = nullptr;
      for (const BuiltinEntry* e = kBuiltinTable; e->name; e++)
        if (static_cast<int>(strlen(e->name)) == t.len && strncasecmp(e->name, t.p, t.len) == 0) like = e->name;
      diagReport("warning", t.src, "`%s` is not a built-in function: this is the variable `%s` followed by a parenthesis%s%s%s",
                 show(t, a), a, like ? " (did you mean `" : "", like ? like : "", like ? "`?)" : "");
    }
    if (i + 1 < s.count && diagTokIs(s.at[i + 1], ":==") && diagIsKeyword(t)) {
      diagReport("warning", t.src, "the macro `%s` takes the name of a %s: every later `%s` is replaced by its body", show(t, a),
                 diagBuiltinName(t) ? "built-in" : t.p[0] == '$' ? "register variable" : "keyword", a);
    }
  }
}

// A line whose first token starts with "#" (and is no "##" constant).
void checkHashLines(const DiagTokens& s) {
  const char* src = diagProgram.source;
  for (int i = 0; i < s.count; i++) {
    const DiagToken& t = s.at[i];
    if (t.p[0] != '#' || (t.len > 1 && t.p[1] == '#')) continue;
    int k = t.src;
    while (k > 0 && (src[k - 1] == ' ' || src[k - 1] == '\t')) k--;
    if (k > 0 && src[k - 1] != '\n') continue;
    diagReport("warning", t.src, "a line starting with `#` is no directive or comment here: its words are compiled as names; comments "
                                 "start with `//`");
  }
}

// Whether the register is read at expanded index i (it is not the destination of "=").
bool readAt(const DiagTokens& e, int i) { return !(i + 1 < e.count && diagTokIs(e.at[i + 1], "=")); }

bool isDoubleOperand(const DiagToken& t) {
  return (t.p[0] >= '0' && t.p[0] <= '9' && memchr(t.p, '.', t.len)) || (t.len == 4 && t.p[0] == '$' && t.p[1] == 'f');
}

// A division or a shift by a variable count overwrites a register variable that the program
// reads again before it assigns it.
void checkRegisters(const DiagTokens& e) {
  struct Clobber {
    const char* reg;
    const char* ops[5];
    const char* what;
  };
  static const Clobber kClobbers[] = {
      {"$i05", {"/", "%", "/=", "%=", nullptr}, "a division overwrites `$i05` (EDX)"},
      {"$i04", {"<<", ">>", "<<=", ">>=", nullptr}, "a shift by a variable count overwrites `$i04` (ECX)"},
  };
  for (const Clobber& c : kClobbers) {
    bool used = false;
    for (int i = 0; i < e.count && !used; i++) used = diagTokIs(e.at[i], c.reg);
    if (!used) continue;
    for (int i = 1; i + 1 < e.count; i++) {
      bool isOp = false;
      for (const char* const* o = c.ops; *o; o++) isOp = isOp || diagTokIs(e.at[i], *o);
      if (!isOp) continue;
      const DiagToken& right = e.at[i + 1];
      if (c.reg[2] == '0' && c.reg[3] == '4' && (isNumberToken(right) || diagTokIs(right, c.reg))) continue;
      if (isDoubleOperand(e.at[i - 1]) || isDoubleOperand(right)) continue;
      // A statement whose destination is the register itself sets it after the overwrite.
      bool intoRegister = false;
      for (int k = i; k > 0 && k > i - 24; k--) {
        const DiagToken& t = e.at[k];
        if (diagTokIs(t, ";") || diagTokIs(t, "{") || diagTokIs(t, "}")) break;
        if (isOperatorToken(t) && t.p[t.len - 1] == '=' && !diagTokIs(t, "==") && !diagTokIs(t, "!=") && !diagTokIs(t, "<=") &&
            !diagTokIs(t, ">=")) {
          intoRegister = diagTokIs(e.at[k - 1], c.reg);
          break;
        }
      }
      if (intoRegister) continue;
      for (int j = i + 1; j < e.count; j++) {
        if (!diagTokIs(e.at[j], c.reg)) continue;
        if (readAt(e, j)) {
          diagReport("warning", e.at[i].src, "%s, and it is read afterwards on line %d", c.what, 1 + [&] {
            int line = 0;
            for (int k = 0; k < e.at[j].src; k++) line += diagProgram.source[k] == '\n';
            return line;
          }());
          i = e.count;
        }
        break;
      }
    }
  }
}

// Levels of the binary operators a condition may be built of.
int level(const DiagToken& t) {
  if (diagTokIs(t, "|")) return 5;
  if (diagTokIs(t, "^")) return 6;
  if (diagTokIs(t, "&")) return 7;
  if (diagTokIs(t, "==") || diagTokIs(t, "!=") || diagTokIs(t, "<") || diagTokIs(t, ">") || diagTokIs(t, "<=") || diagTokIs(t, ">="))
    return 8;
  if (isOperatorToken(t) && !diagTokIs(t, "!") && !diagTokIs(t, "~") && !diagTokIs(t, "++") && !diagTokIs(t, "--")) return 10;
  return 0;
}

// Whether the binary operator at index i (a > start) follows an operand: a name, a number, a
// ")", or a postfix "++" or "--" after one.
bool binaryAt(const DiagTokens& e, int start, int i) {
  const DiagToken& prev = e.at[i - 1];
  if (!isOperatorToken(prev)) return !diagTokIs(prev, "(") && !diagTokIs(prev, ",");
  return (diagTokIs(prev, "++") || diagTokIs(prev, "--")) && i - 1 > start && !isOperatorToken(e.at[i - 2]) &&
         !diagTokIs(e.at[i - 2], "(");
}

bool isOne(const DiagTokens& e, int a, int b) { return b - a == 1 && diagTokIs(e.at[a], "1"); }

// Whether the tokens [a, b) form a condition whose bit 0 means what it says: a comparison
// outermost, "!" before one, "&", "|", "^" between such parts, a bit test "x & 1", or a
// constant.
bool isTest(const DiagTokens& e, int a, int b) {
  while (b - a >= 2 && diagTokIs(e.at[a], "(") && diagClosing(e, a, "(", ")") == b - 1) a++, b--;
  if (b <= a) return true;
  if (diagTokIs(e.at[a], "!") || diagTokIs(e.at[a], "~")) return isTest(e, a + 1, b);
  int loosest = 99, at = -1, depth = 0;
  for (int i = a; i < b; i++) {
    if (diagTokIs(e.at[i], "(")) depth++;
    else if (diagTokIs(e.at[i], ")")) depth--;
    else if (depth == 0 && i > a && binaryAt(e, a, i)) {
      int l = level(e.at[i]);
      if (l > 0 && l <= loosest) loosest = l, at = i;
    }
  }
  if (at < 0) return b - a == 1 && isNumberToken(e.at[a]);
  if (loosest == 8) return true;
  if (loosest == 7 && (isOne(e, a, at) || isOne(e, at + 1, b))) return true;
  if (loosest <= 7) return isTest(e, a, at) && isTest(e, at + 1, b);
  return false;
}

void checkConditions(const DiagTokens& e) {
  for (int i = 0; i + 1 < e.count; i++) {
    bool isIf = diagTokIs(e.at[i], "if");
    if (!isIf && !diagTokIs(e.at[i], "while")) continue;
    int open = i + 1;
    if (diagTokIs(e.at[open], "!")) open++;
    if (open >= e.count || !diagTokIs(e.at[open], "(")) continue;
    int close = diagClosing(e, open, "(", ")");
    if (close < 0) continue;
    // "if ( c )" without a block or goto is no condition at all.
    if (isIf && !(close + 1 < e.count && (diagTokIs(e.at[close + 1], "{") || diagTokIs(e.at[close + 1], "goto")))) continue;
    if (isTest(e, open + 1, close)) continue;
    // The fix in the words of the condition itself, when it is short.
    char fix[kShowSize] = "...";
    int w = 0;
    bool fits = true;
    for (int j = open + 1; j < close && fits; j++) {
      fits = w + e.at[j].len + 3 < 40;
      if (fits) w += snprintf(fix + w, sizeof fix - w, "%s%.*s", w ? " " : "", e.at[j].len, e.at[j].p);
    }
    if (!fits) snprintf(fix, sizeof fix, "...");
    bool group = close - open > 2 && fits;
    diagReport("warning", e.at[open + 1 < close ? open + 1 : open].src,
               "this condition is not a comparison: it holds when bit 0 of its value is set, so 2 and 4 count as false; "
               "write `( %s%s%s != 0 )` to test for not zero",
               group ? "( " : "", fix, group ? " )" : "");
  }
}

// Blocks that do not do what they look like: an if without a block or goto (its statement
// always runs), a block after an "else" that follows no if block (that "else" is a name), a break outside every
// loop (it does nothing).
void checkBlocks(const DiagTokens& e) {
  // The kind of each open brace: 1 for a loop body, 0 for any other block.
  constexpr int kDepthMax = 256;
  char kinds[kDepthMax];
  char ifBlocks[kDepthMax];   // 1 for the block of an if, which an else may follow
  int depth = 0, loops = 0;
  bool nextIsLoop = false, nextIsIf = false, closedIf = false;
  for (int i = 0; i < e.count; i++) {
    const DiagToken& t = e.at[i];
    if (diagTokIs(t, "if") || diagTokIs(t, "while")) {
      int open = i + 1 < e.count && diagTokIs(e.at[i + 1], "!") ? i + 2 : i + 1;
      int close = open < e.count && diagTokIs(e.at[open], "(") ? diagClosing(e, open, "(", ")") : -1;
      if (close < 0) continue;
      bool block = close + 1 < e.count && diagTokIs(e.at[close + 1], "{");
      bool isWhile = diagTokIs(t, "while") && diagIsLoopStart(e, i);
      if (diagTokIs(t, "if") && !block && !(close + 1 < e.count && diagTokIs(e.at[close + 1], "goto")) && close + 1 < e.count)
        diagReport("warning", t.src, "this `if` has neither a block nor a `goto`: what follows its condition always runs; write "
                                     "`if ( c ) { ... }`");
      if (isWhile && block) nextIsLoop = true;
      if (diagTokIs(t, "if") && block) nextIsIf = true;
      i = close;
      continue;
    }
    if (diagTokIs(t, "do") && i + 1 < e.count && diagTokIs(e.at[i + 1], "{")) {
      nextIsLoop = true;
      continue;
    }
    bool afterIf = closedIf && i > 0 && diagTokIs(e.at[i - 1], "}");
    closedIf = false;
    if (diagTokIs(t, "else") && i + 1 < e.count && diagTokIs(e.at[i + 1], "{") && !afterIf) {
      diagReport("warning", t.src, "there is no `else`: `else` is read as a name, and the block after it always runs; write "
                                   "`if ! ( c ) { ... }`");
      continue;
    }
    if (diagTokIs(t, "{")) {
      if (depth < kDepthMax) kinds[depth] = nextIsLoop, ifBlocks[depth] = nextIsIf;
      loops += nextIsLoop;
      depth++;
      nextIsLoop = nextIsIf = false;
    } else if (diagTokIs(t, "}")) {
      if (depth > 0 && --depth < kDepthMax) loops -= kinds[depth], closedIf = ifBlocks[depth];
    } else if (diagTokIs(t, "break") && loops == 0) {
      diagReport("warning", t.src, "this `break` is outside every loop: it does nothing");
    }
  }
}

// A constant argument at index j, a number or "-" and a number: its value, and the index
// after it; -1 for anything else.
int constantArgument(const DiagTokens& e, int j, int end, int* value) {
  bool negative = j < end && diagTokIs(e.at[j], "-");
  if (negative) j++;
  if (j >= end) return -1;
  char text[kShowSize];
  int len = e.at[j].len < kShowSize - 1 ? e.at[j].len : kShowSize - 1;
  memcpy(text, e.at[j].p, len);
  text[len] = 0;
  int32_t v;
  if (!parseIntLiteral(text, &v)) return -1;
  *value = negative ? static_cast<int>(0u - static_cast<uint32_t>(v)) : v;
  return j + 1;
}

// openWin with constant sizes that open no window.
void checkWindows(const DiagTokens& e) {
  for (int i = 0; i + 1 < e.count; i++) {
    if (!diagTokIs(e.at[i], "openWin") || !diagTokIs(e.at[i + 1], "(")) continue;
    int close = diagClosing(e, i + 1, "(", ")");
    int w, h;
    int j = constantArgument(e, i + 2, close, &w);
    if (j < 0) continue;
    if (j < close && diagTokIs(e.at[j], ",")) j++;
    j = constantArgument(e, j, close, &h);
    if (j != close) continue;
    if (w <= 0 || h <= 0 || w > kWindowSideMax || h > kWindowSideMax)
      diagReport("warning", e.at[i].src, "`openWin ( %d , %d )` opens no window: each side must be 1 to %d pixels", w, h,
                 kWindowSideMax);
  }
}

}  // namespace

void diagSourceWarnings() {
  DiagProgram& d = diagProgram;
  if (!d.source || !d.warnings || d.sourceWarned) return;
  d.sourceWarned = true;
  DiagTokens s = sourceTokens();
  checkTokens(s);
  checkHashLines(s);
  if (d.cut) diagReport("warning", d.length, "the source is longer than %d bytes: the rest of the file is not compiled", d.length);
}

void diagWarnings() {
  DiagProgram& d = diagProgram;
  if (!d.source || !d.warnings || d.sourceWarned) return;
  diagSourceWarnings();
  DiagTokens e = expandedTokens();
  checkRegisters(e);
  checkConditions(e);
  checkBlocks(e);
  checkWindows(e);
}

