// Warnings: a scan of the source for the mistakes that compile silently into something else.
//
// Each check warns only where the program almost certainly means something else: an operator
// the language does not have, a call of a name that is no built-in, a "#" line, a number that
// is none, a register variable that a division or shift overwrites while it is still needed, a
// condition that tests bit 0, a block after an "else" that follows no if, a break outside
// every loop, a macro that takes a keyword's name, a file cut at the size limit, a window
// that cannot open, a quoted text that nothing prints, a "/*" never closed and a "}" that
// closes no block.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "diag/diag.h"
#include "diag/map.h"
#include "front/il.h"
#include "front/operators.h"
#include "runtime/runtime.h"

namespace {

// The one-byte operators of the expression compiler: most operator tokens are one of them.
struct ByteSet {
  bool has[256];
};
constexpr ByteSet makeSingleOperators() {
  ByteSet set{};
  for (const OperatorEntry* row = kOperatorTable; row->arity != 0; row++)
    if (row->text[1] == 0 && isOperatorChar(row->text[0])) set.has[static_cast<unsigned char>(row->text[0])] = true;
  return set;
}
constexpr ByteSet kSingleOperators = makeSingleOperators();

// The operators a source may write: the expression compiler's in operator characters (but
// the "." that a number lost its leading digit to), the ":" of "c ? a : b", a label's "::" and
// a macro's ":==".
bool knownOperator(const char* p, int len) {
  if (len == 1) return p[0] == ':' || (p[0] != '.' && kSingleOperators.has[static_cast<unsigned char>(p[0])]);
  if (len > 3) return false;  // none is longer
  if (tokenIs(p, len, "::") || tokenIs(p, len, ":==")) return true;
  const OperatorEntry* row = findOperator(p, len, OperatorUse::kBinaryOrPostfix);
  if (!row) row = findOperator(p, len, OperatorUse::kPrefix);
  return row && isOperatorChar(row->text[0]) && !tokenIs(p, len, ".");
}

bool isNumberToken(const DiagToken& t) { return t.p[0] >= '0' && t.p[0] <= '9'; }

// Whether the token ends a quoted text: a last '"' that no backslash escapes.
bool closesQuote(const DiagToken& t, int from) {
  if (t.len <= from || t.p[t.len - 1] != '"') return false;
  int slashes = 0;
  for (int k = t.len - 2; k >= from && t.p[k] == '\\'; k--) slashes++;
  return slashes % 2 == 0;
}

// Where the walk over the source tokens is: inside a quoted text, and inside a printf call
// whose format is a quoted text (the parentheses open in it), where every quoted text is one.
struct TextWalk {
  bool open;
  int formatDepth;
};

// The source tokens outside the quoted texts of asm statements, of prints and of printf's
// calls with a format.
bool inAsmText(const DiagTokens& s, int i, TextWalk* w) {
  const DiagToken& t = s.at[i];
  if (w->open) {
    if (closesQuote(t, 0)) w->open = false;
    return true;
  }
  if (t.p[0] != '"') {
    if (w->formatDepth > 0) w->formatDepth += diagTokIs(t, "(") - diagTokIs(t, ")");
    return false;
  }
  bool called = i > 1 && diagTokIs(s.at[i - 1], "(");
  bool printed = called && diagTokIs(s.at[i - 2], "prints");
  if (called && w->formatDepth == 0 && diagTokIs(s.at[i - 2], "printf")) w->formatDepth = 1;
  if (i > 0 && (diagTokIs(s.at[i - 1], "asm") || printed || w->formatDepth > 0)) {
    w->open = !closesQuote(t, 1);
    return true;
  }
  return false;
}

// Whether a quoted text after the token may be an operand or a macro's body: after "(", ",",
// ":==" or an operator. After anything else it begins a statement of its own.
bool takesText(const DiagToken& t) {
  return diagTokIs(t, "(") || diagTokIs(t, ",") || diagTokIs(t, ":==") || diagIsOperator(t);
}

// A quoted text that no "prints (" or "asm" takes: after a bare "prints", or alone as a
// statement. Either is read as names, and its statement does nothing.
void warnLoneText(const DiagTokens& s, int i) {
  const DiagToken& t = s.at[i];
  if (i > 0 && diagTokIs(s.at[i - 1], "prints")) {
    diagReport("warning", t.src, "`prints` without parentheses prints nothing: the text is read as a name; write `prints ( \"text\" )`");
  } else if (i == 0 || !takesText(s.at[i - 1])) {
    if (i + 1 < s.count && diagTokIs(s.at[i + 1], ":==")) return;
    diagReport("warning", t.src, "this quoted text is no argument: it is read as a name, and its statement does nothing; to print "
                                 "it write `prints ( \"text\" )`");
  }
}

// A "/*" after the last token that no "*/" closes: the tokenizer ends the text there. The
// bytes after the last token hold only blanks and comments.
void checkUnclosedComment(const DiagTokens& s) {
  const char* src = diagProgram.source;
  const char* p = s.count > 0 ? src + s.at[s.count - 1].src + s.at[s.count - 1].len : src;
  while (*p) {
    if (p[0] == '/' && p[1] == '/') {
      while (*p && *p != '\n' && *p != '\r') p++;  // a comment line ends at LF or a lone CR, as the tokenizer's
    } else if (p[0] == '/' && p[1] == '*') {
      const char* close = strstr(p + 1, "*/");  // from the "*", as the tokenizer reads "/*/"
      if (!close) {
        diagReport("warning", static_cast<int>(p - src), "this `/*` is never closed: the rest of the file is a comment and is not "
                                                          "compiled; close it with `*/`");
        return;
      }
      p = close + 2;
    } else {
      p++;
    }
  }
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

// An operator that the language does not have: a "." before a number, two operators
// written together, or any other.
void warnUnknownOperator(const DiagTokens& s, int i) {
  Show a, b;
  const DiagToken& t = s.at[i];
  if (t.p[0] == '.' && i + 1 < s.count && isNumberToken(s.at[i + 1]) && t.len == 1) {
    diagReport("warning", t.src, "`.%s` is not a number: write `0.%s`", show(s.at[i + 1], a), a);
  } else if (const char* split = splitOperator(t, b)) {
    diagReport("warning", t.src, "`%s` is no operator, so the expression ends here: operators need a blank between them (`%s`)",
               show(t, a), split);
  } else {
    diagReport("warning", t.src, "`%s` is no operator, so the expression ends here", show(t, a));
  }
}

// A hexadecimal number that ends in "E" before a sign, which reads as three tokens (a decimal
// one takes the exponent). False when the number at index i is no such number.
bool warnCapitalExponent(const DiagTokens& s, int i, const char* text, int n) {
  const DiagToken& t = s.at[i];
  bool exponent = (text[n - 1] == 'E' || text[n - 1] == 'e') && i + 1 < s.count &&
                  (s.at[i + 1].p[0] == '+' || s.at[i + 1].p[0] == '-') && s.at[i + 1].src == t.src + t.len;
  if (!exponent) return false;
  Show a, b, c = "";
  if (i + 2 < s.count && s.at[i + 2].src == s.at[i + 1].src + s.at[i + 1].len) show(s.at[i + 2], c);
  diagReport("warning", t.src, "`%s%s%s` is read as `%s %s %s`: a hexadecimal number has no exponent",
             show(t, a), show(s.at[i + 1], b), c, a, b, c);
  return true;
}

// A decimal int literal past 2147483647 (2147483648 only after a "-"), which wraps. False
// when the number at index i fits.
bool warnIntWraps(const DiagTokens& s, int i, const char* text, int32_t value) {
  Show a;
  // Its digits only (warnNumber checked), fewer than 20: the saturating reader is exact far past 2^31.
  uint64_t big = readDigits(text, kDecimalRules).value;
  bool negated = i > 0 && diagTokIs(s.at[i - 1], "-");
  if (big < 2147483648ull || (big == 2147483648ull && negated)) return false;
  diagReport("warning", s.at[i].src, "`%s` does not fit in a 32-bit int: it becomes %d", show(s.at[i], a), static_cast<int>(value));
  return true;
}

// A token that starts with a digit and is no number the language reads.
void warnNumber(const DiagTokens& s, int i) {
  Show a;
  const DiagToken& t = s.at[i];
  // The common cases read at once: up to nine digits (an int that fits), or digits and dots
  // with a dot among them (a double, as long as the copy below holds it all).
  int digitCount = 0, dots = 0;
  for (int k = 0; k < t.len; k++) {
    if (t.p[k] == '.') dots++;
    else if (t.p[k] >= '0' && t.p[k] <= '9') digitCount++;
    else break;
  }
  if (digitCount + dots == t.len && (dots > 0 ? t.len < kShowSize - 1 : t.len < 10)) return;
  char text[kShowSize];
  int n = t.len < kShowSize - 1 ? t.len : kShowSize - 1;
  memcpy(text, t.p, n);
  text[n] = 0;
  bool digits = strspn(text, "0123456789") == static_cast<size_t>(n);
  if (warnCapitalExponent(s, i, text, n)) return;
  int32_t iv;
  double dv;
  if (digits && n < 20 && parseIntLiteral(text, &iv) && warnIntWraps(s, i, text, iv)) return;
  if (parseIntLiteral(text, &iv) || parseDoubleLiteral(text, &dv)) return;
  if (digits)
    diagReport("warning", t.src, "`%s` does not fit in a 32-bit int: it is read as a variable name", show(t, a));
  else
    diagReport("warning", t.src, "`%s` is not a number: it is read as a variable name%s", show(t, a),
               memchr(t.p, 'E', t.len) || memchr(t.p, 'e', t.len) ? " (an exponent is written with its digits: `1e+3`, `2.5E-7`)" : "");
}

// The keywords that a parenthesis follows, which a misspelt one before "(" was likely meant
// to be as much as a built-in.
constexpr const char* kParenKeywords[] = {"if", "while", "for", "switch"};

// The built-in or keyword that the name t was likely meant to be: the one it differs from in
// case only, else the one nearest to it, or null.
const char* likeBuiltin(const DiagToken& t) {
  const char* like = nullptr;
  for (const BuiltinEntry* e = kBuiltinTable; e->name; e++)
    if (static_cast<int>(strlen(e->name)) == t.len && strncasecmp(e->name, t.p, t.len) == 0) like = e->name;
  for (const char* k : kParenKeywords)
    if (static_cast<int>(strlen(k)) == t.len && strncasecmp(k, t.p, t.len) == 0) like = k;
  if (like) return like;
  DiagNearName near = diagNearStart(t.p, t.len);
  for (const BuiltinEntry* e = kBuiltinTable; e->name; e++) diagNearOffer(&near, e->name, static_cast<int>(strlen(e->name)));
  // A short name is as likely a name of the program's own ("foo" is no misspelt "for").
  if (t.len >= 4)
    for (const char* k : kParenKeywords) diagNearOffer(&near, k, static_cast<int>(strlen(k)));
  return diagNearPick(near);
}

// A name followed by "(" that is no built-in (with the built-in it was likely meant to be),
// and a macro that takes a keyword's name.
void warnNameUse(const DiagTokens& s, int i) {
  Show a;
  const DiagToken& t = s.at[i];
  if (i + 1 >= s.count) return;
  const DiagToken& next = s.at[i + 1];
  // "switch (" starts a switch, "for (" a for loop, "case (" may start a case label's value, and
  // a lone "?" before "(" is the conditional operator: "c ? ( a ) : b".
  bool statement = diagTokIs(t, "switch") || (diagTokIs(t, "case") && caseLabelColon(t.p)) || diagTokIs(t, "for");
  if (diagTokIs(next, "(") && !statement && !diagIsOperator(t) && !isPunctChar(t.p[0]) && !diagTokIs(t, "int") &&
      !diagTokIs(t, "?") && !diagIsKeyword(t) && !programDefinesFunctions() &&
      !(t.p[0] == '#' && t.len > 1 && t.p[1] == '#') && t.p[0] != '"') {
    const char* like = likeBuiltin(t);
    diagReport("warning", t.src, "`%s` is not a built-in function: this is the variable `%s` followed by a parenthesis%s%s%s",
               show(t, a), a, like ? " (did you mean `" : "", like ? like : "", like ? "`?)" : "");
  }
  if (diagTokIs(next, ":==") && diagIsKeyword(t)) {
    diagReport("warning", t.src, "the macro `%s` takes the name of a %s: every later `%s` is replaced by its body", show(t, a),
               diagBuiltinName(t) ? "built-in" : t.p[0] == '$' ? "register variable" : "keyword", a);
  }
}

// The warnings of the source's own tokens, outside quoted texts.
void checkTokens(const DiagTokens& s) {
  TextWalk walk = {false, 0};
  const char* labelColon = nullptr;  // the ":" of the case or default label last met
  for (int i = 0; i < s.count; i++) {
    const DiagToken& t = s.at[i];
    if (inAsmText(s, i, &walk)) continue;
    if (t.p[0] == '"') warnLoneText(s, i);
    if ((diagTokIs(t, "case") || diagTokIs(t, "default")) && caseLabelColon(t.p)) labelColon = caseLabelColon(t.p);
    if (t.p == labelColon) continue;
    if (diagIsOperator(t) && !knownOperator(t.p, t.len)) warnUnknownOperator(s, i);
    else if (isNumberToken(t)) warnNumber(s, i);
    else warnNameUse(s, i);
  }
  if (!walk.open) checkUnclosedComment(s);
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

// A register variable that some operators overwrite.
struct Clobber {
  const char* reg;
  const char* ops[5];  // the operators that overwrite it
  bool shift;          // a constant count (or the register itself) overwrites nothing
  const char* what;
};
constexpr Clobber kClobbers[] = {
    {"$i05", {"/", "%", "/=", "%=", nullptr}, false, "a division overwrites `$i05` (EDX)"},
    {"$i04", {"<<", ">>", "<<=", ">>=", nullptr}, true, "a shift by a variable count overwrites `$i04` (ECX)"},
};

// Whether the statement of the operator at index i assigns the register: its destination is
// set after the overwrite.
bool assignsRegister(const DiagTokens& e, int i, const char* reg) {
  for (int k = i; k > 0 && k > i - 24; k--) {
    const DiagToken& t = e.at[k];
    if (diagTokIs(t, ";") || diagTokIs(t, "{") || diagTokIs(t, "}")) break;
    if (diagIsAssignment(t)) return diagTokIs(e.at[k - 1], reg);
  }
  return false;
}

// Whether the operator at index i overwrites the register of c while the program still needs
// it: an int operation of the kind, into another destination.
bool clobbersAt(const DiagTokens& e, int i, const Clobber& c) {
  bool isOp = false;
  for (const char* const* o = c.ops; *o; o++) isOp = isOp || diagTokIs(e.at[i], *o);
  if (!isOp) return false;
  const DiagToken& right = e.at[i + 1];
  if (c.shift && (isNumberToken(right) || diagTokIs(right, c.reg))) return false;
  if (diagIsDoubleOperand(e.at[i - 1]) || diagIsDoubleOperand(right)) return false;
  return !assignsRegister(e, i, c.reg);
}

// A division or a shift by a variable count overwrites a register variable that the program
// reads again before it assigns it: the first such place of each register.
void checkRegisters(const DiagTokens& e) {
  constexpr int kClobberCount = sizeof kClobbers / sizeof kClobbers[0];
  bool used[kClobberCount] = {};
  for (int i = 0; i < e.count; i++) {
    if (e.at[i].len != 4 || e.at[i].p[0] != '$') continue;
    for (int k = 0; k < kClobberCount; k++) used[k] = used[k] || diagTokIs(e.at[i], kClobbers[k].reg);
  }
  for (int k = 0; k < kClobberCount; k++) {
    const Clobber& c = kClobbers[k];
    if (!used[k]) continue;
    for (int i = 1; i + 1 < e.count; i++) {
      if (!clobbersAt(e, i, c)) continue;
      int j = diagFind(e, i + 1, c.reg);
      if (j < 0 || !readAt(e, j)) continue;
      diagReport("warning", e.at[i].src, "%s, and it is read afterwards on line %d", c.what, diagLineOf(e.at[j].src));
      break;
    }
  }
}

// The level of the token as a binary operator of a condition: "|", "^" and "&" at their
// precedence, every comparison at kCompareLevel, and any other operator token but the prefix
// "!" and "~" and the updates at kOtherLevel; 0 for none.
constexpr int kCompareLevel = kEqualityPrecedence;
constexpr int kOtherLevel = 10;
int level(const DiagToken& t) {
  int p = binaryPrecedence(t.p, t.len);
  if (p == kEqualityPrecedence || p == kRelationPrecedence) return kCompareLevel;
  if (p > kAssignPrecedence && p < kEqualityPrecedence) return p;
  if (diagIsOperator(t) && !diagTokIs(t, "!") && !diagTokIs(t, "~") && !diagIsUpdate(t)) return kOtherLevel;
  return 0;
}

// Whether the binary operator at index i (a > start) follows an operand: a name, a number, a
// ")", or a postfix "++" or "--" after one.
bool binaryAt(const DiagTokens& e, int start, int i) {
  const DiagToken& prev = e.at[i - 1];
  if (!diagIsOperator(prev)) return !diagTokIs(prev, "(") && !diagTokIs(prev, ",");
  return diagIsUpdate(prev) && i - 1 > start && !diagIsOperator(e.at[i - 2]) && !diagTokIs(e.at[i - 2], "(");
}

// Whether the tokens [a, b) are the constant 1.
bool isOne(const DiagTokens& e, int a, int b) { return b - a == 1 && diagTokIs(e.at[a], "1"); }

// Whether the tokens [a, b) form a condition whose bit 0 means what it says: a comparison
// outermost, "!" before one, "&", "|", "^" between such parts, a bit test "x & 1", or a
// constant; or whose loosest operator is "&&" or "||".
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
  // Each operand of "&&" and "||" is a test of its own: one that is no comparison holds when
  // it is not zero, as it reads.
  if (loosest == kCompareLevel || loosest == kOrPrecedence || loosest == kAndPrecedence) return true;
  if (loosest == 7 && (isOne(e, a, at) || isOne(e, at + 1, b))) return true;
  if (loosest <= 7) return isTest(e, a, at) && isTest(e, at + 1, b);
  return false;
}

// The condition's tokens (open, close) in fix, each after a blank, when they take less than
// 40 bytes; "..." and false when they do not.
bool conditionText(const DiagTokens& e, int open, int close, char* fix) {
  int w = 0;
  for (int j = open + 1; j < close; j++) {
    if (w + e.at[j].len + 3 >= 40) {
      snprintf(fix, kShowSize, "...");
      return false;
    }
    w += snprintf(fix + w, kShowSize - w, "%s%.*s", w ? " " : "", e.at[j].len, e.at[j].p);
  }
  if (w == 0) snprintf(fix, kShowSize, "...");
  return true;
}

// The condition of the for loop whose "(" is at index open: the indexes of the two ";" of its
// head, which it lies between; false for a head without them.
bool forCondition(const DiagTokens& e, int open, int* first, int* second) {
  int close = diagClosing(e, open, "(", ")");
  int depth = 0;
  *first = *second = -1;
  for (int j = open + 1; j < close; j++) {
    if (diagTokIs(e.at[j], "(")) depth++;
    else if (diagTokIs(e.at[j], ")")) depth--;
    else if (depth == 0 && diagTokIs(e.at[j], ";")) (*first < 0 ? *first : *second) = j;
  }
  return *second > *first + 1;
}

// Conditions of a block or loop (a conditional goto's too) that test bit 0 of a value that is
// no comparison, with the fix in the words of the condition itself when it is short.
void checkConditions(const DiagTokens& e) {
  for (int i = 0; i + 1 < e.count; i++) {
    bool isFor = diagTokIs(e.at[i], "for");
    if (!isFor && !diagTokIs(e.at[i], "if") && !diagTokIs(e.at[i], "while")) continue;
    int open = diagConditionOpen(e, i);
    if (open >= e.count || !diagTokIs(e.at[open], "(")) continue;
    int close = diagClosing(e, open, "(", ")");
    if (close < 0) continue;
    if (isFor && !forCondition(e, open, &open, &close)) continue;
    if (isTest(e, open + 1, close)) continue;
    char fix[kShowSize];
    bool group = conditionText(e, open, close, fix) && close - open > 2;
    diagReport("warning", e.at[open + 1 < close ? open + 1 : open].src,
               "this condition is not a comparison: it holds when bit 0 of its value is set, so 2 and 4 count as false; "
               "write `( %s%s%s != 0 )` to test for not zero",
               group ? "( " : "", fix, group ? " )" : "");
  }
}

// What the scan of the blocks knows at a token: the open braces and what the next opens.
constexpr int kDepthMax = 256;
struct BlockScan {
  char kinds[kDepthMax];     // of each open brace: 1 for a loop body, 0 for any other block
  char ifBlocks[kDepthMax];  // 1 for the block of an if, which an else may follow
  short bareLoops[kDepthMax];  // loops with a body without braces met in each open block
  char bareIfs[kDepthMax];     // 1 for an open block that holds an if without braces
  int depth;
  int loops;                 // open loop bodies
  bool nextIsLoop;           // the next "{" opens a loop body
  bool nextIsIf;             // ... an if block
  bool closedIf;             // the last token closed an if block
};

// Notes a body without braces after an if's or loop's head in the open block: a break after it
// in that block may be its loop's, and an else its if's, which the scan cannot tell apart.
void noteBareBody(BlockScan* b, bool isIf) {
  if (b->depth >= kDepthMax) return;
  if (isIf) {
    b->bareIfs[b->depth] = 1;
  } else {
    b->bareLoops[b->depth]++;
    b->loops++;
  }
}

// The if, while or for at index i: the kind of block that follows, or a body without braces.
// Returns the index of the head's ")", or i when it has none.
int scanCondition(const DiagTokens& e, int i, BlockScan* b) {
  const DiagToken& t = e.at[i];
  int open = diagConditionOpen(e, i);
  int close = open < e.count && diagTokIs(e.at[open], "(") ? diagClosing(e, open, "(", ")") : -1;
  if (close < 0) return i;
  bool isIf = diagTokIs(t, "if");
  bool isLoop = !isIf && diagIsLoopStart(e, i);
  bool block = close + 1 < e.count && diagTokIs(e.at[close + 1], "{");
  bool bare = close + 1 < e.count && !block && !(isIf && diagTokIs(e.at[close + 1], "goto"));
  if (bare && (isIf || isLoop)) noteBareBody(b, isIf);
  if (isLoop && block) b->nextIsLoop = true;
  if (isIf && block) b->nextIsIf = true;
  return close;
}

// Any other token at index i: an "else" that follows no if block, the braces, and a break
// outside every loop.
void scanBlockToken(const DiagTokens& e, int i, BlockScan* b) {
  const DiagToken& t = e.at[i];
  bool afterIf = b->closedIf && i > 0 && diagTokIs(e.at[i - 1], "}");
  b->closedIf = false;
  bool bareIf = b->depth < kDepthMax && b->bareIfs[b->depth];
  if (diagTokIs(t, "else") && i + 1 < e.count && diagTokIs(e.at[i + 1], "{") && !afterIf && !bareIf) {
    diagReport("warning", t.src, "there is no `else`: `else` is read as a name, and the block after it always runs; write "
                                 "`if ! ( c ) { ... }`");
  } else if (diagTokIs(t, "{")) {
    if (b->depth < kDepthMax) b->kinds[b->depth] = b->nextIsLoop, b->ifBlocks[b->depth] = b->nextIsIf;
    b->loops += b->nextIsLoop;
    b->depth++;
    if (b->depth < kDepthMax) b->bareLoops[b->depth] = 0, b->bareIfs[b->depth] = 0;
    b->nextIsLoop = b->nextIsIf = false;
  } else if (diagTokIs(t, "}")) {
    if (b->depth == 0) diagReport("warning", t.src, "this `}` closes no block: it has no `{` before it, and it is ignored");
    if (b->depth < kDepthMax && b->depth > 0) b->loops -= b->bareLoops[b->depth];
    if (b->depth > 0 && --b->depth < kDepthMax) b->loops -= b->kinds[b->depth], b->closedIf = b->ifBlocks[b->depth];
  } else if (diagTokIs(t, "break") && b->loops == 0) {
    diagReport("warning", t.src, "this `break` is outside every loop: it does nothing");
  }
}

// The switch at index i: its block, which a break leaves, counts as a loop's. Returns the
// index of its value's ")", or i when it is no switch.
int scanSwitch(const DiagTokens& e, int i, BlockScan* b) {
  if (i + 1 >= e.count || !diagTokIs(e.at[i + 1], "(")) return i;
  int close = diagClosing(e, i + 1, "(", ")");
  if (close < 0 || close + 1 >= e.count || !diagTokIs(e.at[close + 1], "{")) return i;
  b->nextIsLoop = true;
  return close;
}

// The first bytes of "if", "while", "for", "do", "else", "{", "}", "break" and "switch".
bool mayStartBlockWord(char c) {
  switch (c) {
    case 'i': case 'w': case 'f': case 'd': case 'e': case '{': case '}': case 'b': case 's': return true;
    default: return false;
  }
}

// Blocks that do not do what they look like: a block after an "else" that follows no if (that
// "else" is a name), a break outside every loop (it does nothing).
void checkBlocks(const DiagTokens& e) {
  BlockScan b = {};
  for (int i = 0; i < e.count; i++) {
    const DiagToken& t = e.at[i];
    if (!mayStartBlockWord(t.p[0])) {  // none of the words the scan looks at
      b.closedIf = false;
      continue;
    }
    if (diagTokIs(t, "if") || diagTokIs(t, "while") || diagTokIs(t, "for")) i = scanCondition(e, i, &b);
    else if (diagTokIs(t, "do") && i + 1 < e.count && diagTokIs(e.at[i + 1], "{")) b.nextIsLoop = true;
    else if (diagTokIs(t, "do") && i + 1 < e.count) noteBareBody(&b, false);
    else if (diagTokIs(t, "switch")) i = scanSwitch(e, i, &b);
    else scanBlockToken(e, i, &b);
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

// openWin with constant sizes that open no window: a side out of range, or a bitmap past the
// memory openWindow takes.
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
    else if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * kWindowPixelBytes > SIZE_MAX / 2)
      diagReport("warning", e.at[i].src, "`openWin ( %d , %d )` opens no window: its bitmap would take more than %u bytes", w, h,
                 static_cast<unsigned>(SIZE_MAX / 2));
  }
}

// "int x = e" or "double x = e" that the compile read as before declarations, the conversion
// of x assigned a value: x is assigned elsewhere, and the program typed so.
void checkOldDeclarations(const DiagTokens& e) {
  const FrontEndState* fe = diagProgram.fe;
  if (!fe || !fe->declareNone) return;
  for (int i = 0; i + 2 < e.count; i++) {
    bool typeWord = diagTokIs(e.at[i], "int") || diagTokIs(e.at[i], "double");
    const DiagToken& n = e.at[i + 1];
    bool name = n.len > 0 && !isPunctChar(*n.p) && !isOperatorChar(*n.p) && !isNumberToken(n) && *n.p != '$' && *n.p != '"';
    if (!typeWord || !name || !diagTokIs(e.at[i + 2], "=")) continue;
    Show a, b;
    diagReport("warning", e.at[i].src,
               "`%s` is assigned elsewhere, so `%s %s = ...` is no declaration here: it assigns a converted copy of `%s`, "
               "which changes nothing; write `%s = ...`",
               show(n, a), show(e.at[i], b), show(n, a), show(n, a), show(n, a));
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

// Whether the IL of the compile declares an array of the token's name ("array TYPE NAME ...").
bool ilDeclaresArray(const DiagToken& t) {
  if (!diagTypesReady()) return true;  // no IL to tell: no warning
  const char* il = diagProgram.ilText;
  for (const char* p = strstr(il, "\narray "); p; p = strstr(p + 1, "\narray ")) {
    const char* name = skipToken(skipToken(p + 1));
    if (tokenLength(name) == t.len && memcmp(name, t.p, static_cast<size_t>(t.len)) == 0) return true;
  }
  // an array parameter: "param int[] v"
  for (const char* p = strstr(il, "\nparam "); p; p = strstr(p + 1, "\nparam ")) {
    const char* type = skipToken(p + 1);
    const char* name = skipToken(type);
    bool array = type[tokenLength(type) - 1] == ']';
    if (array && tokenLength(name) == t.len && memcmp(name, t.p, static_cast<size_t>(t.len)) == 0) return true;
  }
  return false;
}

// A name followed by "[" that is no declared array: the old reading, in which the brackets
// and what stands between them are statements of their own, stays.
void checkArrayUses(const DiagTokens& e) {
  Show a;
  for (int i = 0; i + 1 < e.count; i++) {
    const DiagToken& t = e.at[i];
    bool name = !isPunctChar(t.p[0]) && !diagIsOperator(t) && !isNumberToken(t) && t.p[0] != '"' && t.p[0] != '#' &&
                !diagIsKeyword(t);
    if (!name || !diagTokIs(e.at[i + 1], "[") || ilDeclaresArray(t)) continue;
    diagReport("warning", t.src, "`%s` is no declared array, so the `[` after it starts no index: this is the variable "
               "`%s` and then the brackets as statements of their own; declare it first, as in `int %s [ 10 ] ;`",
               show(t, a), a, a);
  }
}

// The start of the last statement of the block whose "}" is at index close: past the ";",
// "{", "}" or "::" before the ";" that ends it; -1 when the block ends in no ";".
int lastStatement(const DiagTokens& e, int close) {
  if (close < 1 || !diagTokIs(e.at[close - 1], ";")) return -1;
  int j = close - 2;
  while (j >= 0 && !diagTokIs(e.at[j], ";") && !diagTokIs(e.at[j], "{") && !diagTokIs(e.at[j], "}") &&
         !diagTokIs(e.at[j], "::"))
    j--;
  return j + 1;
}

// A function with a result whose body's last statement is no return (nor an else that
// returns), so that its end can be reached: it returns 0 there.
void checkFunctionEnds(const DiagTokens& e) {
  Show a;
  for (int i = 1; i + 1 < e.count; i++) {
    const FunctionInfo* f = findFunction(e.at[i].p, e.at[i].len);
    bool head = f && f->result != 'v' && (diagTokIs(e.at[i - 1], "int") || diagTokIs(e.at[i - 1], "double")) &&
                diagTokIs(e.at[i + 1], "(");
    if (!head) continue;
    int brace = diagClosing(e, i + 1, "(", ")") + 1;
    if (brace <= 0 || brace >= e.count || !diagTokIs(e.at[brace], "{")) continue;
    int close = diagClosing(e, brace, "{", "}");
    if (close < 0) continue;
    int last = lastStatement(e, close);
    // "... else return e ;" ends an if-else chain whose last branch returns.
    if (last >= 0 && last + 1 < close && diagTokIs(e.at[last], "else")) last++;
    if (last >= 0 && last < close && diagTokIs(e.at[last], "return")) continue;
    diagReport("warning", e.at[close].src, "the end of `%s` can be reached without a `return`: the function then returns %s",
               show(e.at[i], a), f->result == 'd' ? "0.0" : "0");
  }
}

void diagWarnings() {
  DiagProgram& d = diagProgram;
  if (!d.source || !d.warnings || d.sourceWarned) return;
  diagUseCompileMap();
  diagSourceWarnings();
  DiagTokens e = expandedTokens();
  checkRegisters(e);
  checkConditions(e);
  checkBlocks(e);
  checkWindows(e);
  checkOldDeclarations(e);
  checkArrayUses(e);
  if (programHasFunctions()) checkFunctionEnds(e);
  diagWarnTruncations();
  diagWarnElementTruncations();
}

