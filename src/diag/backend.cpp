// Back-end errors and run faults: labels from the source's own definitions and uses, capacity
// codes from the line concerned and the name table, asm lines from the asm statements of the
// source, and the statement at fault of a run.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "diag/diag.h"
#include "diag/map.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/ops.h"

namespace {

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
          diagReport("error", diagExpOffset(i), "label `%s` is defined twice", show(e.at[i], s));
          diagReport("note", diagExpOffset(j), "label `%s` is first defined here", s);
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
      diagReport("error", diagExpOffset(i + 1), "label `%s` is never defined", show(target, s));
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
    if (diagTokIs(t, "while") && diagIsLoopStart(e, i)) used += 3;
    else if (diagTokIs(t, "do")) used += 2;
    else if (diagTokIs(t, "if")) {
      int close = diagClosing(e, diagFind(e, i, "("), "(", ")");
      if (close >= 0 && close + 1 < e.count && diagTokIs(e.at[close + 1], "{")) used++;
    } else if (i + 1 < e.count && diagTokIs(e.at[i + 1], "::")) used++;
    if (used > kLabelCount) {
      diagReport("error", diagExpOffset(i), "too many labels: the program may use %d (a while loop takes 3, a do loop 2, an if block 1, a label 1)",
                 kLabelCount);
      return;
    }
  }
  diagReport("error", 0, "too many labels: the program may use %d", kLabelCount);
}

// ---- the back end ----

// True when the x86-line token tok is an op-text constant behind its 'c' ("c##s20#..."): the
// asm statement spells it without the 'c'. Every constant prefix begins with the same '#'.
bool isOpConstant(const char* tok) { return tok[0] == 'c' && tok[1] == kIntConstPrefix[0]; }
static_assert(kIntConstPrefix[0] == kDoubleConstPrefix[0] && kIntConstPrefix[0] == kStringConstPrefix[0]);

