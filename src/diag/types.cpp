// Type errors: from the IL line that no typing row fits back to the statement, with the types
// that inference gives (run again over the IL of the passes run again) and the assignments
// that gave each name its type.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/map.h"
#include "front/il.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"

namespace {

constexpr int kTypeNoValue = 3;  // "$nul": the value of a built-in that has none
int lineOf(int offset) {
  int line = 1;
  for (int i = 0; i < offset && i < diagProgram.length; i++)
    if (diagProgram.source[i] == '\n') line++;
  return line;
}

bool isOperator(const DiagToken& t) { return t.len > 0 && strchr("!%&-=^~|+*:.<>/", t.p[0]); }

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


// Taken from the heap at the first use, as the typing pass takes its own: 1 MiB in the
// executable's image would cost every run, and a process under a small address-space limit
// could not even start.
NameTable* names = nullptr;
bool namesReady = false;
const char* ilText = nullptr;

bool typesReady() {
  if (namesReady) return true;
  if (!names) names = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
  if (!names) return false;
  const DiagRun* r = runPasses(kPassStatement);
  if (r->failedPass <= kPassStatement) return false;
  ilText = r->text[kPassStatement];
  const char* failLine = nullptr;
  if (inferTypes_ph0(ilText, names, &failLine) < 0) return false;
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
  if (strncmp(tok, "##s20", 5) == 0) return kTypeS20;
  if (strncmp(tok, "##f40", 5) == 0) return kTypeF40;
  if (tok[0] == '$' && tok[1] == 'i' && !isTemporary(tok)) return kTypeS20;
  if (tok[0] == '$' && tok[1] == 'f') return kTypeF40;
  int i = findOrAddName_ph0(tok, names);
  return i < 0 ? kTypeNone : names->types[i];
}

const char* typeWord(int type) { return type == kTypeS20 ? "an int" : type == kTypeF40 ? "a double" : "no type"; }

// The words for an IL operand: a name, a constant with its value, or a computed value.
const char* describe(const char* tok, char* buf) {
  Show s;
  if (strncmp(tok, "##s20#", 6) == 0) {
    unsigned v = static_cast<unsigned>(strtoul(tok + 6, nullptr, 16));
    snprintf(buf, kShowSize, "the int `%d`", static_cast<int>(v));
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
    snprintf(buf, kShowSize, "the double `%s`", number);
  } else if (isTemporary(tok) || tokenEquals(tok, "$nul")) {
    snprintf(buf, kShowSize, "%s value", typeWord(typeOf(tok)));
  } else {
    snprintf(buf, kShowSize, "`%s` (%s)", showTok(tok, s), typeWord(typeOf(tok)));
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
    if (tokenEquals(tok[1], "double")) return kTypeF40;
    if (!isAssignOp({tok[1], tokenLength(tok[1]), 0}) && !tokenEquals(tok[1], "+") && !tokenEquals(tok[1], "-")) {
      return isIntOnlyOp(tok[1]) ? kTypeS20 : -1;
    }
    return isIntOnlyOp(tok[1]) ? kTypeS20 : typeOf(tok[3]);
  }
  if (tokenEquals(tok[0], "=3") && n >= 5) {
    if (isIntOnlyOp(tok[1]) || isCompareOp(tok[1])) return kTypeS20;
    int a = typeOf(tok[3]), b = typeOf(tok[4]);
    return a == b ? a : kTypeNone;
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
  // Punctuation or an operator read as an operand: the operator before it has none of its
  // own, or a ")" closes nothing.
  bool symbol = !isNamed(name) || strchr("{}()[],;!%&-=^~|+*:.<>/", name[0]);
  if (symbol) {
    DiagTokens e = expandedTokens();
    int depth = 0;
    for (int i = 0; i < e.count; i++) {
      const DiagToken& t = e.at[i];
      if (!matches(t, name)) {
        if (diagTokIs(t, "(")) depth++;
        if (diagTokIs(t, ")")) depth--;
        continue;
      }
      if (i > 0 && isOperator(e.at[i - 1]) && !diagTokIs(e.at[i - 1], "++") && !diagTokIs(e.at[i - 1], "--")) {
        char op[kShowSize];
        diagReport("error", diagExpOffset(i - 1), "the operator `%s` has no operand after it", diagShow(e.at[i - 1].p, e.at[i - 1].len, op, kShowSize));
        return;
      }
      if (diagTokIs(t, ")") && depth == 0) {
        diagReport("error", diagExpOffset(i), "this `)` closes no `(`");
        return;
      }
      if (diagTokIs(t, "(")) depth++;
      if (diagTokIs(t, ")")) depth--;
    }
  }
  // A statement keyword with no type stands as an operand: the expression before it goes on.
  static const char* const kStatementWords[] = {"goto", "while", "do", "if", "break", "asm", nullptr};
  for (const char* const* w = kStatementWords; *w; w++) {
    if (!tokenEquals(name, *w)) continue;
    DiagTokens e = expandedTokens();
    for (int i = 1; i < e.count; i++) {
      if (diagTokIs(e.at[i], *w) && (isOperator(e.at[i - 1]) || diagTokIs(e.at[i - 1], "("))) {
        diagReport("error", diagExpOffset(i), "`%s` stands where an operand is expected, so it is read as a variable: the expression before it "
                                          "is not finished",
                   *w);
        return;
      }
    }
    // A keyword that the loop and if passes wrote: an operator before a brace or ";" left the
    // expression open.
    for (int i = 0; i + 1 < e.count; i++) {
      const DiagToken& t = e.at[i];
      const DiagToken& after = e.at[i + 1];
      if (isOperator(t) && !diagTokIs(t, "++") && !diagTokIs(t, "--") && !diagTokIs(t, "::") &&
          (diagTokIs(after, "}") || diagTokIs(after, "{") || diagTokIs(after, ";"))) {
        char op[kShowSize];
        diagReport("error", diagExpOffset(i), "the operator `%s` has no operand after it", diagShow(t.p, t.len, op, kShowSize));
        return;
      }
    }
  }
  int asInt = whereAssigned(name, kTypeS20);
  int asDouble = whereAssigned(name, kTypeF40);
  showTok(name, s);
  if (asInt >= 0 && asDouble >= 0) {
    int later = asInt > asDouble ? asInt : asDouble;
    int earlier = asInt > asDouble ? asDouble : asInt;
    int laterType = asInt > asDouble ? kTypeS20 : kTypeF40;
    diagReport("error", diagExpOffset(later), "`%s` is assigned %s here and %s on line %d: a variable has one type", s, typeWord(laterType),
               typeWord(laterType == kTypeS20 ? kTypeF40 : kTypeS20), lineOf(diagExpOffset(earlier)));
    diagReport("note", diagExpOffset(earlier), "`%s` is assigned %s here", s, typeWord(laterType == kTypeS20 ? kTypeF40 : kTypeS20));
    return;
  }
  int any = nthAssignment(name, 0);
  if (any >= 0) {
    diagReport("error", diagExpOffset(any), "`%s` gets no type: it is assigned only values that have none", s);
    return;
  }
  const char* operand[1] = {name};
  int use = locateOp(nullptr, operand, 1);
  diagReport("error", diagExpOffset(use), "`%s` is never assigned a value, so it has no type", s);
}

// The built-in called by the first call line at or after p.
const BuiltinEntry* calledBuiltin(const char* p) {
  const char* call = strstr(p, "asm \"n1call_ext c0x");
  if (!call) return nullptr;
  unsigned long address = strtoul(call + 19, nullptr, 16);
  for (const BuiltinEntry* b = kBuiltinTable; b->name; b++)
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
    if (isNamed(tok[i]) && typeOf(tok[i]) == kTypeNone) {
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
        diagReport("error", diagExpOffset(k), "`%s` gives no value: it cannot be used in an expression", b->name);
        return;
      }
    }
    diagReport("error", diagExpOffset(locateOp(ops, operands, m)), "a built-in that gives no value is used in an expression");
    return;
  }

