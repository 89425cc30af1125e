// genCodeOpt: the optimizing tier's sweep over the planned op lines, the helpers its handlers
// share, and the control handlers: entry and return, labels, jumps, alignment, built-in calls.
//
// At every label and jump nothing is left in EAX or on the x87 stack above the residents that
// a later line needs from memory, so every path into a label finds the same state: the chosen
// registers and the residents hold their cells' values, all other values are in their cells.
#include <cstdarg>
#include <cstddef>

#include "opt/optgen.h"
#include "text/layout.h"
#include "text/linehooks.h"
#include "text/operand.h"

namespace opt {

namespace {

// Room every op line may write, flushes included: at most a dozen lines of a few operands
// (plan.cpp declines longer operands than kMaxOperand), or the call sequence.
constexpr int kLineRoom = 1024 + 16 * kMaxOperand;

// Room line l may write: kLineRoom, and twice its operands where they are longer than
// kMaxOperand (only a text constant may be).
std::ptrdiff_t lineRoom(const Line& l) {
  std::ptrdiff_t room = kLineRoom;
  for (int i = 1; i < l.count; i++) room += 2 * tokenLength(l.tok[i]);
  return room;
}

// Writes v in decimal at buf (NUL-terminated).
void decimal(char* buf, uint32_t v) { *writeDecimal(buf, v, 1) = 0; }

// Writes the token of data cell n ("g" and its number) at buf, 16 bytes.
void cellToken(char* buf, int n) {
  buf[0] = 'g';
  decimal(buf + 1, static_cast<uint32_t>(n));
}

// Writes v as an address constant ("c0x" and eight hexadecimal digits) at buf, 12 bytes.
void hexConstant(char* buf, uint32_t v) { *writeAddressConstant(buf, v) = 0; }

// The place a resident x87 value is parked during a built-in call: its cell, or the
// RuntimeContext's fpSave element of its register variable.
void residentHome(const Gen* g, int slot, char* buf) {
  int cell = g->plan->residentCell[slot];
  if (cell >= 0) {
    char name[16];
    cellToken(name, cell);
    const char* text = memText(g, name, true);
    int i = 0;
    for (; text[i]; i++) buf[i] = text[i];
    buf[i] = 0;
    return;
  }
  uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->st->runtime));
  buf[0] = 'Q';
  buf[1] = '[';
  char* end = writeDecimal(buf + 2, base + kFpSaveStride * g->plan->residentRegVar[slot], 1);
  end[0] = ']';
  end[1] = 0;
}

// n0sysEnt: save the caller's registers, load the chosen cells into their registers and push
// the residents (a register variable starts as 0.0).
void genSysEnt(Gen* g) {
  const Plan& p = *g->plan;
  emit(g, "PUSHAD\n");
  if (p.baseReg != kNoReg) {
    uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->st->dataArea)) + 8;
    char text[16];
    hexConstant(text, base);
    emit(g, "MOV %s %s\n", kX86RegNames[p.baseReg], text);
  }
  for (int c = 0; c < p.cells; c++) {
    if (p.intReg[c] == kNoReg || !p.loadAtEntry[c]) continue;
    char cell[16];
    cellToken(cell, c);
    emit(g, "MOV %s %s\n", kX86RegNames[p.intReg[c]], memText(g, cell, false));
  }
  for (int s = p.fpResidents - 1; s >= 0; s--) {
    if (p.residentCell[s] < 0) {
      emit(g, "FLDZ\n");
    } else if (!p.loadAtEntry[p.residentCell[s]]) {
      emit(g, "FLDZ\n");   // a place for a value the program sets before it reads it
    } else {
      char cell[16];
      cellToken(cell, p.residentCell[s]);
      emit(g, "FLD %s\n", memText(g, cell, true));
    }
  }
}

// n0sysRet: pop the x87 stack, restore the caller's registers, return.
void genSysRet(Gen* g) {
  for (int i = g->fpCount + g->plan->fpResidents; i > 0; i--) emit(g, "FSTPR $ST0\n");
  g->fpCount = 0;
  emit(g, "POPAD\nRET\n");
}

// n1call_ext f: the residents are parked (a C function may use every x87 register), the
// general registers saved by PUSHAD, the context's address passed as the one argument.
void genCall(Gen* g, const Line& l) {
  flushAll(g);
  const Plan& p = *g->plan;
  char home[24];
  for (int s = 0; s < p.fpResidents; s++) {
    residentHome(g, s, home);
    emit(g, "FSTP %s\n", home);
  }
  uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->st->runtime));
  char context[16];
  hexConstant(context, base);
  emit(g, "PUSHAD\nPUSH %s\nCALL %s\nPOP $EAX\nPOPAD\n", context, l.tok[1]);
  for (int s = p.fpResidents - 1; s >= 0; s--) {
    residentHome(g, s, home);
    emit(g, "FLD %s\n", home);
  }
  // A built-in's int result lands in i240: a cached argument cell is stale.
  if (!g->eaxDirty) g->eaxTok = nullptr;
}

