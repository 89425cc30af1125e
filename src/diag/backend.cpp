// Back-end errors and run faults. The stage that refused a line says why (be->reason, and the
// operand at fault in be->errorToken); here each is placed: labels at the source's own
// definitions and uses, a cell at its variable's first use, a register variable or a division
// at its statement, any other line at the asm statement it comes from; and the statement at
// fault of a run.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "diag/diag.h"
#include "diag/map.h"
#include "front/il.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"

namespace {

// ---- labels ----

// Label definitions and uses of the source: the first goto to a name never defined (twice:
// false), or the second definition of a name defined twice (twice: true), reported in the
// words of its reason. False when the source has neither.
bool reportLabels(bool twice) {
  DiagTokens e = expandedTokens();
  Show s;
  for (int i = 0; i + 1 < e.count; i++) {
    if (twice) {
      if (!diagTokIs(e.at[i + 1], "::")) continue;
      for (int j = 0; j + 1 < i; j++) {
        if (diagSame(e.at[j], e.at[i]) && diagTokIs(e.at[j + 1], "::")) {
          diagReport("error", diagExpOffset(i), reasonWords(Reason::kLabelTwice), show(e.at[i], s));
          diagReport("note", diagExpOffset(j), reasonWords(Reason::kLabelTwiceFirst), s);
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
      diagReport("error", diagExpOffset(i + 1), reasonWords(Reason::kLabelUndefined), show(target, s));
      return true;
    }
  }
  return false;
}

// The first place where the labels of the source (3 a while or for loop, 2 a do loop, 1 an if
// block or a label of its own) pass the count the code generator has room for.
void reportLabelCount() {
  DiagTokens e = expandedTokens();
  int used = 0;
  for (int i = 0; i < e.count; i++) {
    const DiagToken& t = e.at[i];
    if ((diagTokIs(t, "while") || diagTokIs(t, "for")) && diagIsLoopStart(e, i)) used += 3;
    else if (diagTokIs(t, "do")) used += 2;
    else if (diagTokIs(t, "if")) {
      int close = diagClosing(e, diagFind(e, i, "("), "(", ")");
      if (close >= 0 && close + 1 < e.count && diagTokIs(e.at[close + 1], "{")) used++;
    } else if (i + 1 < e.count && diagTokIs(e.at[i + 1], "::")) used++;
    if (used > kLabelCount) {
      diagReport("error", diagExpOffset(i), reasonWords(Reason::kLabelRange), kLabelCount);
      return;
    }
  }
  diagReport("error", 0, reasonWords(Reason::kLabelRangeUnplaced), kLabelCount);
}

// ---- the back end ----

// True when the x86-line token tok is an op-text constant behind its 'c' ("c##s20#..."): the
// asm statement spells it without the 'c'. Every constant prefix begins with the same '#'.
bool isOpConstant(const char* tok) { return tok[0] == 'c' && tok[1] == kIntConstPrefix[0]; }
static_assert(kIntConstPrefix[0] == kDoubleConstPrefix[0] && kIntConstPrefix[0] == kStringConstPrefix[0]);

// The decimal number of a cell operand at p; a number past INT32_MAX reads as INT32_MAX, as the
// assembler's range test reads it.
int operandNumber(const char* p) {
  uint64_t v = readDigits(p, kDecimalRules).value;
  return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

// The score of the asm statement at expanded index i against the line's tokens: one for each
// token of its quoted text that is one of them.
int asmScore(const DiagTokens& e, int i, const char* const* tok, int n) {
  int score = 0;
  for (int j = i + 1; j < e.count && j < i + 1 + kMaxTokens + 2; j++) {
    DiagToken t = e.at[j];
    bool last = t.p[t.len - 1] == '"' && (j > i + 1 || t.len > 1);
    if (t.p[0] == '"') t.p++, t.len--;
    if (t.len > 0 && t.p[t.len - 1] == '"') t.len--;
    for (int k = 0; k < n; k++) {
      int l = tokenLength(tok[k]);
      const char* q = tok[k];
      if (k > 0 && isOpConstant(q)) q++, l--;
      if (t.len == l && memcmp(t.p, q, l) == 0) score += 1;
    }
    if (last) break;
  }
  return score;
}

// The asm statement of the source that the line at p (an op line or an x86 line) most likely
// comes from: the one sharing the most tokens with it. -1 when the source has none.
int locateAsm(const char* p) {
  DiagTokens e = expandedTokens();
  const char* tok[kMaxTokens];
  int n = splitLine(p, tok);
  if (n < 0) n = kMaxTokens;
  DiagBestPlace place;
  for (int i = 0; i + 1 < e.count; i++)
    if (diagTokIs(e.at[i], "asm") && e.at[i + 1].p[0] == '"') place.offer(i, asmScore(e, i, tok, n), 0);
  return place.best;
}

// Whether p lies in the buffer [start, end).
bool inRange(const char* p, const char* start, const char* end) { return p && start && p >= start && p < end; }

// The cell past the data area that the line's operand tok names: the variable that did not fit,
// at its first use.
void reportCell(const char* tok) {
  Show s;
  int cell = operandNumber(tok + 1);
  const char* name = diagName(cell - kNamedCellFirst);
  const char* operand[1] = {name};
  int at = name && diagIsNamed(name) ? diagLocateOp(nullptr, operand, 1, 0) : -1;
  diagReport("error", diagExpOffset(at), reasonWords(Reason::kCellRange), name ? "`" : "", name ? showTok(name, s) : "a name", name ? "`" : "",
             cell, kDataAreaSize / 16, kNamedCellFirst);
}

// The register variable past $i05 or $f05 that the line's operand tok names, at its use.
void reportNoSuchRegister(const char* tok) {
  char reg[8] = {'$', tok[0], '0', tok[3], 0};
  const char* operand[1] = {reg};
  diagReport("error", diagExpOffset(diagLocateOp(nullptr, operand, 1, 0)), reasonWords(Reason::kNoSuchRegister), reg, tok[0], tok[0]);
}

// The reasons placed by the source's own statements rather than by an asm statement; false
// for the others, and for a label the source does not place (r then becomes the line's words).
bool reportPlaced(Reason* r, const char* tok) {
  switch (*r) {
    case Reason::kLabelUndefined:
      if (reportLabels(false)) return true;
      *r = Reason::kLabelUndefinedLine;
      return false;
    case Reason::kLabelTwice:
      if (reportLabels(true)) return true;
      *r = Reason::kLabelTwiceLine;
      return false;
    case Reason::kCellRange: reportCell(tok); return true;
    case Reason::kLabelRange: reportLabelCount(); return true;
    case Reason::kNoSuchRegister: reportNoSuchRegister(tok); return true;
    case Reason::kDivisionByEdx: {
      const char* ops[] = {"/", "%", "/=", "%=", nullptr};
      const char* operand[1] = {"$i05"};
      diagReport("error", diagExpOffset(diagLocateOp(ops, operand, 1, 0)), "%s", reasonWords(Reason::kDivisionByEdx));
      return true;
    }
    default: return false;
  }
}

// The located error of a back-end stage that refused the line at be->errorPos for be->reason
// (the operand at fault in be->errorToken): at the source's own statement where the reason has
// one, else at the asm statement the line comes from (or the start), in the reason's words.
void reportBack() {
  const BackEndState* be = diagProgram.be;
  Reason r = be ? be->reason : Reason::kNone;
  const char* tok = be && be->errorToken ? be->errorToken : nullptr;
  if (reportPlaced(&r, tok)) return;
  const char* line = be && be->errorPos ? be->errorPos : "";
  bool asmText = be && (inRange(line, be->asmBuf, be->asmEnd) || inRange(line, be->finalAsm, be->finalAsmEnd));
  int len = 0;
  while (line[len] && line[len] != '\n' && len < 70) len++;
  char shown[80];
  diagShow(line, len, shown, sizeof shown);
  int at = locateAsm(line);
  int offset = at >= 0 ? diagExpOffset(at) : 0;
  const char* where = asmText ? "the assembler" : "the code generator";
  const char* words = reasonWords(r);
  Show s;
  const char* shownTok = tok ? showTok(tok, s) : "";
  switch (r) {
    case Reason::kBackTooLarge: diagReport("error", offset, words, kLargeCodeSize, kAsmTextSize); return;
    case Reason::kBackLineTooLong: diagReport("error", offset, words, shown, kMaxTokens); return;
    case Reason::kUnknownOperation: diagReport("error", offset, words, where, shownTok); return;
    case Reason::kOperandForm: diagReport("error", offset, words, where, shown); return;
    case Reason::kConstantDestination:
    case Reason::kRegisterInAsm:
    case Reason::kLabelOperand:
    case Reason::kDoubleInIntOp:
    case Reason::kIntInDoubleOp: diagReport("error", offset, words, where, shown, shownTok); return;
    case Reason::kNone: diagReport("error", offset, "%s", words); return;
    case Reason::kArrayRoom: diagReport("error", offset, words, shown, kArrayAreaSize >> 20, kMaxArrays); return;
    case Reason::kArrayUndeclared: diagReport("error", offset, words, shown, shownTok); return;
    case Reason::kFunctionForm: diagReport("error", offset, words, shown, kMaxParameters, kMaxFrameSlots); return;
    default: diagReport("error", offset, words, shown); return;
  }
}

// The warning of an -O compile handed back, at the asm statement of the line it could not
// take (or the start).
void reportHandsBack(const char* line) {
  if (!diagProgram.warnings || !diagProgram.be || !line) return;
  int len = 0;
  while (line[len] && line[len] != '\n' && len < 70) len++;
  char shown[80];
  diagShow(line, len, shown, sizeof shown);
  int at = locateAsm(line);
  diagReport("warning", at >= 0 ? diagExpOffset(at) : 0, reasonWords(Reason::kOptHandsBack), shown);
}

// What the signal of a run fault means, in the words of the message.
const char* faultWords(int sig) {
  switch (sig) {
    case SIGFPE: return "an int division or remainder by zero, or -2147483648 divided by -1";
    case SIGSEGV: return "a bad memory access";
    case SIGILL: return "an illegal instruction";
    case kIndexFault: return "an index out of range";
    case kBuiltinStop: return runStopWords;
    case kStackFault: return "a stack overflow: the calls nest deeper than the run stack holds";
#ifdef SIGBUS  // the Win32 C library has neither
    case SIGBUS: return "a bus error";
    case SIGTRAP: return "a trap (a breakpoint or the trap flag)";
#endif
  }
  return "a fault of the compiled code";
}

// The expanded index of the ordinal-th call of the built-in in the source (its first mention
// when there are fewer), or -1.
int locateCall(const BuiltinEntry* b, int ordinal) {
  DiagTokens e = expandedTokens();
  int k = 0;
  for (int i = 0; i + 1 < e.count; i++)
    if (diagTokIs(e.at[i], b->name) && diagTokIs(e.at[i + 1], "(") && k++ == ordinal) return i;
  return diagFind(e, 0, b->name);
}

// The expanded index of the operator of the IL line (the ordinal-th of equal places) with
// its operands, or -1.
int locateOperation(const char* const* tok, int n, int ordinal) {
  const char* operands[4];
  int m = 0;
  bool jump = tokenEquals(tok[0], "ifgoto");
  for (int i = jump ? 1 : 2; i < n && m < 4; i++)
    if (diagIsNamed(tok[i]) || diagIsRegister(tok[i]) || tok[i][0] == '#') operands[m++] = tok[i];
  char op[8] = "";
  if (!jump && n >= 2) copyToken(tok[1], op, sizeof op);
  const char* ops[2] = {op, nullptr};
  return diagLocateOp(op[0] ? ops : nullptr, operands, m, ordinal);
}

// The name that the operator at expanded index i assigns to when its operation is the whole
// value of a plain assignment ("d = a / b", "d = ( a / b )"): the index of that name, or -1
// when the operation is part of a larger expression, a condition or an argument.
int wholeAssignment(const DiagTokens& e, int i) {
  int l = i - 2, r = i + 2, open = 0;
  while (l > 0 && diagTokIs(e.at[l], "(")) l--, open++;
  if (l < 1 || !diagTokIs(e.at[l], "=")) return -1;
  while (open > 0 && r < e.count && diagTokIs(e.at[r], ")")) r++, open--;
  if (open > 0 || (r < e.count && diagIsOperator(e.at[r]))) return -1;
  return l - 1;
}

// Whether the expanded token at index j stands for the IL operand; a temporary stands for none.
bool standsFor(const DiagTokens& e, int j, const char* tok) {
  return j >= 0 && j < e.count && !isTemporary(tok) && diagMatches(e.at[j], tok);
}

// How well the division or remainder at expanded index i fits its IL line: 3 for each operand
// right beside it; 2 when the line's destination fits, which is the name assigned the whole
// operation, or for a temporary or an argument's slot, an operation inside a larger one.
int divisionScore(const DiagTokens& e, int i, const char* left, const char* right, const char* dest) {
  int score = 0;
  if (standsFor(e, i - 1, left)) score += 3;
  if (standsFor(e, i + 1, right)) score += 3;
  if (!dest) return score;
  int whole = wholeAssignment(e, i);
  bool named = diagIsNamed(dest) || diagIsRegister(dest);
  if (named ? standsFor(e, whole, dest) : whole < 0) score += 2;
  return score;
}

// The expanded index of the int division or remainder of the IL line ("=3 / d a b" or
// "=2 /= d b"), the ordinal-th of its equally good places (the last when there are fewer), or
// -1 when the line is none or the source has no such operator. The operands are read beside
// the operator and the destination from the assignment around it, so that an earlier division
// sharing some of them, or one folded at compile time, is not taken for it.
int locateDivision(const char* const* tok, int n, int ordinal) {
  bool three = n >= 5 && tokenEquals(tok[0], "=3") && (tokenEquals(tok[1], "/") || tokenEquals(tok[1], "%"));
  bool two = n >= 4 && tokenEquals(tok[0], "=2") && (tokenEquals(tok[1], "/=") || tokenEquals(tok[1], "%="));
  if (!three && !two) return -1;
  const char* left = three ? tok[3] : tok[2];
  const char* right = three ? tok[4] : tok[3];
  const char* dest = three ? tok[2] : nullptr;
  DiagTokens e = expandedTokens();
  DiagBestPlace place;
  for (int i = 1; i + 1 < e.count; i++) {
    if (e.at[i].len != tokenLength(tok[1]) || memcmp(e.at[i].p, tok[1], e.at[i].len) != 0) continue;
    place.offer(i, divisionScore(e, i, left, right, dest), ordinal);
  }
  return place.best;
}

// Whether the operand at expanded index j is a double: a double literal, a double register,
// or (typed) a name that inference made a double.
bool isDoubleOperandAt(const DiagTokens& e, int j, bool typed) {
  const DiagToken& o = e.at[j];
  if (diagIsDoubleOperand(o)) return true;
  if (!typed || o.p[0] == '(' || o.p[0] == ')' || o.p[0] == '$') return false;
  int k = -1;
  for (int m = 0; m < diagNameCount() && k < 0; m++)
    if (tokenLength(diagName(m)) == o.len && memcmp(diagName(m), o.p, o.len) == 0) k = m;
  return k >= 0 && diagNameType(k) == kTypeF40;
}

// Whether the token at expanded index i can raise the signal: an int division or remainder
// for an arithmetic fault (typed: the names' types are known), an asm statement for any.
bool isFaultSite(const DiagTokens& e, int i, bool arithmetic, bool typed) {
  if (diagTokIs(e.at[i], "asm") || (i == 1 && diagTokIs(e.at[0], "asm"))) return true;
  const DiagToken& t = e.at[i];
  if (!arithmetic || !(diagTokIs(t, "/") || diagTokIs(t, "%") || diagTokIs(t, "/=") || diagTokIs(t, "%="))) return false;
  return !isDoubleOperandAt(e, i - 1, typed) && !isDoubleOperandAt(e, i + 1, typed);
}

}  // namespace

// The statement of the IL line at fault: a built-in's call, an asm statement, or the operator
// of an expression with its operands.
namespace {

// Whether the array line at p is one that no element of the source stands for: a first
// value of a declaration (the stores right after its "array" line) or the store that puts an
// updated element back (its value the temporary of a load of that element before it).
// The temporary whose value the hidden variable v of "&&", "||" or "?:" took before the
// line at p ("=2 = v t"), or v itself when it is none.
const char* heldTemporary(const char* il, const char* p, const char* v) {
  if (v[0] != '$' || v[1] != 'C') return v;
  for (const char* q = strstr(il, "=2 = "); q && q < p; q = strstr(q + 1, "=2 = "))
    if ((q == il || q[-1] == '\n') && tokenEquals(q + 5, v)) return skipToken(q + 5);
  return v;
}

bool isHiddenStore(const char* il, const char* p, const char* const* tok, int n) {
  if (!tokenEquals(tok[0], "store") || n < 4) return false;
  // A loaded element that waited across the jumps of "&&", "||" or "?:" is stored from the
  // hidden variable that held it, at the index that another one held.
  const char* value = heldTemporary(il, p, tok[3]);
  bool held = value != tok[3];
  if (isTemporary(value)) {
    for (const char* q = strstr(il, "load "); q && q < p; q = strstr(q + 1, "load "))
      if ((q == il || q[-1] == '\n' || q[-1] == ' ') && tokenEquals(skipToken(q), value) &&
          tokenEquals(skipToken(skipToken(q)), tok[1]) &&
          (held || tokenEquals(skipToken(skipToken(skipToken(q))), tok[2])))
        return true;
  }
  for (const char* q = p; q > il;) {
    const char* start = q - 1;
    while (start > il && start[-1] != '\n') start--;
    if (hasPrefix(start, "array ")) return tokenEquals(skipToken(skipToken(start)), tok[1]);
    if (!hasPrefix(start, "store ")) return false;
    q = start;
  }
  return false;
}

// The access line ("load" or "store") whose flat index the check line at p computes: the
// check's temporary goes into it through the multiply (the first index of two) and the add
// of a two-dimensional element; *first tells whether it passed the multiply. Null when no
// access takes it. Temporaries are numbered across the program, so the first line that reads
// one is its user.
const char* checkedAccess(const char* p, bool* first) {
  const char* tok[kMaxTokens];
  int n = splitLine(p, tok);
  if (n < 2) return nullptr;
  const char* temp = tok[1];
  *first = false;
  for (p += strcspn(p, "\n"); *p; p += strcspn(p, "\n")) {
    p++;
    n = splitLine(p, tok);
    if (n == 4 && tokenEquals(tok[0], "load") && tokenEquals(tok[3], temp)) return p;
    if (n == 4 && tokenEquals(tok[0], "store") && tokenEquals(tok[2], temp)) return p;
    if (n == 5 && tokenEquals(tok[0], "=3") && (tokenEquals(tok[3], temp) || tokenEquals(tok[4], temp))) {
      *first = *first || tokenEquals(tok[1], "*");
      temp = tok[2];
    }
  }
  return nullptr;
}

// The array that the IL line at p reads or writes: a check's is that of the access it
// computes the index of.
const char* accessedArray(const char* p) {
  bool first;
  if (hasPrefix(p, "chk ")) p = checkedAccess(p, &first);
  if (!p) return nullptr;
  if (hasPrefix(p, "load ")) return skipToken(skipToken(p));
  if (hasPrefix(p, "store ")) return skipToken(p);
  return nullptr;
}

// The first "array" line of the IL that declares the name, or null.
const char* arrayDeclaration(const char* il, const char* name) {
  for (const char* p = il; *p; p += strcspn(p, "\n"), p += *p == '\n')
    if (hasPrefix(p, "array ") && tokenEquals(skipToken(skipToken(p)), name)) return p;
  return nullptr;
}

// The words of an index fault at the IL line at p, naming the array as the source declares
// it and, for two dimensions, which index is out: "index 4 is outside `a [ 4 ]`: it must be
// 0 to 3". False for a line that no declaration of the source stands for (an asm line's
// array), whose words stay those of the bounds alone.
bool namedIndexWords(const char* p, char* out, size_t size) {
  const char* il = diagProgram.ilText;
  bool first = false;
  bool check = hasPrefix(p, "chk ");
  const char* access = check ? checkedAccess(p, &first) : p;
  const char* array = access ? accessedArray(access) : nullptr;
  const char* decl = il && array ? arrayDeclaration(il, array) : nullptr;
  if (!decl) return false;
  const char* tok[kMaxTokens];
  int n = splitLine(decl, tok);
  if (n < 4) return false;
  Show name, rows, columns;
  char shape[3 * kShowSize + 16];
  if (n == 4) {
    snprintf(shape, sizeof shape, "`%s [ %s ]`", showTok(tok[2], name), showTok(tok[3], rows));
  } else {
    snprintf(shape, sizeof shape, "`%s [ %s ] [ %s ]`", showTok(tok[2], name), showTok(tok[3], rows), showTok(tok[4], columns));
  }
  long index = static_cast<long>(runIndexFault.index), last = static_cast<long>(runIndexFault.last);
  if (n == 4) {
    snprintf(out, size, "index %ld is outside %s: it must be 0 to %ld", index, shape, last);
  } else if (check) {
    snprintf(out, size, "the %s index, %ld, is outside %s: it must be 0 to %ld", first ? "first" : "second", index, shape, last);
  } else {
    snprintf(out, size, "the element %ld, counted row by row, is outside %s: it must be 0 to %ld", index, shape, last);
  }
  return true;
}

// The loads of the array among the lines that compute the index and value of the store line
// at line: the run of lines into temporaries right before it. The store's element is its
// statement's target, which the source writes before them, though the IL reads them first.
int ownLoads(const char* il, const char* line, const char* array) {
  int loads = 0;
  const char* tok[kMaxTokens];
  for (const char* q = line; q > il + 1;) {
    q--;
    while (q > il && q[-1] != '\n') q--;
    int n = splitLine(q, tok);
    bool load = n == 4 && tokenEquals(tok[0], "load");
    bool computes = load || (n >= 3 && tokenEquals(tok[0], "chk")) ||
                    (n >= 4 && (tokenEquals(tok[0], "=2") || tokenEquals(tok[0], "=3")) && isTemporary(tok[2]));
    if (!computes) break;
    loads += load && tokenEquals(tok[2], array);
  }
  return loads;
}

// The expanded index of the element of the source that the array line at line (in the IL
// text) stands for: the k-th "NAME [" after the declaration, k the accesses of the array in
// the IL before it; or -1.
int locateElement(const char* line) {
  const char* il = diagProgram.ilText;
  const char* array = accessedArray(line);
  if (!il || !array || line < il || line > il + strlen(il)) return -1;
  int k = 0;
  const char* tok[kMaxTokens];
  for (const char* q = il; q < line;) {
    const char* end;
    int n = splitLine(q, tok, &end);
    bool access = n >= 3 && (tokenEquals(tok[0], "load") ? tokenEquals(tok[2], array)
                                                          : tokenEquals(tok[0], "store") && tokenEquals(tok[1], array));
    if (access && !isHiddenStore(il, q, tok, n)) k++;
    q = *end ? end + 1 : end;
  }
  if (hasPrefix(line, "store ")) k -= ownLoads(il, line, array);
  DiagTokens e = expandedTokens();
  for (int i = 0; i + 1 < e.count; i++) {
    if (!diagMatches(e.at[i], array) || !diagTokIs(e.at[i + 1], "[")) continue;
    bool declaration = i > 0 && (diagTokIs(e.at[i - 1], "int") || diagTokIs(e.at[i - 1], "double") || diagTokIs(e.at[i - 1], ","));
    if (!declaration && k-- == 0) return i;
  }
  return -1;
}

// The expanded index of the name in the declaration whose first values the store line at
// line (in the IL text) sets: the k-th declaration of the array's name, k its "array" lines
// before the store less one; or -1.
int locateDeclaration(const char* line) {
  const char* il = diagProgram.ilText;
  const char* array = accessedArray(line);
  if (!il || !array || line < il) return -1;
  int k = -1;
  for (const char* p = il; p < line; p += strcspn(p, "\n"), p += *p == '\n')
    if (hasPrefix(p, "array ") && tokenEquals(skipToken(skipToken(p)), array)) k++;
  DiagTokens e = expandedTokens();
  for (int i = 1; i + 1 < e.count && k >= 0; i++) {
    if (!diagMatches(e.at[i], array) || !diagTokIs(e.at[i + 1], "[")) continue;
    bool declaration = diagTokIs(e.at[i - 1], "int") || diagTokIs(e.at[i - 1], "double") || diagTokIs(e.at[i - 1], ",");
    if (declaration && k-- == 0) return i;
  }
  return -1;
}

}  // namespace

int diagLocateElement(const char* line) { return locateElement(line); }

int diagLocateStore(const char* line) {
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  const char* il = diagProgram.ilText;
  return il && isHiddenStore(il, line, tok, n) ? locateDeclaration(line) : locateElement(line);
}

int diagLocateFaultLine(const char* line, int ordinal, int sig) {
  if (!diagTypesReady()) return -1;
  // An asm statement's line ends at its closing quote: the asm statements after it may stand
  // on the same IL line.
  if (hasPrefix(line, "asm \"")) {
    // Only a call line of its own calls a built-in: the search for one would go on past an
    // asm statement's closing quote into the statements after it.
    const BuiltinEntry* b = hasPrefix(line, "asm \"n1call_ext ") ? diagCalledBuiltin(line) : nullptr;
    if (b) return locateCall(b, ordinal);
    char text[256];
    size_t len = strcspn(line + 5, "\"\n");
    if (len >= sizeof text) len = sizeof text - 1;
    memcpy(text, line + 5, len);
    text[len] = 0;
    return locateAsm(text);
  }
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  if (n <= 0) return -1;
  int at = -1;
  if (sig == kIndexFault && (tokenEquals(tok[0], "chk") || tokenEquals(tok[0], "load") || tokenEquals(tok[0], "store"))) {
    at = locateElement(line);
  } else if (tokenEquals(tok[0], "call")) {
    at = diagLocateCall(line);
  } else {
    at = locateDivision(tok, n, ordinal);
    if (at < 0) at = locateOperation(tok, n, ordinal);
  }
  return at;
}

bool diagReportFaultLine(const char* line, int ordinal, int sig) {
  char index[4 * kShowSize + 96];
  const char* what = faultWords(sig);
  if (sig == kIndexFault) {
    snprintf(index, sizeof index, "index %d is out of range: it must be 0 to %d", static_cast<int>(runIndexFault.index),
             static_cast<int>(runIndexFault.last));
    what = index;
  }
  int at = diagLocateFaultLine(line, ordinal, sig);
  if (at < 0) return false;
  bool arrayLine = hasPrefix(line, "chk ") || hasPrefix(line, "load ") || hasPrefix(line, "store ");
  if (sig == kIndexFault && arrayLine) namedIndexWords(line, index, sizeof index);
  diagReport("error", diagExpOffset(at), "the run stopped here: %s", what);
  return true;
}

void diagReportStackFault(int at) {
  diagReport("error", diagExpOffset(at), "the run stopped here: %s", faultWords(kStackFault));
}

// The statements that can raise the signal, for a fault outside the compiled code: the int
// divisions and remainders for an arithmetic fault, the asm statements for the others; the
// first is the error, the others notes.
void diagReportFaultSites(int sig) {
  DiagTokens e = expandedTokens();
  bool arithmetic = sig == SIGFPE;
  bool typed = arithmetic && diagTypesReady();
  int sites[8];
  int n = 0, total = 0;
  for (int i = 1; i + 1 < e.count; i++) {
    if (!isFaultSite(e, i, arithmetic, typed)) continue;
    if (n < 8) sites[n++] = diagTokIs(e.at[0], "asm") && i == 1 ? 0 : i;
    total++;
  }
  const char* what = faultWords(sig);
  if (n == 0) {
    diagReport("error", 0, "the run stopped with %s", what);
  } else if (total == 1) {
    diagReport("error", diagExpOffset(sites[0]), "the run stopped here: %s", what);
  } else {
    diagReport("error", diagExpOffset(sites[0]), "the run stopped with %s, in one of the %d places that can cause it; this is the first",
               what, total);
    for (int k = 1; k < n; k++) diagReport("note", diagExpOffset(sites[k]), "or here");
  }
}

void diagBackFailure(int) {
  diagWarnings();
  reportBack();
}

void diagBackFatal() { reportBack(); }

void diagOptHandsBack(const char* line) { reportHandsBack(line); }