// The decimal number of a cell or label operand at p, where a digit stands; a number past
// INT32_MAX reads as INT32_MAX, as every cell and label limit refuses it.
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
  int best = -1, bestScore = -1;
  for (int i = 0; i + 1 < e.count; i++) {
    if (!diagTokIs(e.at[i], "asm") || e.at[i + 1].p[0] != '"') continue;
    int score = asmScore(e, i, tok, n);
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

// Whether p lies in the buffer [start, end).
bool inRange(const char* p, const char* start, const char* end) { return p && start && p >= start && p < end; }

// The line a back-end stage refused, as the messages show it.
struct BackLine {
  const char* line;         // at be->errorPos, or empty
  bool asmText;             // in the asm text (the assembler's), not the op text
  char shown[80];           // its first 70 bytes
  const char* tok[kMaxTokens];
  int n;
};

// Reads the line at be->errorPos into l.
void readBackLine(BackLine* l) {
  const BackEndState* be = diagProgram.be;
  l->line = be && be->errorPos ? be->errorPos : "";
  l->asmText = be && (inRange(l->line, be->asmBuf, be->asmEnd) || inRange(l->line, be->optBuf, be->optEnd));
  int len = 0;
  while (l->line[len] && l->line[len] != '\n' && len < 70) len++;
  diagShow(l->line, len, l->shown, sizeof l->shown);
  l->n = splitLine(l->line, l->tok);
  if (l->n < 0) l->n = kMaxTokens;
}

// A cell past the data area or a label past the label table on the line: the variable or
// the label that did not fit. False when the line names neither.
bool reportRange(const BackLine& l) {
  Show s;
  for (int i = 0; i < l.n; i++) {
    const char* t = l.tok[i];
    if (diagIsLetterAndDigit(t, 'g')) {
      int cell = operandNumber(t + 1);
      if (cell < kDataAreaSize / 16) continue;
      const char* name = diagName(cell - kNamedCellFirst);
      const char* operand[1] = {name};
      int at = name && diagIsNamed(name) ? diagLocateOp(nullptr, operand, 1, 0) : -1;
      diagReport("error", diagExpOffset(at),
                 "too many variables: %s%s%s needs cell %d, and the data area has %d cells; variables and intermediate results "
                 "are numbered from %d in order of first appearance",
                 name ? "`" : "", name ? showTok(name, s) : "a name", name ? "`" : "", cell, kDataAreaSize / 16, kNamedCellFirst);
      return true;
    }
    if (diagIsLetterAndDigit(t, 'L') && operandNumber(t + 1) >= kLabelCount) {
      reportLabelCount();
      return true;
    }
  }
  return false;
}

// A division of the op text by $i05 ("i005"), which every division overwrites. False for
// any other line.
bool reportDivisionByEdx(const BackLine& l) {
  if (l.n < 4 || l.asmText || (strncmp(l.tok[0], "s3div", 5) != 0 && strncmp(l.tok[0], "s3mod", 5) != 0) || !tokenEquals(l.tok[3], "i005"))
    return false;
  const char* ops[] = {"/", "%", "/=", "%=", nullptr};
  const char* operand[1] = {"$i05"};
  diagReport("error", diagExpOffset(diagLocateOp(ops, operand, 1, 0)), "a division by `$i05` is refused: every division overwrites `$i05` (EDX)");
  return true;
}

// A register variable past $i05 or $f05 on the line. False when it has none.
bool reportNoSuchRegister(const BackLine& l) {
  for (int i = 1; i < l.n; i++) {
    const char* t = l.tok[i];
    if ((t[0] == 'i' || t[0] == 'f') && t[1] == '0' && t[2] == '0' && t[3] >= '6' && t[3] <= '9') {
      char reg[8] = {'$', t[0], '0', t[3], 0};
      const char* operand[1] = {reg};
      diagReport("error", diagExpOffset(diagLocateOp(nullptr, operand, 1, 0)), "`%s` is not a register variable: there are `$%c00` to `$%c05`", reg, t[0],
                 t[0]);
      return true;
    }
  }
  return false;
}

// What kind of operand the token t of the line is, where its form shows that it cannot stand
// there: an op-text operand that reached an x86 line, or a constant of the other type; null
// when it may.
const char* misplacedOperand(const BackLine& l, const char* t) {
  const char* op = l.tok[0];
  if (l.asmText) {
    if (diagIsLetterAndDigit(t, 'i') || diagIsLetterAndDigit(t, 'f')) return "a register variable of the op text";
    if (diagIsLetterAndDigit(t, 'L') && op[0] != 'J' && !tokenEquals(op, "label")) return "a label";
    return nullptr;
  }
  if (t[0] != 'c') return nullptr;
  if (strstr(op, "_s20") && diagHasConstantTag(t + 1, kDoubleConstPrefix)) return "a double constant, in an int operation";
  if (strstr(op, "_f40") && !strstr(op, "_s20") && diagHasConstantTag(t + 1, kIntConstPrefix)) return "an int constant, in a double operation";
  return nullptr;
}

// The first operand of the line that cannot stand where it does. False when none shows.
bool reportMisplacedOperand(const BackLine& l, int offset, const char* where) {
  Show s;
  for (int i = 1; i < l.n; i++) {
    const char* kind = misplacedOperand(l, l.tok[i]);
    if (!kind) continue;
    diagReport("error", offset, "%s cannot compile `%s`: the operand `%s` (%s) cannot stand there", where, l.shown, showTok(l.tok[i], s), kind);
    return true;
  }
  return false;
}

// The codes whose message names only the line.
struct CodeRow {
  int code;
  const char* format;  // %s: the line
};
constexpr CodeRow kLineCodes[] = {
    {kErrOperand, "the operands of `%s` are malformed: a wrong count, or a constant, label, condition or register it cannot read"},
    {kErrUndefined, "`%s` jumps to a label that is never defined"},
    {kErrTwice, "`%s` defines a label that is defined twice"},
    {kErrRange, "`%s` names a cell or label out of range"},
};

// The message of the code (or of a fatal message, fatal) for the line, at the source offset
// of its asm statement or the start; where names the stage.
void reportBackCode(int code, bool fatal, const BackLine& l, int offset, const char* where) {
  Show s;
  if (fatal) {
    if (l.asmText) diagReport("error", offset, "the assembler does not know a register of `%s` (registers are written `$EAX`, `$EBX`, ...)", l.shown);
    else diagReport("error", offset, "a double operation of `%s` got an operand that is not a double", l.shown);
    return;
  }
  for (const CodeRow& row : kLineCodes) {
    if (row.code != code) continue;
    diagReport("error", offset, row.format, l.shown);
    return;
  }
  if (code == kErrUnknown) {
    diagReport("error", offset, "%s does not know the operation `%s`", where, l.n > 0 ? showTok(l.tok[0], s) : "");
  } else if (code == kErrTokens) {
    diagReport("error", offset, "`%s...` has more than %d tokens on one line", l.shown, kMaxTokens);
  } else if (code == kErrMargin) {
    diagReport("error", offset, "the program does not fit: its code and constants would pass %d bytes, or an asm text %d bytes",
               kLargeCodeSize, kAsmTextSize);
  } else if (l.n >= 2 && l.tok[1][0] == 'c' && (l.asmText || l.tok[0][0] == 's')) {
    diagReport("error", offset, "%s cannot compile `%s`: a constant (`%s`) cannot be its destination", where, l.shown, showTok(l.tok[1], s));
  } else {
    diagReport("error", offset, "%s cannot compile `%s`: it does not take this form of operand", where, l.shown);
  }
}

// The located error of a back-end stage that returned the code (fatal: that ended with a
// fatal message) at be->errorPos: what the source tells first, then the line's own words.
void reportBack(int code, bool fatal) {
  BackLine l;
  readBackLine(&l);
  if (code == kErrUndefined && reportLabels(false)) return;
  if (code == kErrTwice && reportLabels(true)) return;
  if (code == kErrRange && reportRange(l)) return;
  if (code == kErrForm && reportDivisionByEdx(l)) return;
  if (reportNoSuchRegister(l)) return;
  int at = locateAsm(l.line);
  int offset = at >= 0 ? diagExpOffset(at) : 0;
  const char* where = l.asmText ? "the assembler" : "the code generator";
  if (!fatal && (code == kErrOperand || code == kErrForm) && l.n >= 2 && reportMisplacedOperand(l, offset, where)) return;
  reportBackCode(code, fatal, l, offset, where);
}

// What the signal of a run fault means, in the words of the message.
const char* faultWords(int sig) {
  switch (sig) {
    case SIGFPE: return "an int division or remainder by zero, or -2147483648 divided by -1";
    case SIGSEGV: return "a bad memory access";
    case SIGILL: return "an illegal instruction";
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
bool diagReportFaultLine(const char* line, int ordinal, int sig) {
  const char* what = faultWords(sig);
  if (!diagTypesReady()) return false;
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  if (n <= 0) return false;
  int at = -1;
  if (tokenEquals(tok[0], "asm")) {
    const BuiltinEntry* b = diagCalledBuiltin(line);
    at = b ? locateCall(b, ordinal) : locateAsm(line + 5);
  } else {
    at = locateOperation(tok, n, ordinal);
  }
  if (at < 0) return false;
  diagReport("error", diagExpOffset(at), "the run stopped here: %s", what);
  return true;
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

void diagBackFailure(int code) {
  diagWarnings();
  reportBack(code, false);
}

void diagBackFatal() { reportBack(kErrForm, true); }