// Translates line l by its kind. fp0Shadow follows the default tier's cached double: a
// double result names it; entry and return, labels, jumps, calls and double compares end it.
void genLine(Gen* g, const Line& l) {
  switch (l.kind) {
    case OpKind::kSysEnt: genSysEnt(g); g->fp0Shadow = nullptr; break;
    case OpKind::kSysRet: genSysRet(g); g->fp0Shadow = nullptr; break;
    case OpKind::kCopyInt: genCopyInt(g, l); break;
    case OpKind::kArithInt: genArithInt(g, l); break;
    case OpKind::kShift: genShift(g, l); break;
    case OpKind::kDivMod: genDivMod(g, l); break;
    case OpKind::kAlign: emit(g, "align %s\n", l.tok[1]); break;
    case OpKind::kLabel:
      flushAll(g);
      // a loop's first instruction at the start of a fetch block
      if (l.loopHead) emit(g, "align 16\n");
      emit(g, "label %s\n", l.tok[1]);
      g->eaxTok = nullptr;
      g->fp0Shadow = nullptr;
      break;
    case OpKind::kJump:
      flushAll(g);
      emit(g, "JMP %s\n", l.tok[1]);
      g->eaxTok = nullptr;
      g->fp0Shadow = nullptr;
      break;
    case OpKind::kJumpInt: genJumpInt(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kCall: genCall(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kSetInt: genSetInt(g, l); break;
    case OpKind::kConvert: genConvert(g, l); g->fp0Shadow = l.tok[1]; break;
    case OpKind::kArithFp: genArithFp(g, l); g->fp0Shadow = l.tok[1]; break;
    case OpKind::kCopyFp: genCopyFp(g, l); g->fp0Shadow = l.tok[1]; break;
    case OpKind::kJumpFp: genJumpFp(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kSetFp: genSetFp(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kArrayDecl: genArrayDecl(g, l); break;
    case OpKind::kCheck: genCheck(g, l); break;
    case OpKind::kLoadInt: genLoadInt(g, l); break;
    case OpKind::kStoreInt: genStoreInt(g, l); break;
    case OpKind::kLoadFp: genLoadFp(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kStoreFp: genStoreFp(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kFuncBegin: genFuncBegin(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kFuncEnd: genFuncEnd(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kReturn: genReturn(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kArg: genArg(g, l); break;
    case OpKind::kCallFn: genCallFn(g, l); break;
    case OpKind::kArrayArg: genArrayArg(g, l); break;
    case OpKind::kCheckDim: genCheckDim(g, l); break;
    case OpKind::kUnaryFp: genUnaryFp(g, l); g->fp0Shadow = l.tok[1]; break;
    case OpKind::kAtan2: genAtan2(g, l); g->fp0Shadow = l.tok[1]; break;
    case OpKind::kTruncate: genTruncate(g, l); g->fp0Shadow = nullptr; break;
    case OpKind::kDeclined: decline(g); break;   // the plan has declined such a program
  }
}

// A value nothing reads any more needs no place: EAX and the spare register forget it, the
// x87 stack pops it.
void dropDeadValues(Gen* g) {
  if (g->eaxDirty && !liveAfter(g, g->eaxTok)) g->eaxDirty = false;
  if (g->spareTok && !liveAfter(g, g->spareTok)) g->spareTok = nullptr;
  while (g->fpCount > 0 && (!g->fp[g->fpCount - 1].tok || !liveAfter(g, g->fp[g->fpCount - 1].tok))) {
    emit(g, "FSTPR $ST0\n");
    g->fpCount--;
  }
}

}  // namespace

void emit(Gen* g, const char* format, ...) {
  va_list args;
  va_start(args, format);
  g->out = formatLineV(g->out, format, args);
  va_end(args);
}

bool isConst(const char* tok) { return tok[0] == 'c'; }

const char* memText(const Gen* g, const char* tok, bool x87) {
  int cell = gCell(tok);
  if (g->plan->baseReg == kNoReg || cell < 0) return tok;
  char* buf = g->based[g->basedNext];
  g->basedNext = (g->basedNext + 1) % 8;
  buf[0] = x87 ? 'Q' : 'M';
  buf[1] = '[';
  const char* reg = kX86RegNames[g->plan->baseReg];
  for (int i = 0; i < 4; i++) buf[2 + i] = reg[i];
  buf[6] = '+';
  char* end = writeDecimal(buf + 7, static_cast<uint32_t>(cell) * kCellSize, 1);
  end[0] = ']';
  end[1] = 0;
  return buf;
}

void writeJump(Gen* g, const Line& l, const char* cond, const char* inverse) {
  const std::vector<Line>& lines = g->plan->lines;
  std::size_t i = static_cast<std::size_t>(g->line);
  const char* target = l.tok[l.count - 1];
  int32_t here = -1, there = -2;
  if (i + 2 < lines.size() && lines[i + 1].kind == OpKind::kJump && lines[i + 2].kind == OpKind::kLabel &&
      parseNumber(target + 1, &here) && parseNumber(lines[i + 2].tok[1] + 1, &there) && here == there) {
    emit(g, "J%s %s\n", inverse, lines[i + 1].tok[1]);
    g->skipNext = true;
    return;
  }
  emit(g, "J%s %s\n", cond, target);
}

bool liveAfter(const Gen* g, const char* tok) {
  int s = findUse(g->plan->uses, tok);
  return s >= 0 && g->plan->uses.last[s] > g->line;
}

bool definedHere(const Gen* g, const char* tok) {
  if (!isVersioned(tok)) return false;
  int s = findUse(g->plan->uses, tok);
  return s >= 0 && g->plan->uses.first[s] == g->line;
}

bool usedFrom(const Gen* g, const char* tok) {
  int s = findUse(g->plan->uses, tok);
  return s >= 0 && g->plan->uses.last[s] >= g->line;
}

int intHome(const Gen* g, const char* tok) {
  int v = regVarNumber(tok, 'i');
  if (v >= 0) return kRegVarX86[v];
  int cell = gCell(tok);
  return cell >= 0 ? g->plan->intReg[cell] : kNoReg;
}

int memCell(const char* tok) {
  int cell = gCell(tok);
  return cell >= 0 ? cell : argCell(tok);
}

void cellWritten(Gen* g, const char* tok) {
  int cell = memCell(tok);
  if (g->spareTok && cell >= 0 && memCell(g->spareTok) == cell) g->spareTok = nullptr;
  if (!g->eaxTok) return;
  // A frame slot is no cell: it is known by its text.
  bool slot = cell < 0 && tok[0] == 'M' && tokenEquals(g->eaxTok, tok);
  if (slot || (cell >= 0 && memCell(g->eaxTok) == cell)) {
    g->eaxTok = nullptr;
    g->eaxDirty = false;
  }
}

bool spareFree(const Gen* g) {
  return g->plan->spareReg != kNoReg && (!g->spareTok || !usedFrom(g, g->spareTok));
}

void saveEax(Gen* g, bool keepCurrentLine) {
  if (!g->eaxTok || !g->eaxDirty) return;
  bool live = keepCurrentLine ? usedFrom(g, g->eaxTok) : liveAfter(g, g->eaxTok);
  if (live && spareFree(g)) {
    emit(g, "MOV %s $EAX\n", kX86RegNames[g->plan->spareReg]);
    g->spareTok = g->eaxTok;
  } else if (live) {
    emit(g, "MOV %s $EAX\n", memText(g, g->eaxTok, false));
  }
  g->eaxDirty = false;
}

void flushAll(Gen* g) {
  saveEax(g, false);
  if (g->spareTok && liveAfter(g, g->spareTok)) {
    emit(g, "MOV %s %s\n", memText(g, g->spareTok, false), kX86RegNames[g->plan->spareReg]);
  }
  g->spareTok = nullptr;
  flushFpTemps(g, false);
}

}  // namespace opt

int genCodeOpt(const char* opText, char* out, char* outEnd, BackEndState* st) {
  using namespace opt;
  st->errorPos = opText;
  beginLineHooks();
  static Plan plan;
  // every way back to the default tier is told by a warning at the line concerned
  st->reason = Reason::kOptHandsBack;
  if (!makePlan(opText, st, &plan)) {
    st->errorPos = plan.declinedAt;
    return kOptDeclined;
  }
  clearArrays(st->arrays);
  if (outEnd - out < kLineRoom) return kOptDeclined;
  Gen g{};
  g.plan = &plan;
  g.st = st;
  g.out = out;
  *g.out++ = '\n';
  *g.out = 0;
  int n = static_cast<int>(plan.lines.size());
  for (int i = 0; i < n && !g.failed; i++) {
    const Line& l = plan.lines[i];
    if (outEnd - g.out < lineRoom(l)) return kOptDeclined;
    g.line = i;
    if (g.skipNext) {
      g.skipNext = false;
      g.eaxTok = nullptr;
      g.fp0Shadow = nullptr;
      continue;
    }
    st->errorPos = l.tok[0];
    // the line's code starts here, as the default tier tells the same hook
    noteLineHook(l.tok[0], g.out - out);
    genLine(&g, l);
    dropDeadValues(&g);
  }
  if (g.failed) return kOptDeclined;
  st->reason = Reason::kNone;
  return static_cast<int>(g.out - out);
}
