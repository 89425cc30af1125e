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
// statements get temporaries of different numbers.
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
  return true;
}

bool isAsmIL(const char* p) { return p[0] == 'a' && p[1] == 's' && p[2] == 'm' && static_cast<unsigned char>(p[3]) <= 0x20; }

// The IL line that the typing pass turned into op line number index (n0sysEnt is 0), walking
// the IL as that pass does: an asm line ends at its closing quote, others at their "\n".
const char* ilLineOf(const char* il, int index, int* ordinal) {
  const char* p = il;
  const char* found = nullptr;
  size_t foundLen = 0;
  for (int k = 1;; k++) {
    while (*p && static_cast<unsigned char>(*p) <= 0x20) p++;
    if (!*p) return nullptr;
    const char* end;
    if (isAsmIL(p)) {
      const char* q = strchr(p, '"');
      end = q ? strchr(q + 1, '"') : nullptr;
      end = end ? end + 1 : p + strlen(p);
    } else {
      end = strchr(p, '\n');
      if (!end) end = p + strlen(p);
    }
    if (k == index) {
      found = p;
      foundLen = static_cast<size_t>(end - p);
      break;
    }
    p = end;
  }
  // Equal lines before it: the statement is the ordinal-th of its equals in the source.
  *ordinal = 0;
  for (const char* s = il; s < found; s++) {
    if ((s == il || s[-1] == '\n') && sameLine(s, found, foundLen)) (*ordinal)++;
  }
  return found;
}

void onRunFault(int sig, unsigned long address) {
  const DiagRun* run = runPasses(kPassStatement);
  const DiagProgram& d = diagProgram;
  const DiagAsmRecord* asmRecords = d.asmRecords;
  const DiagOpRecord* opRecords = d.opRecords;
  if (run->failedPass > kPassStatement && d.asmCount > 0 && d.opCount > 0 && address >= asmRecords[0].address &&
      address < asmRecords[d.asmCount - 1].address + kLineMargin) {
    int a = d.asmCount - 1;
    while (a > 0 && asmRecords[a].address > address) a--;
    long offset = asmRecords[a].textOffset;
    int o = d.opCount - 1;
    while (o > 0 && opRecords[o].asmOffset > offset) o--;
    // Its number among the op text's lines, counted from n0sysEnt, the first line compiled.
    int index = 0;
    for (const char* p = opRecords[0].line; p < opRecords[o].line; p++) index += *p == '\n';
    int ordinal = 0;
    const char* il = ilLineOf(run->text[kPassStatement], index, &ordinal);
    if (il && diagReportFaultLine(il, ordinal, sig)) return;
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
