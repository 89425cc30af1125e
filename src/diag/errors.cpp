// Located errors: from the stage that failed, its code and its error position back to the
// place in the source, with words that name the thing at fault.
//
// The structural passes' faults are found again by the same checks over the expanded tokens;
// a statement's fault by its tokens; a type error from its IL line, the types that inference
// gives and the assignments of the names involved; a back-end fault from its op or asm line,
// the labels and asm statements of the source, and the name table.
#include <csignal>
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

constexpr int kTypeNoValue = 3;  // "$nul": the value of a built-in that has none
constexpr int kBuf = 64;

using Show = char[kBuf];

const char* show(const DiagToken& t, char* buf) { return diagShow(t.p, t.len, buf, kBuf); }
const char* showTok(const char* p, char* buf) { return diagShow(p, tokenLength(p), buf, kBuf); }

int lineOf(int offset) {
  int line = 1;
  for (int i = 0; i < offset && i < diagProgram.length; i++)
    if (diagProgram.source[i] == '\n') line++;
  return line;
}

int expOffset(int i) {
  DiagTokens e = expandedTokens();
  if (i < 0 || i >= e.count) return 0;
  return e.at[i].src;
}

bool isAssignOp(const DiagToken& t) {
  static const char* const kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", nullptr};
  for (const char* const* o = kOps; *o; o++)
    if (diagTokIs(t, *o)) return true;
  return false;
}

bool isIntOnlyOp(const char* op) {
  static const char* const kOps[] = {"%", "<<", ">>", "|", "^", "&", "%=", "<<=", ">>=", "|=", "^=", "&=", "~", "!", nullptr};
  for (const char* const* o = kOps; *o; o++)
    if (tokenEquals(op, *o)) return true;
  return false;
}

bool isCompareOp(const char* op) {
  static const char* const kOps[] = {"==", "!=", "<", ">=", "<=", ">", nullptr};
  for (const char* const* o = kOps; *o; o++)
    if (tokenEquals(op, *o)) return true;
  return false;
}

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
               kTextBufferSize * kWorkFactor);
  } else if (why) {
    diagReport("error", expOffset(at), "%s", why);
  } else {
    diagReport("error", expOffset(k), "this `%s` loop cannot be lowered: its condition or block is malformed", show(e.at[k], a));
  }
}

