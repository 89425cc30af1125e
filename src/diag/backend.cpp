// Back-end errors and run faults: labels from the source's own definitions and uses, capacity
// codes from the line concerned and the name table, asm lines from the asm statements of the
// source, and the statement at fault of a run.
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
        const char* name = diagName(cell - kNamedCellFirst);
        const char* operand[1] = {name};
        int at = name && diagIsNamed(name) ? diagLocateOp(nullptr, operand, 1, 0) : -1;
        diagReport("error", diagExpOffset(at),
                   "too many variables: %s%s%s needs cell %d, and the data area has %d cells; variables and intermediate results "
                   "are numbered from %d in order of first appearance",
                   name ? "`" : "", name ? showTok(name, s1) : "a name", name ? "`" : "", cell, kDataAreaSize / 16, kNamedCellFirst);
        return;
      }
      if (t[0] == 'L' && t[1] >= '0' && t[1] <= '9' && atoi(t + 1) >= kLabelCount) {
        reportLabelCount();
        return;
      }
    }
  }
  if (code == kErrForm && n >= 4 && !asmText && (strncmp(tok[0], "s3div", 5) == 0 || strncmp(tok[0], "s3mod", 5) == 0) &&
      tokenEquals(tok[3], "i005")) {
    const char* ops[] = {"/", "%", "/=", "%=", nullptr};
    const char* operand[1] = {"$i05"};
    diagReport("error", diagExpOffset(diagLocateOp(ops, operand, 1, 0)), "a division by `$i05` is refused: every division overwrites `$i05` (EDX)");
    return;
  }
  for (int i = 1; i < n; i++) {
    const char* t = tok[i];
    if ((t[0] == 'i' || t[0] == 'f') && t[1] == '0' && t[2] == '0' && t[3] >= '6' && t[3] <= '9') {
      char reg[8] = {'$', t[0], '0', t[3], 0};
      const char* operand[1] = {reg};
      diagReport("error", diagExpOffset(diagLocateOp(nullptr, operand, 1, 0)), "`%s` is not a register variable: there are `$%c00` to `$%c05`", reg, t[0],
                 t[0]);
      return;
    }
  }
  int at = locateAsm(line);
  int offset = at >= 0 ? diagExpOffset(at) : 0;
  const char* where = asmText ? "the assembler" : "the code generator";
  if (!fatal && (code == kErrOperand || code == kErrForm) && n >= 2) {
    // The operand at fault, where its form tells: an op-text operand that reached an x86
    // line, or a constant of the other type.
    for (int i = 1; i < n; i++) {
      const char* t = tok[i];
      const char* kind = nullptr;
      if (asmText && (t[0] == 'i' || t[0] == 'f') && t[1] >= '0' && t[1] <= '9') kind = "a register variable of the op text";
      if (asmText && t[0] == 'L' && t[1] >= '0' && t[1] <= '9' && tok[0][0] != 'J' && !tokenEquals(tok[0], "label")) kind = "a label";
      if (!asmText && strstr(tok[0], "_s20") && strncmp(t, "c##f40", 6) == 0) kind = "a double constant, in an int operation";
      if (!asmText && strstr(tok[0], "_f40") && !strstr(tok[0], "_s20") && strncmp(t, "c##s20", 6) == 0)
        kind = "an int constant, in a double operation";
      if (!kind) continue;
      diagReport("error", offset, "%s cannot compile `%s`: the operand `%s` (%s) cannot stand there", where, shown, showTok(t, s2), kind);
      return;
    }
  }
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
    diagReport("error", offset, "the program does not fit: its code and constants would pass %d bytes, or an asm text %d bytes",
               kLargeCodeSize, kAsmTextSize);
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

}  // namespace

// What the signal of a run fault means, in the words of the message.
static const char* faultWords(int sig) {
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
      if (diagIsNamed(tok[i]) || diagIsRegister(tok[i]) || tok[i][0] == '#') operands[m++] = tok[i];
    char op[8] = "";
    if (!jump && n >= 2) copyToken(tok[1], op, sizeof op);
    const char* ops[2] = {op, nullptr};
    at = diagLocateOp(op[0] ? ops : nullptr, operands, m, ordinal);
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
          for (int m = 0; m < diagNameCount() && k < 0; m++)
            if (tokenLength(diagName(m)) == o.len && memcmp(diagName(m), o.p, o.len) == 0) k = m;
          if (k >= 0 && diagNameType(k) == kTypeF40) site = false;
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
