// Run faults back to their statement: the code generator of either tier and the assembler
// tell, through their line hooks, where each op line's asm lines start and where each asm
// line's code starts; the faulting instruction's address then names an asm line, the asm line
// its op line, the op line its IL line (one op line an IL line, after n0sysEnt), and the IL
// line its statement. The records start at the code generator's begin call, so they hold the
// op lines of the last generator that ran and the asm lines of the one assembly of its text.
#include <cstdlib>
#include <cstring>

#include "asm/asm.h"
#include "diag/map.h"
#include "front/il.h"
#include "runtime/runtime.h"
#include "text/layout.h"
#include "text/linehooks.h"
#include "text/text.h"

namespace {

// A code generator starts on the op text: a new asm text, whose lines are assembled anew.
void beginLines() {
  diagProgram.opCount = 0;
  diagProgram.asmCount = 0;
}

void noteOpLine(const char* line, long asmOffset) {
  DiagProgram& d = diagProgram;
  if (d.opCount < kOpRecords) d.opRecords[d.opCount++] = {line, asmOffset};
}

void noteAsmLine(long textOffset, unsigned long address) {
  DiagProgram& d = diagProgram;
  if (d.asmCount < kAsmRecords) d.asmRecords[d.asmCount++] = {textOffset, address};
}

// Whether the IL line at a equals the n bytes at b, any temporary matching any other: equal
// statements get temporaries of different numbers. The line at a must end there too, so that
// "x / b" is not taken for "x / bb".
bool sameLine(const char* a, const char* b, size_t n) {
  const char* bEnd = b + n;
  while (b < bEnd) {
    if (isTemporary(a) && isTemporary(b)) {
      a += tokenLength(a);
      b += tokenLength(b);
      continue;
    }
    if (*a != *b) return false;
    a++, b++;
  }
  return static_cast<unsigned char>(*a) <= 0x20;
}

size_t lineLength(const char* p) {
  const char* end = strchr(p, '\n');
  return end ? static_cast<size_t>(end - p) : strlen(p);
}

// The line after the one at p, and the start of the one before the line at p (null for the
// first: the IL text starts with "\n").
const char* nextLine(const char* p) { return p + lineLength(p) + (p[lineLength(p)] == '\n'); }
const char* previousLine(const char* il, const char* p) {
  if (p <= il + 1) return nullptr;
  const char* q = p - 1;
  while (q > il && q[-1] != '\n') q--;
  return q;
}

// Whether the IL line at p computes into a temporary, as the lines of a condition do.
bool writesTemporary(const char* p) {
  const char* tok[kMaxTokens];
  int n = splitLine(p, tok);
  return n >= 3 && (tokenEquals(tok[0], "=2") || tokenEquals(tok[0], "=3")) && isTemporary(tok[2]);
}

// The line ":: label" before the line at p, or null.
const char* labelBefore(const char* il, const char* p, const char* label) {
  for (const char* q = previousLine(il, p); q; q = previousLine(il, q))
    if (q[0] == ':' && q[1] == ':' && q[2] == ' ' && tokenEquals(q + 3, label)) return q;
  return nullptr;
}

// Whether the do loop whose jump back goes to the label was written as a while loop (and not
// as a do loop, maybe inside an if block of the same condition): doPass numbers the loops in
// the order of their starts, three labels each from the run's first label.
bool madeFromWhile(const char* label) {
  if (label[0] != '$' || label[1] != 'L' || tokenLength(label) != 10) return false;
  uint32_t taken = static_cast<uint32_t>(strtoul(label + 2, nullptr, 16)) - static_cast<uint32_t>(diagProgram.runFirstLabel);
  if (taken % 3 != 0) return false;
  uint32_t k = taken / 3;
  DiagTokens e = expandedTokens();
  for (int i = 0; i < e.count; i++) {
    // A for loop is a while loop once the for pass has lowered it.
    if (diagIsLoopStart(e, i) && k-- == 0) return !diagTokIs(e.at[i], "do");
  }
  return false;
}

// For a line of the test at the end of a loop made from a while, its twin in the test of the
// if block around the loop: both come from the one condition of the source. The lines into
// temporaries before the jump back ("ifgoto ... L") are compared, from the end, with those
// before the if block's own jump, which stands right before ":: L". Null for any other line.
const char* whileTwin(const char* il, const char* line) {
  if (!writesTemporary(line)) return nullptr;
  int distance = 1;
  const char* jump = nextLine(line);
  for (; writesTemporary(jump); distance++) jump = nextLine(jump);
  const char* tok[kMaxTokens];
  if (splitLine(jump, tok) != 5 || !tokenEquals(tok[0], "ifgoto") || !madeFromWhile(tok[4])) return nullptr;
  const char* top = labelBefore(il, line, tok[4]);
  const char* twin = top ? previousLine(il, top) : nullptr;
  if (!twin || !tokenEquals(twin, "ifgoto")) return nullptr;
  const char* own = jump;
  for (int k = 0; k < distance; k++) {
    own = previousLine(il, own);
    twin = previousLine(il, twin);
    if (!twin || !writesTemporary(twin) || !sameLine(twin, own, lineLength(own))) return nullptr;
  }
  return twin;
}

// The number of IL lines before the line found (n bytes) that equal it: the statement is the
// ordinal-th of its equals in the source. The test at the end of a loop made from a while
// counts as its twin, the condition's one place.
int equalsBefore(const char* il, const char* found, size_t n) {
  const char* twin = whileTwin(il, found);
  const char* counted = twin ? twin : found;
  int equals = 0;
  for (const char* s = il; s < counted; s++) {
    if ((s == il || s[-1] == '\n') && sameLine(s, found, n) && !whileTwin(il, s)) equals++;
  }
  return equals;
}

// Whether the op line at p is a conversion through the cell 252 that the typing pass writes
// beside the op line of an IL line (before it, or after it for an int result into a double):
// no IL line of its own.
bool isConversionLine(const char* p) {
  if (hasPrefix(p, "s2cnv_f40_s20 f252 ") || hasPrefix(p, "s2cnv_s20_f40 i252 ")) return true;
  if (!hasPrefix(p, "s2cnv_")) return false;
  const char* last = skipToken(skipToken(p));
  return hasPrefix(last, "i252") || hasPrefix(last, "f252");
}


// The IL line that the typing pass turned into op line number index (n0sysEnt is 0), walking
// the IL as that pass does: an asm line ends at its closing quote, others at their "\n".
const char* ilLineOf(const char* il, int index, int* ordinal) {
  const char* p = il;
  const char* found = nullptr;
  size_t foundLen = 0;
  for (int k = 1;; k++) {
    while (*p && static_cast<unsigned char>(*p) <= 0x20) p++;
    if (!*p) return nullptr;
    const char* end = ilLineEnd(p);
    // A declaration's line and a parameter's have no op line: they count for none.
    if (!ilLineWritesOps(p)) k--;
    if (k == index) {
      found = p;
      foundLen = static_cast<size_t>(end - p);
      break;
    }
    p = end;
  }
  *ordinal = equalsBefore(il, found, foundLen);
  return found;
}

// The op record whose code holds the address, or -1 outside the compiled code.
int opRecordAt(unsigned long address) {
  const DiagProgram& d = diagProgram;
  const DiagAsmRecord* asmRecords = d.asmRecords;
  if (d.asmCount == 0 || d.opCount == 0 || address < asmRecords[0].address ||
      address >= asmRecords[d.asmCount - 1].address + kLineMargin)
    return -1;
  int a = d.asmCount - 1;
  while (a > 0 && asmRecords[a].address > address) a--;
  long offset = asmRecords[a].textOffset;
  int o = d.opCount - 1;
  while (o > 0 && d.opRecords[o].asmOffset > offset) o--;
  return o;
}

// The IL line of op record o in the IL text il, and its ordinal among equal lines.
const char* ilLineOfRecord(const char* il, int o, int* ordinal) {
  const DiagOpRecord* opRecords = diagProgram.opRecords;
  // Its number among the op text's lines, counted from n0sysEnt, the first line compiled.
  int index = 0;
  for (const char* p = opRecords[0].line; p < opRecords[o].line; p++)
    if (*p == '\n') index += !isConversionLine(p + 1);
  *ordinal = 0;
  return ilLineOf(il, index, ordinal);
}

// Whether op record o lies inside a function: an entry line before it, and no end after that.
bool insideFunction(int o) {
  const DiagOpRecord* r = diagProgram.opRecords;
  for (int k = o; k >= 0; k--) {
    if (hasPrefix(r[k].line, "n4func ")) return true;
    if (hasPrefix(r[k].line, "n1fend ")) return false;
  }
  return false;
}

// The expanded index of the statement whose code holds the address, or -1.
int statementAt(const char* il, unsigned long address, int sig, int* record) {
  *record = opRecordAt(address);
  if (*record < 0) return -1;
  int ordinal;
  const char* line = ilLineOfRecord(il, *record, &ordinal);
  return line ? diagLocateFaultLine(line, ordinal, sig) : -1;
}

constexpr int kCallsShown = kCallsKept;   // the notes of a backtrace before "... more calls"

// The notes of the calls on the way to a fault, innermost first, from call k of the chain
// the runtime read: each at its call, up to the call from the main program.
void reportCalls(const char* il, int k) {
  const CallChain& c = runCallChain;
  int shown = 0, last = -1;
  for (; k < c.kept; k++) {
    int record;
    // The return address follows the call: the byte before it is the call's.
    int at = statementAt(il, c.returns[k] - 1, 0, &record);
    if (record < 0) return;
    if (at >= 0 && shown < kCallsShown) {
      diagReport("note", diagExpOffset(at), "called from here");
      shown++;
      last = at;
    }
    if (!insideFunction(record)) return;
  }
  if (c.total > c.kept && last >= 0) diagReport("note", diagExpOffset(last), "... and %d more calls", c.total - c.kept);
}

void onRunFault(int sig, unsigned long address) {
  const DiagRun* run = runPasses(kPassStatement);
  if (run->failedPass > kPassStatement) {
    const char* il = run->text[kPassStatement];
    if (sig == kStackFault) {
      // At the entry of the function called one call too deep: the error is at that call.
      int record;
      int at = runCallChain.kept > 0 ? statementAt(il, runCallChain.returns[0] - 1, 0, &record) : -1;
      if (at >= 0) {
        diagReportStackFault(at);
        if (insideFunction(record)) reportCalls(il, 1);
        return;
      }
    } else {
      int o = opRecordAt(address);
      int ordinal = 0;
      const char* line = o >= 0 ? ilLineOfRecord(il, o, &ordinal) : nullptr;
      if (line && diagReportFaultLine(line, ordinal, sig)) {
        if (insideFunction(o)) reportCalls(il, 0);
        return;
      }
    }
  }
  diagReportFaultSites(sig);
}

}  // namespace

void diagBackEndHooks() {
  DiagProgram& d = diagProgram;
  if (!d.opRecords) d.opRecords = static_cast<DiagOpRecord*>(calloc(kOpRecords, sizeof(DiagOpRecord)));
  if (!d.asmRecords) d.asmRecords = static_cast<DiagAsmRecord*>(calloc(kAsmRecords, sizeof(DiagAsmRecord)));
  if (!d.opRecords || !d.asmRecords) return;
  codegenBeginHook = beginLines;
  codegenLineHook = noteOpLine;
  asmLineHook = noteAsmLine;
  runFaultHook = onRunFault;
}