// The first if block whose condition or block does not close, as the if pass meets them.
bool reportIfFault(const DiagTokens& e) {
  for (int k = 0; k < e.count; k++) {
    if (!diagTokIs(e.at[k], "if")) continue;
    int open = k + 1;
    if (open < e.count && diagTokIs(e.at[open], "!")) open++;
    int close = diagClosing(e, open, "(", ")");
    if (open >= e.count || !diagTokIs(e.at[open], "(") || close < 0) {
      // The pass looks for the ")" that balances the first "(" after the "if".
      int first = diagFind(e, k + 1, "(");
      if (first >= 0 && diagClosing(e, first, "(", ")") >= 0) continue;
      diagReport("error", expOffset(k), "the condition of this `if` has no closing `)`");
      return true;
    }
    if (close + 1 < e.count && diagTokIs(e.at[close + 1], "{") && diagClosing(e, close + 1, "{", "}") < 0) {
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

// The first token of the expression statement that holds index i: walking back, a statement
// starts after a brace or ";", or where an operand follows another outside parentheses.
int statementStart(const DiagTokens& e, int i) {
  if (i < 0 || i >= e.count) return i;
  int depth = 0;
  for (int j = i; j > 0; j--) {
    const DiagToken& prev = e.at[j - 1];
    const DiagToken& cur = e.at[j];
    if (diagTokIs(cur, ")")) depth++;
    else if (diagTokIs(cur, "(") && depth > 0) depth--;
    if (diagTokIs(prev, ";") || diagTokIs(prev, "{") || diagTokIs(prev, "}")) return j;
    if (depth == 0 && isOperandEnd(prev) && !isOperator(cur) && !diagTokIs(cur, ")") &&
        !(diagTokIs(cur, "(") && diagBuiltinName(prev)))
      return j;
  }
  return 0;
}

// The words for a statement that the expression compiler refused, its tokens from index s.
void reportStatement(const DiagTokens& e, int s) {
  Show a, b;
  auto off = [&](int i) { return i >= 0 && i < e.count ? e.at[i].src : 0; };
  // The statement runs to the end of the text or the first brace or ";" outside parentheses.
  int depth = 0, maxDepth = 0;
  int stack[64];
  int sp = 0;
  int end = s;
  for (; end < e.count; end++) {
    const DiagToken& t = e.at[end];
    if (diagTokIs(t, "{") || diagTokIs(t, "}") || diagTokIs(t, ";")) break;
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
  if (maxDepth * 2 > kMaxNesting) {
    diagReport("error", off(s), "this expression is nested too deeply: the compiler takes about %d levels of parentheses",
               kMaxNesting / 2);
    return;
  }
  if (sp > 0) {
    int open = stack[0];
    diagReport("error", off(open), "this `(` is never closed");
    return;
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
    int d = 0;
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
  diagReport("error", off(s),
             "this statement cannot be compiled: an operand is missing, or the expression is too large for the compiler's "
             "tables (%d operands, %d pending `++`/`--`)",
             kOperandStackSize, kPendingSize);
}

// ---- types ----

NameTable names;
bool namesReady = false;
const char* ilText = nullptr;

bool typesReady() {
  if (namesReady) return true;
  const DiagRun* r = runPasses(kPassStatement);
  if (r->failedPass <= kPassStatement) return false;
  ilText = r->text[kPassStatement];
  const char* failLine = nullptr;
  if (inferTypes_ph0(ilText, &names, &failLine) < 0) return false;
  namesReady = true;
  return true;
}

bool isNamed(const char* tok) {
  unsigned char c = static_cast<unsigned char>(tok[0]);
  return c > 0x20 && tok[0] != '$' && !(tok[0] == '#' && tok[1] == '#');
}

bool isRegister(const char* tok) {
  return tok[0] == '$' && (tok[1] == 'i' || tok[1] == 'f') && tok[2] == '0' && tokenLength(tok) == 4;
}

int typeOf(const char* tok) {
  if (tokenEquals(tok, "$nul")) return kTypeNoValue;
  if (strncmp(tok, "##s20", 5) == 0) return TYPE_S20;
  if (strncmp(tok, "##f40", 5) == 0) return TYPE_F40;
  if (tok[0] == '$' && tok[1] == 'i' && !isTemporary(tok)) return TYPE_S20;
  if (tok[0] == '$' && tok[1] == 'f') return TYPE_F40;
  int i = findOrAddName_ph0(tok, &names);
  return i < 0 ? TYPE_NONE : names.types[i];
}

const char* typeWord(int type) { return type == TYPE_S20 ? "an int" : type == TYPE_F40 ? "a double" : "no type"; }

// The words for an IL operand: a name, a constant with its value, or a computed value.
const char* describe(const char* tok, char* buf) {
  Show s;
  if (strncmp(tok, "##s20#", 6) == 0) {
    unsigned v = static_cast<unsigned>(strtoul(tok + 6, nullptr, 16));
    snprintf(buf, kBuf, "the int `%d`", static_cast<int>(v));
  } else if (strncmp(tok, "##f40#", 6) == 0 && tokenLength(tok) >= 22) {
    char hi[9] = {0}, lo[9] = {0};
    memcpy(hi, tok + 6, 8);
    memcpy(lo, tok + 14, 8);
    uint64_t bits = (static_cast<uint64_t>(strtoul(hi, nullptr, 16)) << 32) | strtoul(lo, nullptr, 16);
    double d;
    memcpy(&d, &bits, sizeof d);
    char number[48];
    // The shortest text that reads back as the same double, with a "." as a double needs:
    // plain decimals where they are short, else the exponent form.
    bool plain = (d > -1e15 && d < 1e15) && (d == 0 || d >= 1e-4 || d <= -1e-4);
    for (int digits = 1; digits <= 17; digits++) {
      snprintf(number, sizeof number, plain ? "%.*f" : "%.*g", digits, d);
      if (strtod(number, nullptr) == d) break;
    }
    if (!strpbrk(number, ".eEni")) strcat(number, ".0");
    snprintf(buf, kBuf, "the double `%s`", number);
  } else if (isTemporary(tok) || tokenEquals(tok, "$nul")) {
    snprintf(buf, kBuf, "%s value", typeWord(typeOf(tok)));
  } else {
    snprintf(buf, kBuf, "`%s` (%s)", showTok(tok, s), typeWord(typeOf(tok)));
  }
  return buf;
}

// Whether the expanded token is the IL operand: the same name, or a literal of the same value.
bool matches(const DiagToken& t, const char* tok) {
  if (isNamed(tok) || isRegister(tok)) return tokenLength(tok) == t.len && memcmp(t.p, tok, t.len) == 0;
  if (tok[0] == '#' && t.p[0] >= '0' && t.p[0] <= '9') {
    char buf[kConstTextSize];
    const char* c = normalizeConstant(t.p, buf);
    return c != t.p && tokenEquals(c, tok);
  }
  return false;
}

// The expanded token that stands for an IL line: an occurrence of one of the operator words
// with the most of the line's operands close to it; without operator words, the first
// occurrence of an operand. -1 when nothing fits.
int locateOp(const char* const* ops, const char* const* operands, int n, int ordinal = 0) {
  DiagTokens e = expandedTokens();
  int best = -1, bestScore = -1, ties = 0;
  for (int i = 0; i < e.count; i++) {
    bool isOp = false;
    for (const char* const* o = ops; o && *o; o++)
      if (diagTokIs(e.at[i], *o)) isOp = true;
    if (!isOp) continue;
    int score = 0;
    for (int k = 0; k < n; k++) {
      for (int j = i - 6; j <= i + 6; j++) {
        if (j < 0 || j >= e.count || j == i || !matches(e.at[j], operands[k])) continue;
        score += (j == i - 1 || j == i + 1) ? 3 : 1;
        break;
      }
    }
    // Of equal places, the ordinal-th (the last one when there are fewer).
    if (score > bestScore) {
      bestScore = score;
      best = i;
      ties = 1;
    } else if (score == bestScore && ties <= ordinal) {
      best = i;
      ties++;
    }
  }
  if (best >= 0) return best;
  for (int k = 0; k < n; k++)
    for (int i = 0; i < e.count; i++)
      if (matches(e.at[i], operands[k])) return i;
  return -1;
}

// Type given to the destination by the IL assignment line, or -1 when the line assigns no name.
int assignedType(const char* const* tok, int n) {
  if (n < 4) return -1;
  if (tokenEquals(tok[0], "=2")) {
    if (tokenEquals(tok[1], "double")) return TYPE_F40;
    if (!isAssignOp({tok[1], tokenLength(tok[1]), 0}) && !tokenEquals(tok[1], "+") && !tokenEquals(tok[1], "-")) {
      return isIntOnlyOp(tok[1]) ? TYPE_S20 : -1;
    }
    return isIntOnlyOp(tok[1]) ? TYPE_S20 : typeOf(tok[3]);
  }
  if (tokenEquals(tok[0], "=3") && n >= 5) {
    if (isIntOnlyOp(tok[1]) || isCompareOp(tok[1])) return TYPE_S20;
    int a = typeOf(tok[3]), b = typeOf(tok[4]);
    return a == b ? a : TYPE_NONE;
  }
  return -1;
}

// The expanded index of the k-th assignment to name (k from 0), in the order of the source.
int nthAssignment(const char* name, int k) {
  DiagTokens e = expandedTokens();
  for (int i = 0; i + 1 < e.count; i++) {
    if (matches(e.at[i], name) && isAssignOp(e.at[i + 1]) && k-- == 0) return i;
  }
  return -1;
}

// Where the name first gets the type (an assignment of that type), as an expanded index.
int whereAssigned(const char* name, int type) {
  const char* tok[kMaxTokens];
  int k = 0;
  for (const char* p = ilText; *p;) {
    const char* end;
    int n = splitLine(p, tok, &end);
    if (n >= 3 && (tokenEquals(tok[0], "=2") || tokenEquals(tok[0], "=3")) && tokenEquals(tok[2], name)) {
      if (assignedType(tok, n) == type) return nthAssignment(name, k);
      k++;
    }
    p = *end ? end + 1 : end;
  }
  return -1;
}

// A name with no type: assigned both kinds, or never.
void reportNoType(const char* name) {
  Show s;
  int asInt = whereAssigned(name, TYPE_S20);
  int asDouble = whereAssigned(name, TYPE_F40);
  showTok(name, s);
  if (asInt >= 0 && asDouble >= 0) {
    int later = asInt > asDouble ? asInt : asDouble;
    int earlier = asInt > asDouble ? asDouble : asInt;
    int laterType = asInt > asDouble ? TYPE_S20 : TYPE_F40;
    diagReport("error", expOffset(later), "`%s` is assigned %s here and %s on line %d: a variable has one type", s, typeWord(laterType),
               typeWord(laterType == TYPE_S20 ? TYPE_F40 : TYPE_S20), lineOf(expOffset(earlier)));
    diagReport("note", expOffset(earlier), "`%s` is assigned %s here", s, typeWord(laterType == TYPE_S20 ? TYPE_F40 : TYPE_S20));
    return;
  }
  int any = nthAssignment(name, 0);
  if (any >= 0) {
    diagReport("error", expOffset(any), "`%s` gets no type: it is assigned only values that have none", s);
    return;
  }
  const char* operand[1] = {name};
  int use = locateOp(nullptr, operand, 1);
  diagReport("error", expOffset(use), "`%s` is never assigned a value, so it has no type", s);
}

// The built-in called by the first call line at or after p.
const BuiltinEntry* calledBuiltin(const char* p) {
  const char* call = strstr(p, "asm \"n1call_ext c0x");
  if (!call) return nullptr;
  unsigned long address = strtoul(call + 19, nullptr, 16);
  for (const BuiltinEntry* b = builtinTable; b->name; b++)
    if (reinterpret_cast<unsigned long>(b->entry) == address) return b;
  return nullptr;
}

// The call of the built-in whose arguments hold the operand, as an expanded index.
int locateCall(const char* name, const char* operand) {
  DiagTokens e = expandedTokens();
  int first = -1;
  for (int i = 0; i + 1 < e.count; i++) {
    if (!diagTokIs(e.at[i], name) || !diagTokIs(e.at[i + 1], "(")) continue;
    if (first < 0) first = i;
    int close = diagClosing(e, i + 1, "(", ")");
    for (int j = i + 2; j < close; j++)
      if (matches(e.at[j], operand)) return i;
  }
  return first;
}

// The condition of an if or while loop that holds the names of the IL value at tok (a name,
// or a temporary with the names of the line that computed it, looked for before line), as the
// expanded index of its first token.
int locateCondition(const char* line, const char* tok) {
  const char* want[kMaxTokens];
  int m = 0;
  if (isNamed(tok)) want[m++] = tok;
  if (isTemporary(tok)) {
    for (const char* p = line; p > ilText;) {
      const char* q = p - 1;
      while (q > ilText && q[-1] != '\n') q--;
      const char* t[kMaxTokens];
      int n = splitLine(q, t);
      if (n >= 4 && t[0][0] == '=' && tokenEquals(t[2], tok)) {
        for (int i = 3; i < n && m < kMaxTokens; i++)
          if (isNamed(t[i])) want[m++] = t[i];
        break;
      }
      p = q;
    }
  }
  DiagTokens e = expandedTokens();
  int best = -1, bestScore = -1;
  for (int i = 0; i + 1 < e.count; i++) {
    if (!diagTokIs(e.at[i], "if") && !diagTokIs(e.at[i], "while")) continue;
    int open = diagTokIs(e.at[i + 1], "!") ? i + 2 : i + 1;
    int close = diagClosing(e, open, "(", ")");
    int score = 0;
    for (int j = open + 1; j < close; j++)
      for (int k = 0; k < m; k++) score += matches(e.at[j], want[k]);
    if (score > bestScore) {
      bestScore = score;
      best = open + 1 < e.count ? open + 1 : i;
    }
  }
  return best;
}

void reportTypeLine(const char* line) {
  Show s1, s2, s3;
  const char* tok[kMaxTokens];
  const char* end;
  int n = splitLine(line, tok, &end);
  if (n <= 0) n = 0;
  if (!typesReady()) {
    diagReport("error", 0, "type error in the operation `%.40s`", n > 0 ? tok[0] : "");
    return;
  }
  // Find this line in the IL of the run again, for what follows it (the call of a built-in).
  const char* here = ilText;
  size_t lineLen = static_cast<size_t>(end - line);
  for (const char* p = ilText; p && *p; p = strchr(p, '\n') ? strchr(p, '\n') + 1 : nullptr) {
    if (strncmp(p, line, lineLen) == 0 && (p[lineLen] == '\n' || p[lineLen] == 0)) {
      here = p;
      break;
    }
  }
  // First a source without a type: everything else follows from it.
  bool jump = n > 0 && tokenEquals(tok[0], "ifgoto");
  int firstSource = jump ? 1 : n > 0 && tokenEquals(tok[0], "=1") ? 2 : 3;
  for (int i = firstSource; i < (jump ? 3 : n); i++) {
    if (isNamed(tok[i]) && typeOf(tok[i]) == TYPE_NONE) {
      reportNoType(tok[i]);
      return;
    }
  }
  const char* operands[4];
  int m = 0;
  for (int i = 2; i < n && m < 4; i++)
    if (isNamed(tok[i]) || isRegister(tok[i]) || tok[i][0] == '#') operands[m++] = tok[i];
  char op[8] = "";
  if (n >= 2) copyToken(tok[1], op, sizeof op);
  const char* ops[3] = {op, nullptr, nullptr};

  for (int i = 2; i < n; i++) {
    if (typeOf(tok[i]) != kTypeNoValue) continue;
    // "$nul": a built-in without a value used as one.
    DiagTokens e = expandedTokens();
    for (int k = 1; k + 1 < e.count; k++) {
      const BuiltinEntry* b = findBuiltin(e.at[k].p, e.at[k].len);
      if (b && b->resultKind[0] == 'n' && diagTokIs(e.at[k + 1], "(") && (isOperator(e.at[k - 1]) || diagTokIs(e.at[k - 1], "("))) {
        diagReport("error", expOffset(k), "`%s` gives no value: it cannot be used in an expression", b->name);
        return;
      }
    }
    diagReport("error", expOffset(locateOp(ops, operands, m)), "a built-in that gives no value is used in an expression");
    return;
  }

  if (n >= 4 && tokenEquals(tok[0], "=2") && tok[2][0] == '$' && (tok[2][1] == 'i' || tok[2][1] == 'f') && !isRegister(tok[2])) {
    // An argument of a built-in: "$if0" is the first, an int.
    const BuiltinEntry* b = calledBuiltin(here);
    int arg = static_cast<int>(strtol(tok[2] + 2, nullptr, 16)) - kArgSlotBase + 1;
    int want = tok[2][1] == 'i' ? TYPE_S20 : TYPE_F40;
    const char* name = b ? b->name : "the built-in";
    int at = locateCall(name, tok[3]);
    if (at < 0) at = locateOp(nullptr, &tok[3], 1);
    diagReport("error", expOffset(at), "argument %d of `%s` must be %s, but %s is given", arg, name, typeWord(want), describe(tok[3], s1));
    if (isNamed(tok[3])) {
      int from = whereAssigned(tok[3], typeOf(tok[3]));
      if (from >= 0) diagReport("note", expOffset(from), "`%s` becomes %s here", showTok(tok[3], s2), typeWord(typeOf(tok[3])));
    }
    return;
  }
  if (n >= 3 && tokenEquals(tok[0], "=1")) {
    diagReport("error", expOffset(locateOp(ops, operands, m)), "`%s` works on int variables only, and %s is given", op, describe(tok[2], s1));
    return;
  }
  if (n >= 4 && tokenEquals(tok[0], "=2") && !isAssignOp({tok[1], tokenLength(tok[1]), 0})) {
    int at = locateOp(ops, operands, m);
    if (tokenEquals(tok[1], "double"))
      diagReport("error", expOffset(at), "`double` converts an int, but %s is a double already", describe(tok[3], s1));
    else if (tokenEquals(tok[1], "."))
      diagReport("error", expOffset(at), "`.` is no operator: a double literal starts with a digit, as in `0.5`");
    else if (tokenEquals(tok[1], "+"))
      diagReport("error", expOffset(at), "unary `+` is taken only before a constant, not before %s", describe(tok[3], s1));
    else if (tokenEquals(tok[1], "-"))
      diagReport("error", expOffset(at), "unary `-` works on ints and double constants only, not on %s: write `0.0 - x`", describe(tok[3], s1));
    else
      diagReport("error", expOffset(at), "`%s` works on ints only, and %s is given", op, describe(tok[3], s1));
    return;
  }
  // A destination without a type, when the sources agree: its assignments disagree.
  bool sourcesAgree = !(n >= 5 && tokenEquals(tok[0], "=3") && typeOf(tok[3]) != typeOf(tok[4]));
  if (n >= 3 && !jump && isNamed(tok[2]) && typeOf(tok[2]) == TYPE_NONE && sourcesAgree) {
    reportNoType(tok[2]);
    return;
  }
  if (n >= 4 && tokenEquals(tok[0], "=2")) {
    int at = locateOp(ops, operands, m);
    if (isIntOnlyOp(tok[1]))
      diagReport("error", expOffset(at), "`%s` works on ints only: %s and %s", op, describe(tok[2], s1), describe(tok[3], s2));
    else
      diagReport("error", expOffset(at), "%s cannot take %s: there is no automatic conversion", describe(tok[2], s1), describe(tok[3], s2));
    return;
  }
  if (n >= 5 && tokenEquals(tok[0], "=3")) {
    int a = typeOf(tok[3]), b = typeOf(tok[4]);
    int at = locateOp(ops, operands, m);
    if (a != b) {
      const char* intSide = a == TYPE_S20 ? tok[3] : tok[4];
      const char* fix = isNamed(intSide) ? showTok(intSide, s3) : "...";
      diagReport("error", expOffset(at), "int and double mixed in `%s`: %s and %s; convert the int with `double %s`", op, describe(tok[3], s1),
                 describe(tok[4], s2), fix);
    } else if (isIntOnlyOp(tok[1])) {
      diagReport("error", expOffset(at), "`%s` works on ints only, and its operands are doubles", op);
    } else {
      diagReport("error", expOffset(at), "%s cannot take the result of `%s`, %s", describe(tok[2], s1), op, typeWord(a));
    }
    return;
  }
  if (n >= 5 && tokenEquals(tok[0], "ifgoto")) {
    int a = typeOf(tok[1]), b = typeOf(tok[2]);
    int cc = tok[3][0] - '0';
    static const char* const kCmp[] = {"==", "!=", "<", ">=", "<=", ">"};
    const char* cmpOps[3] = {cc >= 0 && cc < 6 ? kCmp[cc] : nullptr, cc >= 0 && cc < 6 ? kCmp[cc ^ 1] : nullptr, nullptr};
    const char* condOperands[2] = {tok[1], tok[2]};
    int at = cc >= 6 ? locateCondition(here, tok[1]) : locateOp(cmpOps, condOperands, 2);
    if (cc >= 6)
      diagReport("error", expOffset(at), "a double is no condition: compare it, as in `( d != 0.0 )`");
    else if (a != b)
      diagReport("error", expOffset(at), "int and double compared: %s and %s; convert the int with `double`", describe(tok[1], s1), describe(tok[2], s2));
    else
      diagReport("error", expOffset(at), "this condition cannot be compiled for %s", typeWord(a));
    return;
  }
  diagReport("error", expOffset(locateOp(ops, operands, m)), "type error in `%.40s`", n > 0 ? showTok(tok[0], s1) : "");
}

// ---- labels ----

// Label definitions and uses of the source: the first goto to a name never defined (twice:
// false), or the second definition of a name defined twice (twice: true).
bool reportLabels(bool twice) {
  DiagTokens e = expandedTokens();
  Show s;
  for (int i = 0; i + 1 < e.count; i++) {
    if (twice) {
      if (!diagTokIs(e.at[i + 1], "::")) continue;
      for (int j = 0; j + 1 < i; j++) {
        if (diagSame(e.at[j], e.at[i]) && diagTokIs(e.at[j + 1], "::")) {
          diagReport("error", expOffset(i), "label `%s` is defined twice", show(e.at[i], s));
          diagReport("note", expOffset(j), "label `%s` is first defined here", s);
          return true;
        }
      }
      continue;
    }
    if (!diagTokIs(e.at[i], "goto")) continue;
    const DiagToken& target = e.at[i + 1];
    bool defined = false;
    for (int j = 0; j + 1 < e.count && !defined; j++) defined = diagSame(e.at[j], target) && diagTokIs(e.at[j + 1], "::");
    if (!defined) {
      diagReport("error", expOffset(i + 1), "label `%s` is never defined", show(target, s));
      return true;
    }
  }
  return false;
}

// The first place where the labels of the source (3 a while loop, 2 a do loop, 1 an if block
// or a label of its own) pass the count the code generator has room for.
void reportLabelCount() {
  DiagTokens e = expandedTokens();
  int used = 0;
  for (int i = 0; i < e.count; i++) {
    const DiagToken& t = e.at[i];
    if (diagTokIs(t, "while") && isLoopStart(e, i)) used += 3;
    else if (diagTokIs(t, "do")) used += 2;
    else if (diagTokIs(t, "if")) {
      int close = diagClosing(e, diagFind(e, i, "("), "(", ")");
      if (close >= 0 && close + 1 < e.count && diagTokIs(e.at[close + 1], "{")) used++;
    } else if (i + 1 < e.count && diagTokIs(e.at[i + 1], "::")) used++;
    if (used > kLabelCount) {
      diagReport("error", expOffset(i), "too many labels: the program may use %d (a while loop takes 3, a do loop 2, an if block 1, a label 1)",
                 kLabelCount);
      return;
    }
  }
  diagReport("error", 0, "too many labels: the program may use %d", kLabelCount);
}

// ---- the back end ----

// The asm statement of the source that the line at p (an op line or an x86 line) most likely
// comes from: the one sharing the most tokens with it. -1 when the source has none.
int locateAsm(const char* p) {
  DiagTokens e = expandedTokens();
  const char* tok[kMaxTokens];
  int n = splitLine(p, tok);
  if (n < 0) n = kMaxTokens;
  int best = -1, bestScore = -1;
  for (int i = 0; i + 1 < e.count; i++) {
    if (!diagTokIs(e.at[i], "asm") || e.at[i + 1].p[0] != '"') continue;
    int score = 0;
    for (int j = i + 1; j < e.count && j < i + 1 + kMaxTokens + 2; j++) {
      DiagToken t = e.at[j];
      bool last = t.p[t.len - 1] == '"' && (j > i + 1 || t.len > 1);
      if (t.p[0] == '"') t.p++, t.len--;
      if (t.len > 0 && t.p[t.len - 1] == '"') t.len--;
      for (int k = 0; k < n; k++) {
        int l = tokenLength(tok[k]);
        const char* q = tok[k];
        if (k > 0 && (q[0] == 'c') && l > 1 && q[1] == '#') q++, l--;  // the x86 line's "c##..."
        if (t.len == l && memcmp(t.p, q, l) == 0) score += 1;
      }
      if (last) break;
    }
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

bool inRange(const char* p, const char* start, const char* end) { return p && start && p >= start && p < end; }

void reportBack(int code, bool fatal) {
  DiagProgram& d = diagProgram;
  BackEndState* be = d.be;
  Show s1, s2;
  const char* line = be && be->errorPos ? be->errorPos : "";
  bool asmText = be && (inRange(line, be->asmBuf, be->asmEnd) || inRange(line, be->optBuf, be->optEnd));
  char shown[80];
  int len = 0;
  while (line[len] && line[len] != '\n' && len < 70) len++;
  diagShow(line, len, shown, sizeof shown);
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  if (n < 0) n = kMaxTokens;

  if (code == kErrUndefined && reportLabels(false)) return;
  if (code == kErrTwice && reportLabels(true)) return;
  if (code == kErrRange) {
    for (int i = 0; i < n; i++) {
      const char* t = tok[i];
      if (t[0] == 'g' && t[1] >= '0' && t[1] <= '9') {
        int cell = atoi(t + 1);
        if (cell < kDataAreaSize / 16) continue;
        const char* name = typesReady() && cell - kNamedSlotBase < names.count ? names.names[cell - kNamedSlotBase] : nullptr;
        const char* operand[1] = {name};
        int at = name && isNamed(name) ? locateOp(nullptr, operand, 1) : -1;
        diagReport("error", expOffset(at),
                   "too many variables: %s%s%s needs cell %d, and the data area has %d cells; variables and intermediate results "
                   "are numbered from %d in order of first appearance",
                   name ? "`" : "", name ? showTok(name, s1) : "a name", name ? "`" : "", cell, kDataAreaSize / 16, kNamedSlotBase);
        return;
      }
      if (t[0] == 'L' && t[1] >= '0' && t[1] <= '9' && atoi(t + 1) >= kLabelCount) {
        reportLabelCount();
        return;
      }
    }
  }
  if (code == kErrForm && n >= 4 && !asmText && strncmp(tok[0], "s3div", 5) + strncmp(tok[0], "s3mod", 5) != 0 &&
      tokenEquals(tok[3], "i005")) {
    const char* ops[] = {"/", "%", "/=", "%=", nullptr};
    const char* operand[1] = {"$i05"};
    diagReport("error", expOffset(locateOp(ops, operand, 1)), "a division by `$i05` is refused: every division overwrites `$i05` (EDX)");
    return;
  }
  for (int i = 1; i < n; i++) {
    const char* t = tok[i];
    if ((t[0] == 'i' || t[0] == 'f') && t[1] == '0' && t[2] == '0' && t[3] >= '6' && t[3] <= '9') {
      char reg[8] = {'$', t[0], '0', t[3], 0};
      const char* operand[1] = {reg};
      diagReport("error", expOffset(locateOp(nullptr, operand, 1)), "`%s` is not a register variable: there are `$%c00` to `$%c05`", reg, t[0],
                 t[0]);
      return;
    }
  }
  int at = locateAsm(line);
  int offset = at >= 0 ? expOffset(at) : 0;
  const char* where = asmText ? "the assembler" : "the code generator";
  if (fatal && asmText) {
    diagReport("error", offset, "the assembler does not know a register of `%s` (registers are written `$EAX`, `$EBX`, ...)", shown);
  } else if (fatal) {
    diagReport("error", offset, "a double operation of `%s` got an operand that is not a double", shown);
  } else if (code == kErrUnknown) {
    diagReport("error", offset, "%s does not know the operation `%s`", where, n > 0 ? showTok(tok[0], s1) : "");
  } else if (code == kErrOperand) {
    diagReport("error", offset, "the operands of `%s` are malformed: a wrong count, or a constant, label, condition or register it cannot read",
               shown);
  } else if (code == kErrTokens) {
    diagReport("error", offset, "`%s...` has more than %d tokens on one line", shown, kMaxTokens);
  } else if (code == kErrMargin) {
    diagReport("error", offset, "the program does not fit: its code and constants, or a text of the compiler, would pass %d bytes",
               kTextBufferSize);
  } else if (code == kErrUndefined) {
    diagReport("error", offset, "`%s` jumps to a label that is never defined", shown);
  } else if (code == kErrTwice) {
    diagReport("error", offset, "`%s` defines a label that is defined twice", shown);
  } else if (code == kErrRange) {
    diagReport("error", offset, "`%s` names a cell or label out of range", shown);
  } else if (n >= 2 && tok[1][0] == 'c' && (asmText || tok[0][0] == 's')) {
    diagReport("error", offset, "%s cannot compile `%s`: a constant (`%s`) cannot be its destination", where, shown, showTok(tok[1], s2));
  } else {
    diagReport("error", offset, "%s cannot compile `%s`: it does not take this form of operand", where, shown);
  }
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

// The statements that can raise the signal: the int divisions and remainders for an
// arithmetic fault, the asm statements for the others. The code's fault address is not mapped
// back, so a program with several such statements gets all of them, the first as the error.
}  // namespace

// What the signal of a run fault means, in the words of the message.
static const char* faultWords(int sig) {
  switch (sig) {
    case SIGFPE: return "an int division or remainder by zero, or -2147483648 divided by -1";
    case SIGSEGV: return "a bad memory access";
    case SIGBUS: return "a bus error";
    case SIGILL: return "an illegal instruction";
  }
  return "a fault of the compiled code";
}

bool diagReportFaultLine(const char* line, int ordinal, int sig) {
  const char* what = faultWords(sig);
  if (!typesReady()) return false;
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  if (n <= 0) return false;
  int at = -1;
  if (tokenEquals(tok[0], "asm")) {
    const BuiltinEntry* b = calledBuiltin(line);
    if (b) {
      // The ordinal-th call of the built-in in the source.
      DiagTokens e = expandedTokens();
      int k = 0;
      for (int i = 0; i + 1 < e.count && at < 0; i++)
        if (diagTokIs(e.at[i], b->name) && diagTokIs(e.at[i + 1], "(") && k++ == ordinal) at = i;
      if (at < 0) at = diagFind(e, 0, b->name);
    } else {
      at = locateAsm(line + 5);
    }
  } else {
    const char* operands[4];
    int m = 0;
    bool jump = tokenEquals(tok[0], "ifgoto");
    for (int i = jump ? 1 : 2; i < n && m < 4; i++)
      if (isNamed(tok[i]) || isRegister(tok[i]) || tok[i][0] == '#') operands[m++] = tok[i];
    char op[8] = "";
    if (!jump && n >= 2) copyToken(tok[1], op, sizeof op);
    const char* ops[2] = {op, nullptr};
    at = locateOp(op[0] ? ops : nullptr, operands, m, ordinal);
  }
  if (at < 0) return false;
  diagReport("error", expOffset(at), "the run stopped here: %s", what);
  return true;
}

void diagReportFaultSites(int sig) {
  DiagTokens e = expandedTokens();
  bool arithmetic = sig == SIGFPE;
  bool typed = arithmetic && typesReady();
  int sites[8];
  int n = 0, total = 0;
  for (int i = 1; i + 1 < e.count; i++) {
    const DiagToken& t = e.at[i];
    bool site = false;
    if (arithmetic && (diagTokIs(t, "/") || diagTokIs(t, "%") || diagTokIs(t, "/=") || diagTokIs(t, "%="))) {
      site = true;
      for (int j : {i - 1, i + 1}) {
        const DiagToken& o = e.at[j];
        if (o.p[0] >= '0' && o.p[0] <= '9' && memchr(o.p, '.', o.len)) site = false;
        if (o.len == 4 && o.p[0] == '$' && o.p[1] == 'f') site = false;
        if (typed && o.p[0] != '(' && o.p[0] != ')' && o.p[0] != '$') {
          int k = -1;
          for (int m = 0; m < names.count && k < 0; m++)
            if (tokenLength(names.names[m]) == o.len && memcmp(names.names[m], o.p, o.len) == 0) k = m;
          if (k >= 0 && names.types[k] == TYPE_F40) site = false;
        }
      }
    }
    if (diagTokIs(t, "asm") || (i == 1 && diagTokIs(e.at[0], "asm"))) site = true;
    if (!site) continue;
    if (n < 8) sites[n++] = diagTokIs(e.at[0], "asm") && i == 1 ? 0 : i;
    total++;
  }
  const char* what = faultWords(sig);
  if (n == 0) {
    diagReport("error", 0, "the run stopped with %s", what);
  } else if (total == 1) {
    diagReport("error", expOffset(sites[0]), "the run stopped here: %s", what);
  } else {
    diagReport("error", expOffset(sites[0]), "the run stopped with %s, in one of the %d places that can cause it; this is the first",
               what, total);
    for (int k = 1; k < n; k++) diagReport("note", expOffset(sites[k]), "or here");
  }
}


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
  namesReady = false;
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
      diagReport("error", off, "the expansion of `%s` never ends: a macro uses itself, directly or through another macro", show(src.at[i], s));
      for (int j = 0; j + 1 < src.count; j++) {
        if (diagSame(src.at[j], src.at[i]) && diagTokIs(src.at[j + 1], ":==")) {
          diagReport("note", src.at[j].src, "`%s` is defined here", s);
          break;
        }
      }
    } else {
      diagReport("error", off, "expanding macros makes the program text larger than the compiler's work buffer of %d bytes",
                 kTextBufferSize * kWorkFactor);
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
                 kTextBufferSize * kWorkFactor);
    return;
  }
  if (pass == kPassStatement) {
    int k = diagFindExcerpt(e, at);
    if (r->code == kErrOperand)
      diagReport("error", expOffset(k), "`asm` must be followed by its op line in double quotes: `asm \"n1align 16\"`");
    else
      diagReport("error", expOffset(k), "the statements make the IL text larger than the compiler's work buffer of %d bytes",
                 kTextBufferSize * kWorkFactor);
    return;
  }
  if (pass == kPassTyping && r->code == kErrRange && isILLine(at)) {
    const char* tok[kMaxTokens];
    int n = splitLine(at, tok);
    for (int i = 1; i < n; i++) {
      if (isTemporary(tok[i]) && (strtoul(tok[i] + 1, nullptr, 16) & kTempSlotMask) >= kTempSlotLimit) {
        const char* ops[2] = {nullptr, nullptr};
        char op[8];
        copyToken(n > 1 ? tok[1] : "", op, sizeof op);
        ops[0] = op;
        const char* operands[4];
        int m = 0;
        for (int j = 2; j < n && m < 4; j++)
          if (isNamed(tok[j])) operands[m++] = tok[j];
        diagReport("error", expOffset(statementStart(e, locateOp(ops, operands, m))),
                   "this statement needs more than %d intermediate results: split it into shorter ones", kTempSlotLimit);
        return;
      }
    }
    diagReport("error", 0, "too many names and labels for the typing tables: at most %d of each", kNameCapacity - 1);
    return;
  }
  if (pass == kPassTyping && r->code == kErrOperand) {
    const char* tok[kMaxTokens];
    int n = splitLine(at, tok);
    for (int i = 1; i < n; i++) {
      if (tok[i][0] == '$' && (tok[i][1] == 'i' || tok[i][1] == 'f') && !isTemporary(tok[i])) {
        const char* operand[1] = {tok[i]};
        int k = locateOp(nullptr, operand, 1);
        diagReport("error", expOffset(k), "`%s` is not a register variable: there are `$i00` to `$i05` and `$f00` to `$f05`", showTok(tok[i], s));
        return;
      }
    }
  }
  diagReport("error", 0, "the program is too large for the compiler's work buffers (%d bytes each)", kTextBufferSize * kWorkFactor);
}

void diagBackFailure(int code) {
  diagWarnings();
  reportBack(code, false);
}

void diagFatal() {
  DiagProgram& d = diagProgram;
  if (!d.source) return;
  if (fatalSeen) return;
  fatalSeen = true;
  // The back end sets errorPos at every line; until it runs, errorPos is null.
  if (d.be && d.be->errorPos) {
    diagWarnings();
    reportBack(kErrForm, true);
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
    reportTypeLine(at);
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
  reportStatement(e, k);
}
