// Type errors: from the IL line that no typing row fits back to the statement, with the types
// that inference gives (run again over the IL of the passes run again) and the assignments
// that gave each name its type.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/map.h"
#include "front/il.h"
#include "front/operators.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

namespace {

// ---- numbers in op-text operands ----

// A base-16 number at p, read leniently whatever the operand's form admits, so that a
// malformed operand still shows a value: blanks skipped, an optional sign, an optional "0x"
// before a digit, the digits. The magnitude saturates well past 32 bits, so an overlong one
// still shows as out of range.
struct HexNumber {
  uint64_t magnitude;
  bool negative;
};

HexNumber readHexNumber(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (numberBase(p) == 16 && hexDigitValue(p[2]) >= 0) p += 2;
  return {readDigits(p, {16, false, true, kNoDigitLimit}).value, negative};
}

// The unsigned value of the base-16 number at p: UINT32_MAX past 32 bits, a '-' negates.
uint32_t hexUnsigned(const char* p) {
  HexNumber n = readHexNumber(p);
  if (n.magnitude > UINT32_MAX) return UINT32_MAX;
  uint32_t v = static_cast<uint32_t>(n.magnitude);
  return n.negative ? 0u - v : v;
}

// The signed value of the base-16 number at p, held at INT32_MIN or INT32_MAX past them.
int32_t hexSigned(const char* p) {
  HexNumber n = readHexNumber(p);
  uint64_t limit = n.negative ? uint64_t{1} << 31 : INT32_MAX;
  if (n.magnitude > limit) return n.negative ? INT32_MIN : INT32_MAX;
  uint32_t v = static_cast<uint32_t>(n.magnitude);
  return static_cast<int32_t>(n.negative ? 0u - v : v);
}

// The condition code of an ifgoto line's token: its digit, or for another byte the distance
// from '0', which the jump message sorts the same way (below 0: no row; 6 and up: a truth value).
int conditionCode(const char* tok) {
  DigitRun run = readDigits(tok, {10, false, false, 1});
  return run.digits == 1 ? static_cast<int>(run.value) : tok[0] - '0';
}

constexpr int kTypeNoValue = 3;  // "$nul": the value of a built-in that has none

bool isAssignOp(const DiagToken& t) { return isAssignOperator(t.p, t.len); }

bool isIntOnlyOp(const char* op) { return isIntOnlyOperator(op, tokenLength(op)); }

bool isCompareOp(const char* op) { return isCompareOperator(op, tokenLength(op)); }

// Whether the types are known, inferred over the IL of the run again at the first call. The
// name table is taken from the heap at the first use, as the typing pass takes its own: 1 MiB
// in the executable's image would cost every run, and a process under a small address-space
// limit could not even start.
bool typesReady() {
  DiagProgram& d = diagProgram;
  if (d.namesReady) return true;
  if (!d.names) d.names = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
  if (!d.names) return false;
  const DiagRun* r = runPasses(kPassStatement);
  if (r->failedPass <= kPassStatement) return false;
  d.ilText = r->text[kPassStatement];
  const char* failLine = nullptr;
  resetArrays_ph0(d.ilText);
  if (inferWholeTypes_ph0(d.ilText, d.names, &failLine) < 0) return false;
  d.namesReady = true;
  return true;
}

bool isNamed(const char* tok) {
  unsigned char c = static_cast<unsigned char>(tok[0]);
  return c > 0x20 && tok[0] != '$' && !(tok[0] == '#' && tok[1] == '#');
}

bool isRegister(const char* tok) {
  return tok[0] == '$' && (tok[1] == 'i' || tok[1] == 'f') && tok[2] == '0' && tokenLength(tok) == 4;
}

// The type of an IL operand after inference, as the typing pass reads it; "$nul" (the value of
// a built-in that has none) is no type at all.
int typeOf(const char* tok) {
  if (tokenEquals(tok, "$nul")) return kTypeNoValue;
  return operandType_ph0(tok, diagProgram.names);
}

const char* typeWord(int type) { return type == kTypeS20 ? "an int" : type == kTypeF40 ? "a double" : "no type"; }

// "$C" and 8 digits: the variable that holds the value of "?:" or "&&" (front/logic.cpp).
bool isHiddenVariable(const char* tok) {
  return tok[0] == '$' && tok[1] == 'C' && tokenLength(tok) == 10 && strspn(tok + 2, "0123456789abcdef") >= 8;
}

// The words for an IL operand: a name, a constant with its value, or a computed value.
const char* describe(const char* tok, char* buf) {
  Show s;
  if (hasPrefix(tok, kIntConstPrefix)) {
    uint32_t v = hexUnsigned(tok + kConstPrefixLength);
    snprintf(buf, kShowSize, "the int `%d`", static_cast<int>(v));
  } else if (hasPrefix(tok, kDoubleConstPrefix) && tokenLength(tok) >= kConstPrefixLength + kDoubleConstDigits) {
    // Each half read alone: a sign or "0x" in either applies to that half only.
    char hi[kIntConstDigits + 1] = {0}, lo[kIntConstDigits + 1] = {0};
    memcpy(hi, tok + kConstPrefixLength, kIntConstDigits);
    memcpy(lo, tok + kConstPrefixLength + kIntConstDigits, kIntConstDigits);
    uint64_t bits = (static_cast<uint64_t>(hexUnsigned(hi)) << 32) | hexUnsigned(lo);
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
  } else if (isTemporary(tok) || tokenEquals(tok, "$nul") || isHiddenVariable(tok)) {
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
// Whether the token is one of the words (a null-ended list, or null for none).
bool isOneOf(const DiagToken& t, const char* const* words) {
  for (const char* const* w = words; w && *w; w++)
    if (diagTokIs(t, *w)) return true;
  return false;
}

// How close the operands stand to the expanded index i: 3 for each right beside it, 1 for
// each within 6 tokens.
int nearness(const DiagTokens& e, int i, const char* const* operands, int n) {
  int score = 0;
  for (int k = 0; k < n; k++) {
    for (int j = i - 6; j <= i + 6; j++) {
      if (j < 0 || j >= e.count || j == i || !matches(e.at[j], operands[k])) continue;
      score += (j == i - 1 || j == i + 1) ? 3 : 1;
      break;
    }
  }
  return score;
}

// The expanded index of the first occurrence of one of the operands, or -1.
int firstOperand(const DiagTokens& e, const char* const* operands, int n) {
  for (int k = 0; k < n; k++)
    for (int i = 0; i < e.count; i++)
      if (matches(e.at[i], operands[k])) return i;
  return -1;
}

int locateOp(const char* const* ops, const char* const* operands, int n, int ordinal = 0) {
  DiagTokens e = expandedTokens();
  DiagBestPlace place;
  for (int i = 0; i < e.count; i++)
    if (isOneOf(e.at[i], ops)) place.offer(i, nearness(e, i, operands, n), ordinal);
  return place.best >= 0 ? place.best : firstOperand(e, operands, n);
}

// Type given to the destination by the IL assignment line, or -1 when the line assigns no name:
// the typing pass's rule (sweepLine_ph0 in typing/infer.cpp) for the lines that name a variable
// as their destination (the results of `int` and of the math built-ins go to temporaries
// first), so that a note finds the assignment that made a variable a double.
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
    if (a == b) return a;
    // An int meeting a double is converted: the result is a double.
    bool mixed = (a == kTypeS20 && b == kTypeF40) || (a == kTypeF40 && b == kTypeS20);
    return mixed ? kTypeF40 : kTypeNone;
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
  for (const char* p = diagProgram.ilText; *p;) {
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

// A note at the assignment that made the named operand a double, when it is a named double:
// the second place of an error about a double where only an int can go.
void noteWhereDouble(const char* tok) {
  if (!isNamed(tok) || typeOf(tok) != kTypeF40) return;
  int from = whereAssigned(tok, kTypeF40);
  Show s;
  if (from >= 0) diagReport("note", diagExpOffset(from), "`%s` becomes a double here", showTok(tok, s));
}

// Punctuation or an operator read as the operand name: the operator before it has none of
// its own, or a ")" closes nothing. False when neither.
bool reportSymbolOperand(const char* name) {
  DiagTokens e = expandedTokens();
  int depth = 0;
  for (int i = 0; i < e.count; i++) {
    const DiagToken& t = e.at[i];
    if (matches(t, name)) {
      Show op;
      if (i > 0 && diagIsOperator(e.at[i - 1]) && !diagIsUpdate(e.at[i - 1])) {
        diagReport("error", diagExpOffset(i - 1), "the operator `%s` has no operand after it", show(e.at[i - 1], op));
        return true;
      }
      if (diagTokIs(t, ")") && depth == 0) {
        diagReport("error", diagExpOffset(i), "this `)` closes no `(`");
        return true;
      }
    }
    depth += diagTokIs(t, "(") - diagTokIs(t, ")");
  }
  return false;
}

// A statement keyword read as the operand name: the expression before it goes on, or, for a
// keyword that the loop and if passes wrote, an operator before a brace or ";" left the
// expression open. False when neither shows.
bool reportKeywordOperand(const char* word) {
  DiagTokens e = expandedTokens();
  for (int i = 1; i < e.count; i++) {
    if (diagTokIs(e.at[i], word) && (diagIsOperator(e.at[i - 1]) || diagTokIs(e.at[i - 1], "("))) {
      diagReport("error", diagExpOffset(i), "`%s` stands where an operand is expected, so it is read as a variable: the expression before it "
                                        "is not finished",
                 word);
      return true;
    }
  }
  for (int i = 0; i + 1 < e.count; i++) {
    const DiagToken& t = e.at[i];
    const DiagToken& after = e.at[i + 1];
    if (diagIsOperator(t) && !diagIsUpdate(t) && !diagTokIs(t, "::") &&
        (diagTokIs(after, "}") || diagTokIs(after, "{") || diagTokIs(after, ";"))) {
      Show op;
      diagReport("error", diagExpOffset(i), "the operator `%s` has no operand after it", show(t, op));
      return true;
    }
  }
  return false;
}

// The assigned name (one that inference typed) nearest to the name never assigned, or null;
// its length in *len.
const char* nearAssignedName(const char* name, int* len) {
  DiagNearName near = diagNearStart(name, tokenLength(name));
  const NameTable& t = *diagProgram.names;
  for (int i = 0; i < t.count; i++) {
    const char* other = t.names[i];
    if ((t.types[i] == kTypeS20 || t.types[i] == kTypeF40) && isNamed(other)) diagNearOffer(&near, other, tokenLength(other));
  }
  *len = near.bestLen;
  return diagNearPick(near);
}

// A name with no type: assigned only values that have none, or never assigned. (A name
// assigned both kinds is a double.)
void reportNoType(const char* name) {
  Show s;
  bool symbol = !isNamed(name) || (name[0] == 0 || isPunctChar(name[0]) || isOperatorChar(name[0]));
  if (symbol && reportSymbolOperand(name)) return;
  const char* word = diagStatementWord(name, tokenLength(name));
  if (word && reportKeywordOperand(word)) return;
  showTok(name, s);
  int any = nthAssignment(name, 0);
  if (any >= 0) {
    diagReport("error", diagExpOffset(any), "`%s` gets no type: it is assigned only values that have none", s);
    return;
  }
  const char* operand[1] = {name};
  int use = locateOp(nullptr, operand, 1);
  int nearLen = 0;
  const char* near = nearAssignedName(name, &nearLen);
  Show n;
  diagReport("error", diagExpOffset(use), "`%s` is never assigned a value, so it has no type%s%s%s", s, near ? " (did you mean `" : "",
             near ? diagShow(near, nearLen, n, kShowSize) : "", near ? "`?)" : "");
}

// The built-in called by the first call line at or after p.
const BuiltinEntry* calledBuiltin(const char* p) {
  constexpr char kCallLine[] = "asm \"n1call_ext c0x";  // the address's digits follow
  const char* call = strstr(p, kCallLine);
  if (!call) return nullptr;
  unsigned long address = hexUnsigned(call + sizeof kCallLine - 1);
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

// The names of the IL value at tok, into want: the name itself, or, for a temporary, the
// names of the line that computed it, looked for before line. Returns their count.
int valueNames(const char* line, const char* tok, const char** want) {
  int m = 0;
  if (isNamed(tok)) want[m++] = tok;
  if (!isTemporary(tok)) return m;
  for (const char* p = line; p > diagProgram.ilText;) {
    const char* q = p - 1;
    while (q > diagProgram.ilText && q[-1] != '\n') q--;
    const char* t[kMaxTokens];
    int n = splitLine(q, t);
    if (n >= 4 && t[0][0] == '=' && tokenEquals(t[2], tok)) {
      for (int i = 3; i < n && m < kMaxTokens; i++)
        if (isNamed(t[i])) want[m++] = t[i];
      break;
    }
    p = q;
  }
  return m;
}

// The condition of an if or while loop that holds the names of the IL value at tok (see
// valueNames), as the expanded index of its first token.
int locateCondition(const char* line, const char* tok) {
  const char* want[kMaxTokens];
  int m = valueNames(line, tok, want);
  DiagTokens e = expandedTokens();
  DiagBestPlace place;
  for (int i = 0; i + 1 < e.count; i++) {
    if (!diagTokIs(e.at[i], "if") && !diagTokIs(e.at[i], "while")) continue;
    int open = diagConditionOpen(e, i);
    int close = diagClosing(e, open, "(", ")");
    int score = 0;
    for (int j = open + 1; j < close; j++)
      for (int k = 0; k < m; k++) score += matches(e.at[j], want[k]);
    place.offer(open + 1 < e.count ? open + 1 : i, score, 0);
  }
  return place.best;
}

// An IL line that the typing pass refused, split, with what locating its statement takes.
struct TypeLine {
  const char* tok[kMaxTokens];
  int n;                     // tokens, 0 for none
  const char* end;           // where splitLine stopped
  const char* here;          // the same line in the IL of the run again
  const char* operands[4];   // the names, registers and constants from the destination on
  int m;
  char op[8];                // the operator word
  const char* ops[3];        // the words to look for: the operator alone
};

// Whether the line is of the kind (its first word) and has at least n tokens.
bool isKind(const TypeLine& l, const char* kind, int n) { return l.n >= n && tokenEquals(l.tok[0], kind); }

// The expanded index of the line's operator with its operands.
int locateLine(const TypeLine& l) { return locateOp(l.ops, l.operands, l.m); }

// Splits the line into l, with its operands and operator word.
void readTypeLine(const char* line, TypeLine* l) {
  l->n = splitLine(line, l->tok, &l->end);
  if (l->n <= 0) l->n = 0;
  l->here = line;
  l->m = 0;
  for (int i = 2; i < l->n && l->m < 4; i++)
    if (isNamed(l->tok[i]) || isRegister(l->tok[i]) || l->tok[i][0] == '#') l->operands[l->m++] = l->tok[i];
  l->op[0] = 0;
  if (l->n >= 2) copyToken(l->tok[1], l->op, sizeof l->op);
  l->ops[0] = l->op;
  l->ops[1] = l->ops[2] = nullptr;
}

// The line (up to end) in the IL of the run again, for what follows it (the call of a
// built-in); the IL's start when it is not there.
const char* findILLine(const char* line, const char* end) {
  size_t lineLen = static_cast<size_t>(end - line);
  for (const char* p = diagProgram.ilText; p && *p;) {
    if (strncmp(p, line, lineLen) == 0 && (p[lineLen] == '\n' || p[lineLen] == 0)) return p;
    p = strchr(p, '\n');
    if (p) p++;
  }
  return diagProgram.ilText;
}

// A source of the line without a type, first: everything else follows from it. False when
// every source has one.
bool reportUntypedSource(const TypeLine& l) {
  bool jump = isKind(l, "ifgoto", 1);
  int firstSource = jump ? 1 : isKind(l, "=1", 1) ? 2 : 3;
  for (int i = firstSource; i < (jump ? 3 : l.n); i++) {
    if (isNamed(l.tok[i]) && typeOf(l.tok[i]) == kTypeNone) {
      reportNoType(l.tok[i]);
      return true;
    }
  }
  return false;
}

// "$nul" among the operands: a built-in without a value used as one. False when the line has
// none.
bool reportNoValue(const TypeLine& l) {
  bool noValue = false;
  for (int i = 2; i < l.n && !noValue; i++) noValue = typeOf(l.tok[i]) == kTypeNoValue;
  if (!noValue) return false;
  DiagTokens e = expandedTokens();
  for (int k = 1; k + 1 < e.count; k++) {
    const BuiltinEntry* b = findBuiltin(e.at[k].p, e.at[k].len);
    const DiagToken& before = e.at[k - 1];
    bool operand = diagIsOperator(before) || diagTokIs(before, "(") || diagTokIs(before, "?");
    if (b && b->resultKind[0] == 'n' && diagTokIs(e.at[k + 1], "(") && operand) {
      diagReport("error", diagExpOffset(k), "`%s` gives no value: it cannot be used in an expression", b->name);
      return true;
    }
  }
  diagReport("error", diagExpOffset(locateLine(l)), "a built-in that gives no value is used in an expression");
  return true;
}

// An argument of a built-in of the other type ("$if0" is the first, an int), and where a
// named argument got its type. False when the line sets no argument.
bool reportArgument(const TypeLine& l) {
  const char* slot = l.n >= 4 ? l.tok[2] : "";
  if (!isKind(l, "=2", 4) || slot[0] != '$' || (slot[1] != 'i' && slot[1] != 'f') || isRegister(slot)) return false;
  Show s1, s2;
  const char* value = l.tok[3];
  const BuiltinEntry* b = calledBuiltin(l.here);
  int arg = hexSigned(slot + 2) - kArgSlotFirst + 1;
  int want = slot[1] == 'i' ? kTypeS20 : kTypeF40;
  const char* name = b ? b->name : "the built-in";
  int at = locateCall(name, value);
  if (at < 0) at = locateOp(nullptr, &l.tok[3], 1);
  char conversion[kShowSize];
  int place = b && strcmp(b->signature, "s.") == 0 ? diagFormatValue(at, arg - 1, conversion, sizeof conversion) : -1;
  if (place >= 0)
    diagReportReason(place, Reason::kFormatDouble, conversion, describe(value, s1));
  else
    diagReport("error", diagExpOffset(at), "argument %d of `%s` must be %s, but %s is given", arg, name, typeWord(want), describe(value, s1));
  if (isNamed(value)) {
    int from = whereAssigned(value, typeOf(value));
    if (from >= 0) diagReport("note", diagExpOffset(from), "`%s` becomes %s here", showTok(value, s2), typeWord(typeOf(value)));
  }
  return true;
}

// The unary operators whose refusal has words of its own: the row's format takes the
// operand's description, or nothing.
struct UnaryRow {
  const char* op;
  const char* format;
  bool describes;  // the format has a %s for the operand
};
constexpr UnaryRow kUnaryRows[] = {
    {"double", "`double` converts an int, but %s is a double already", true},
    {".", "`.` is no operator: a double literal starts with a digit, as in `0.5`", false},
    {"+", "unary `+` is taken only before a constant, not before %s", true},
    {"-", "unary `-` works on ints and double constants only, not on %s: write `0.0 - x`", true},
};

// A unary operation ("=2 OP dest source") that no row takes.
void reportUnary(const TypeLine& l) {
  Show s1;
  int at = diagExpOffset(locateLine(l));
  for (const UnaryRow& row : kUnaryRows) {
    if (!tokenEquals(l.tok[1], row.op)) continue;
    if (row.describes) diagReport("error", at, row.format, describe(l.tok[3], s1));
    else diagReport("error", at, "%s", row.format);
    return;
  }
  if (findBuiltin(l.tok[1], tokenLength(l.tok[1])))
    diagReport("error", at, "`%s` takes a double, and %s is given: convert it with `double`", l.op, describe(l.tok[3], s1));
  else
    diagReport("error", at, "`%s` works on ints only, and %s is given", l.op, describe(l.tok[3], s1));
  noteWhereDouble(l.tok[3]);
}

// A copy or compound assignment ("=2 OP dest source") that no row takes.
void reportAssignment(const TypeLine& l) {
  Show s1, s2;
  int at = diagExpOffset(locateLine(l));
  if (isIntOnlyOp(l.tok[1]))
    diagReport("error", at, "`%s` works on ints only: %s and %s", l.op, describe(l.tok[2], s1), describe(l.tok[3], s2));
  else if (typeOf(l.tok[2]) == kTypeS20 && typeOf(l.tok[3]) == kTypeF40)
    diagReport("error", at, "%s cannot take %s: a double becomes an int only by `int`, as in `int ( x )`", describe(l.tok[2], s1),
               describe(l.tok[3], s2));
  else
    diagReport("error", at, "%s cannot take %s: there is no automatic conversion", describe(l.tok[2], s1), describe(l.tok[3], s2));
  noteWhereDouble(l.tok[2]);
  if (!tokenEquals(l.tok[2], l.tok[3])) noteWhereDouble(l.tok[3]);
}

// A binary operation ("=3 OP dest a b") that no row takes.
void reportBinary(const TypeLine& l) {
  Show s1, s2, s3;
  const char* const* tok = l.tok;
  int a = typeOf(tok[3]), b = typeOf(tok[4]);
  int at = diagExpOffset(locateLine(l));
  if (findBuiltin(tok[1], tokenLength(tok[1]))) {
    diagReport("error", at, "`%s` takes two doubles, and %s and %s are given", l.op, describe(tok[3], s1), describe(tok[4], s2));
  } else if (a != b) {
    // An int-only operator takes no double: the double is what must be converted, where there
    // is one (the other side may have no type).
    bool intOnly = isIntOnlyOp(tok[1]);
    bool doubleSide = a == kTypeF40 || b == kTypeF40;
    const char* side = intOnly ? (a == kTypeF40 ? tok[3] : tok[4]) : (a == kTypeS20 ? tok[3] : tok[4]);
    const char* fix = isNamed(side) ? showTok(side, s3) : "...";
    char words[160];
    if (!intOnly)
      snprintf(words, sizeof words, "convert the int with `double %s`", fix);
    else if (doubleSide)
      snprintf(words, sizeof words, "`%s` works on ints only: convert the double with `int ( %s )`", l.op, fix);
    else
      snprintf(words, sizeof words, "`%s` works on ints only", l.op);
    diagReport("error", at, "int and double mixed in `%s`: %s and %s; %s", l.op, describe(tok[3], s1), describe(tok[4], s2), words);
    if (intOnly) noteWhereDouble(side);
  } else if (isIntOnlyOp(tok[1])) {
    diagReport("error", at, "`%s` works on ints only, and its operands are doubles", l.op);
    noteWhereDouble(tok[3]);
    if (!tokenEquals(tok[3], tok[4])) noteWhereDouble(tok[4]);
  } else {
    diagReport("error", at, "%s cannot take the result of `%s`, %s", describe(tok[2], s1), l.op, typeWord(a));
  }
}

// A conditional jump ("ifgoto a b cc label") that no row takes: cc 6 and 7 test a truth value.
void reportJump(const TypeLine& l) {
  Show s1, s2;
  const char* const* tok = l.tok;
  int a = typeOf(tok[1]), b = typeOf(tok[2]);
  int cc = conditionCode(tok[3]);
  if (cc >= 6) {
    diagReport("error", diagExpOffset(locateCondition(l.here, tok[1])), "a double is no condition: compare it, as in `( d != 0.0 )`");
    return;
  }
  static const char* const kCmp[] = {"==", "!=", "<", ">=", "<=", ">"};
  const char* cmpOps[3] = {cc >= 0 ? kCmp[cc] : nullptr, cc >= 0 ? kCmp[cc ^ 1] : nullptr, nullptr};
  const char* condOperands[2] = {tok[1], tok[2]};
  int at = diagExpOffset(locateOp(cmpOps, condOperands, 2));
  if (a != b)
    diagReport("error", at, "int and double compared: %s and %s; convert the int with `double`", describe(tok[1], s1), describe(tok[2], s2));
  else
    diagReport("error", at, "this condition cannot be compiled for %s", typeWord(a));
}

// A line of no family above.
void reportUnknownLine(const TypeLine& l) {
  Show s1;
  diagReport("error", diagExpOffset(locateLine(l)), "type error in `%.40s`", l.n > 0 ? showTok(l.tok[0], s1) : "");
}

// The located error of the IL line that no typing row takes: a source without a type first,
// then the family of the line's operation.
void reportTypeLine(const char* line) {
  TypeLine l;
  readTypeLine(line, &l);
  if (!typesReady()) {
    diagReport("error", 0, "type error in the operation `%.40s`", l.n > 0 ? l.tok[0] : "");
    return;
  }
  l.here = findILLine(line, l.end);
  if (reportUntypedSource(l) || reportNoValue(l) || reportArgument(l)) return;
  if (isKind(l, "=1", 3)) {
    Show s1;
    diagReport("error", diagExpOffset(locateLine(l)), "`%s` works on int variables only, and %s is given", l.op, describe(l.tok[2], s1));
    return;
  }
  if (isKind(l, "=2", 4) && !isAssignOp({l.tok[1], tokenLength(l.tok[1]), 0})) {
    reportUnary(l);
    return;
  }
  // A destination without a type, when the sources agree: it is assigned only values that have
  // none.
  bool sourcesAgree = !(isKind(l, "=3", 5) && typeOf(l.tok[3]) != typeOf(l.tok[4]));
  if (l.n >= 3 && !isKind(l, "ifgoto", 1) && isNamed(l.tok[2]) && typeOf(l.tok[2]) == kTypeNone && sourcesAgree) {
    reportNoType(l.tok[2]);
    return;
  }
  if (isKind(l, "=2", 4)) reportAssignment(l);
  else if (isKind(l, "=3", 5)) reportBinary(l);
  else if (isKind(l, "ifgoto", 5)) reportJump(l);
  else reportUnknownLine(l);
}


// True for a name the program declared int.
bool isDeclaredInt(const char* tok) {
  if (!isNamed(tok)) return false;
  int i = findOrAddName_ph0(tok, diagProgram.names);
  return i >= 0 && diagProgram.names->declared[i] && diagProgram.names->types[i] == kTypeS20;
}

// True for a line of a math built-in computed inline, whose result is a double.
bool isMathLine(const char* const* tok) {
  static constexpr const char* kMath[] = {"sqrt", "sin", "cos", "fabs", "floor", "atan2"};
  for (const char* m : kMath)
    if (tokenEquals(tok[1], m)) return true;
  return false;
}

// True for the IL line "=2 = x 0" that a declaration without an initial value writes right
// after its "decl" line: it stands for no assignment of the source.
bool isFirstZero(const char* line, const char* const* tok) {
  const char* before = line - 1;
  while (before > diagProgram.ilText && before[-1] != '\n') before--;
  return hasPrefix(before, "decl ") && tokenEquals(tok[1], "=") && tokenEquals(tok[3], "##s20#00000000$");
}
// The IL lines before the line at end that assign name, as whereAssigned counts them, but for
// the first zeros of declarations: the count of the source's assignments of name before it.
int assignmentsBefore(const char* name, const char* end) {
  const char* tok[kMaxTokens];
  int k = 0;
  for (const char* q = diagProgram.ilText; q < end;) {
    const char* e;
    int m = splitLine(q, tok, &e);
    if (m >= 4 && (tokenEquals(tok[0], "=2") || tokenEquals(tok[0], "=3")) && tokenEquals(tok[2], name) && !isFirstZero(q, tok)) k++;
    q = *e ? e + 1 : e;
  }
  return k;
}

}  // namespace

bool diagTypesReady() { return typesReady(); }
int diagNameCount() { return typesReady() ? diagProgram.names->count : 0; }
const char* diagName(int i) { return typesReady() && i >= 0 && i < diagProgram.names->count ? diagProgram.names->names[i] : nullptr; }
int diagNameType(int i) { return typesReady() && i >= 0 && i < diagProgram.names->count ? diagProgram.names->types[i] : kTypeNone; }
bool diagIsNamed(const char* tok) { return isNamed(tok); }
bool diagIsRegister(const char* tok) { return isRegister(tok); }
bool diagMatches(const DiagToken& t, const char* tok) { return matches(t, tok); }
int diagLocateOp(const char* const* ops, const char* const* operands, int n, int ordinal) {
  return locateOp(ops, operands, n, ordinal);
}
const BuiltinEntry* diagCalledBuiltin(const char* p) { return calledBuiltin(p); }
void diagReportTypeLine(const char* line) { reportTypeLine(line); }

void diagWarnTruncations() {
  const FrontEndState* fe = diagProgram.fe;
  if (!fe || !fe->hasDeclarations || !typesReady()) return;
  const char* tok[kMaxTokens];
  for (const char* p = diagProgram.ilText; *p;) {
    const char* end;
    int n = splitLine(p, tok, &end);
    bool assigns = n >= 4 && (tokenEquals(tok[0], "=2") || tokenEquals(tok[0], "=3")) && isDeclaredInt(tok[2]);
    if (assigns && !isFirstZero(p, tok) && (assignedType(tok, n) == kTypeF40 || isMathLine(tok))) {
      const char* name = tok[2];
      int at = nthAssignment(name, assignmentsBefore(name, p));
      Show s;
      if (at >= 0)
        diagReport("warning", diagExpOffset(at), "`%s` is declared int: the double assigned to it is truncated toward zero; write "
                   "`int ( ... )` to say so", showTok(name, s));
    }
    p = *end ? end + 1 : end;
  }
}

namespace {

// Warns at the store line p (tokens tok) into an array declared int; compound: the value is
// the element's own temporary, which a double updated.
void warnIntElementStore(const char* p, const char* const* tok, bool compound) {
  const char* decl = strstr(diagProgram.ilText, "\narray int ");
  for (; decl && !tokenEquals(decl + 11, tok[1]); decl = strstr(decl + 1, "\narray int ")) {}
  int at = !decl ? -1 : compound ? diagLocateElement(p) : diagLocateStore(p);
  Show s;
  if (at >= 0)
    diagReport("warning", diagExpOffset(at), "`%s` is an array of ints: the double stored into its element is truncated toward "
               "zero; write `int ( ... )` to say so", showTok(tok[1], s));
}

}  // namespace

void diagWarnElementTruncations() {
  DiagTokens e = expandedTokens();
  bool brackets = false;
  for (int i = 0; i < e.count && !brackets; i++) brackets = diagTokIs(e.at[i], "[");
  // Only a program with brackets has elements: the others need no run again for types.
  if (!brackets || !typesReady()) return;
  const char* tok[kMaxTokens];
  // The element a compound assignment updates is a temporary of the element's type: the double
  // is in the line before the store, which computes that temporary ("=2 += t x").
  const char* truncatedTemp = nullptr;
  for (const char* p = diagProgram.ilText; *p;) {
    const char* end;
    int n = splitLine(p, tok, &end);
    if (n == 4 && tokenEquals(tok[0], "store")) {
      bool compound = truncatedTemp && tokenEquals(truncatedTemp, tok[3]);
      if (typeOf(tok[3]) == kTypeF40 || compound) warnIntElementStore(p, tok, typeOf(tok[3]) != kTypeF40);
    }
    bool computes = n >= 4 && tokenEquals(tok[0], "=2") && !tokenEquals(tok[1], "=");
    truncatedTemp = computes && (assignedType(tok, n) == kTypeF40 || isMathLine(tok)) ? tok[2] : nullptr;
    p = *end ? end + 1 : end;
  }
}