  if (n >= 4 && tokenEquals(tok[0], "=2") && tok[2][0] == '$' && (tok[2][1] == 'i' || tok[2][1] == 'f') && !isRegister(tok[2])) {
    // An argument of a built-in: "$if0" is the first, an int.
    const BuiltinEntry* b = calledBuiltin(here);
    int arg = static_cast<int>(strtol(tok[2] + 2, nullptr, 16)) - kArgSlotFirst + 1;
    int want = tok[2][1] == 'i' ? kTypeS20 : kTypeF40;
    const char* name = b ? b->name : "the built-in";
    int at = locateCall(name, tok[3]);
    if (at < 0) at = locateOp(nullptr, &tok[3], 1);
    diagReport("error", diagExpOffset(at), "argument %d of `%s` must be %s, but %s is given", arg, name, typeWord(want), describe(tok[3], s1));
    if (isNamed(tok[3])) {
      int from = whereAssigned(tok[3], typeOf(tok[3]));
      if (from >= 0) diagReport("note", diagExpOffset(from), "`%s` becomes %s here", showTok(tok[3], s2), typeWord(typeOf(tok[3])));
    }
    return;
  }
  if (n >= 3 && tokenEquals(tok[0], "=1")) {
    diagReport("error", diagExpOffset(locateOp(ops, operands, m)), "`%s` works on int variables only, and %s is given", op, describe(tok[2], s1));
    return;
  }
  if (n >= 4 && tokenEquals(tok[0], "=2") && !isAssignOp({tok[1], tokenLength(tok[1]), 0})) {
    int at = locateOp(ops, operands, m);
    if (tokenEquals(tok[1], "double"))
      diagReport("error", diagExpOffset(at), "`double` converts an int, but %s is a double already", describe(tok[3], s1));
    else if (tokenEquals(tok[1], "."))
      diagReport("error", diagExpOffset(at), "`.` is no operator: a double literal starts with a digit, as in `0.5`");
    else if (tokenEquals(tok[1], "+"))
      diagReport("error", diagExpOffset(at), "unary `+` is taken only before a constant, not before %s", describe(tok[3], s1));
    else if (tokenEquals(tok[1], "-"))
      diagReport("error", diagExpOffset(at), "unary `-` works on ints and double constants only, not on %s: write `0.0 - x`", describe(tok[3], s1));
    else if (findBuiltin(tok[1], tokenLength(tok[1])))
      diagReport("error", diagExpOffset(at), "`%s` takes a double, and %s is given: convert it with `double`", op, describe(tok[3], s1));
    else
      diagReport("error", diagExpOffset(at), "`%s` works on ints only, and %s is given", op, describe(tok[3], s1));
    return;
  }
  // A destination without a type, when the sources agree: its assignments disagree.
  bool sourcesAgree = !(n >= 5 && tokenEquals(tok[0], "=3") && typeOf(tok[3]) != typeOf(tok[4]));
  if (n >= 3 && !jump && isNamed(tok[2]) && typeOf(tok[2]) == kTypeNone && sourcesAgree) {
    reportNoType(tok[2]);
    return;
  }
  if (n >= 4 && tokenEquals(tok[0], "=2")) {
    int at = locateOp(ops, operands, m);
    if (isIntOnlyOp(tok[1]))
      diagReport("error", diagExpOffset(at), "`%s` works on ints only: %s and %s", op, describe(tok[2], s1), describe(tok[3], s2));
    else
      diagReport("error", diagExpOffset(at), "%s cannot take %s: there is no automatic conversion", describe(tok[2], s1), describe(tok[3], s2));
    return;
  }
  if (n >= 5 && tokenEquals(tok[0], "=3")) {
    int a = typeOf(tok[3]), b = typeOf(tok[4]);
    int at = locateOp(ops, operands, m);
    if (findBuiltin(tok[1], tokenLength(tok[1]))) {
      diagReport("error", diagExpOffset(at), "`%s` takes two doubles, and %s and %s are given", op, describe(tok[3], s1), describe(tok[4], s2));
    } else if (a != b) {
      const char* intSide = a == kTypeS20 ? tok[3] : tok[4];
      const char* fix = isNamed(intSide) ? showTok(intSide, s3) : "...";
      diagReport("error", diagExpOffset(at), "int and double mixed in `%s`: %s and %s; convert the int with `double %s`", op, describe(tok[3], s1),
                 describe(tok[4], s2), fix);
    } else if (isIntOnlyOp(tok[1])) {
      diagReport("error", diagExpOffset(at), "`%s` works on ints only, and its operands are doubles", op);
    } else {
      diagReport("error", diagExpOffset(at), "%s cannot take the result of `%s`, %s", describe(tok[2], s1), op, typeWord(a));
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
      diagReport("error", diagExpOffset(at), "a double is no condition: compare it, as in `( d != 0.0 )`");
    else if (a != b)
      diagReport("error", diagExpOffset(at), "int and double compared: %s and %s; convert the int with `double`", describe(tok[1], s1), describe(tok[2], s2));
    else
      diagReport("error", diagExpOffset(at), "this condition cannot be compiled for %s", typeWord(a));
    return;
  }
  diagReport("error", diagExpOffset(locateOp(ops, operands, m)), "type error in `%.40s`", n > 0 ? showTok(tok[0], s1) : "");
}

}  // namespace

void diagResetTypes() { namesReady = false; }
bool diagTypesReady() { return typesReady(); }
int diagNameCount() { return typesReady() ? names->count : 0; }
const char* diagName(int i) { return typesReady() && i >= 0 && i < names->count ? names->names[i] : nullptr; }
int diagNameType(int i) { return typesReady() && i >= 0 && i < names->count ? names->types[i] : kTypeNone; }
bool diagIsNamed(const char* tok) { return isNamed(tok); }
bool diagIsRegister(const char* tok) { return isRegister(tok); }
int diagLocateOp(const char* const* ops, const char* const* operands, int n, int ordinal) {
  return locateOp(ops, operands, n, ordinal);
}
const BuiltinEntry* diagCalledBuiltin(const char* p) { return calledBuiltin(p); }
void diagReportTypeLine(const char* line) { reportTypeLine(line); }
