// The optimizing tier's function lines: the same frame, exit, arguments and calls as the
// default tier (codegen/functions.cpp), so that both tiers' functions run alike; the entry
// checks the stack's room and takes the frame its own cheaper way (writeEntry). The plan put
// the frame slots' memory operands ("M[$EBP-16]") in place of the slot operands, and the
// register variables of free registers in place of the busiest int slots' (plan.cpp,
// homeSlots): the entry saves those registers below the frame and loads or zeroes them, every
// return puts the caller's values back. A cell the plan keeps in a register stays there in the
// functions too: every piece of code reads and writes it there. Entries, ends, returns and
// calls leave nothing in EAX, in the spare register or on the x87 stack above the residents,
// as labels do: the callee may use all three.
//
//   n4func F0001 s20 1 4      ... (the default tier's entry) / PUSH $ECX / PUSH $EDX /
//                             PUSH $EAX / PUSH $EAX / MOV $ECX M[$EBP+8] / XOR $EDX $EDX
//   s1ret_s20 l0002           MOV $EAX M[$EBP-16] / MOV $ECX M[$EBP-36] / MOV $EDX M[$EBP-40] /
//                             MOV $ESP $EBP / POP $EBP / RET
#include <algorithm>
#include <functional>

#include "opt/optgen.h"
#include "text/arrays.h"
#include "text/layout.h"

namespace opt {

namespace {

// A copy line "s2cp_f40 d a" over the tokens given, for genCopyFp.
Line copyLine(const char* d, const char* a) {
  Line c{};
  c.tok[0] = "s2cp_f40";
  c.tok[1] = d;
  c.tok[2] = a;
  c.count = 3;
  c.kind = OpKind::kCopyFp;
  c.operands = "Ff";
  return c;
}

// Forgets what EAX held: the code written next changes it.
void forgetEax(Gen* g) {
  g->eaxTok = nullptr;
  g->eaxDirty = false;
}

// Writes the registers' restoring and the epilogue, its result in place (below).
void restoreSlotRegisters(Gen* g);

// The epilogue, its result in place.
void leave(Gen* g) {
  restoreSlotRegisters(g);
  emit(g, kFunctionExit);
  forgetEax(g);
}

// Writes v in decimal after the letter c at buf.
void constantText(char* buf, uint32_t v) {
  buf[0] = 'c';
  *writeDecimal(buf + 1, v, 1) = 0;
}

// The memory operand of the run stack's bounds, "M[address]", at buf.
void boundsText(const Gen* g, char* buf) {
  uint32_t at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->st->runtime)) + kStackBoundsOffset;
  buf[0] = 'M';
  buf[1] = '[';
  char* end = writeDecimal(buf + 2, at, 1);
  end[0] = ']';
  end[1] = 0;
}

// The label of the functions' shared stop for a run out of stack at buf; false when the
// program left none free.
bool stopLabel(const Gen* g, char* buf) {
  if (g->plan->stackFaultLabel < 0) return false;
  buf[0] = 'L';
  *writeDecimal(buf + 1, static_cast<uint32_t>(g->plan->stackFaultLabel), 1) = 0;
  return true;
}

// The index of tok among the sorted slot tokens of locals, or -1.
int localIndex(const std::vector<const char*>& locals, const char* tok) {
  auto at = std::lower_bound(locals.begin(), locals.end(), tok, std::less<const char*>());
  return at != locals.end() && *at == tok ? static_cast<int>(at - locals.begin()) : -1;
}

// Whether a line of the function whose entry is line b may read one of its slots below the
// parameters that stayed in memory before anything wrote it. Only a label lets control in
// between two lines, so a slot written earlier in the run of lines since the last label (as
// a destination: I or F) holds its value at a read (any other letter); one so written at
// every read needs no zero at the entry. A slot kept in a register is a register variable's
// token by now, zeroed or loaded apart.
bool readsUnwrittenSlot(const std::vector<Line>& lines, size_t b, const Plan& plan, const Frame& f) {
  std::vector<const char*> locals;
  for (uint32_t k = f.params; k < f.slots; k++) locals.push_back(plan.slotTexts[f.firstText + k].data());
  std::sort(locals.begin(), locals.end(), std::less<const char*>());
  std::vector<uint8_t> written(locals.size(), 0);
  for (size_t i = b + 1; i < lines.size() && lines[i].kind != OpKind::kFuncEnd; i++) {
    const Line& l = lines[i];
    if (l.kind == OpKind::kLabel) std::fill(written.begin(), written.end(), 0);
    for (int k = 1; k < l.count; k++) {
      char letter = l.operands[k - 1];
      int n = localIndex(locals, l.tok[k]);
      if (n >= 0 && letter != 'I' && letter != 'F' && !written[n]) return true;
    }
    for (int k = 1; k < l.count; k++) {
      int n = localIndex(locals, l.tok[k]);
      if (n >= 0 && (l.operands[k - 1] == 'I' || l.operands[k - 1] == 'F')) written[n] = 1;
    }
  }
  return false;
}

}  // namespace

// The entry of the function F with locals slots below its parameters: the default tier's
// (text/x86.h) but for two things. The frame's room is checked with a compare, which a run out
// of stack leaves for the one BOUND of all functions (after the first one's end) that stops
// it as the default tier's entry does; and where no line can read a slot below the
// parameters before it is written, the room is taken with one SUB in place of pushed zeros.
void writeEntry(Gen* g, const char* fn, uint32_t locals, bool zeros) {
  char bounds[16], room[16], stop[16];
  boundsText(g, bounds);
  constantText(room, 8 * locals);
  emit(g, "label %s\nPUSH $EBP\nMOV $EBP $ESP\nMOV $EAX $ESP\n", fn);
  if (locals > 0) emit(g, "SUB $EAX %s\n", room);
  if (stopLabel(g, stop)) emit(g, "CMP $EAX %s\nJL %s\n", bounds, stop);
  else emit(g, "BOUND $EAX %s\n", bounds);
  if (locals == 0) return;
  if (!zeros) {
    emit(g, "SUB $ESP %s\n", room);
    return;
  }
  emit(g, "XOR $EAX $EAX\n");
  for (uint32_t k = 0; k < 2 * locals; k++) emit(g, "PUSH $EAX\n");
}

// n4func F type params slots.
void genFuncBegin(Gen* g, const Line& l) {
  flushAll(g);
  uint32_t locals = frameLocals(l.params, l.slots);
  if (g->st->finalAsmEnd - g->out < functionEntryRoom(locals) + 1024) {
    decline(g);
    return;
  }
  const Frame& f = g->plan->frames[l.frame];
  writeEntry(g, l.tok[1], locals, readsUnwrittenSlot(g->plan->lines, static_cast<size_t>(g->line), *g->plan, f));
  forgetEax(g);
  // The registers of its slots: the caller's values saved below the frame, in a multiple of
  // 16 bytes; a parameter's value loaded, another slot's set to 0.
  g->frame = &f;
  if (f.regs == 0) return;
  for (int i = 0; i < f.regs; i++) emit(g, "PUSH %s\n", kX86RegNames[kRegVarX86[f.var[i]]]);
  for (int i = f.regs; i % 4 != 0; i++) emit(g, "PUSH $EAX\n");
  for (int i = 0; i < f.regs; i++) {
    const char* r = kX86RegNames[kRegVarX86[f.var[i]]];
    if (f.home[i]) emit(g, "MOV %s %s\n", r, f.home[i]);
    else emit(g, "XOR %s %s\n", r, r);
  }
}

namespace {

// Puts back the caller's values of the registers the function's slots took (below its frame
// slots, 8 bytes each).
void restoreSlotRegisters(Gen* g) {
  const Frame* f = g->frame;
  if (!f) return;
  uint32_t below = 8 * frameLocals(f->params, f->slots);
  for (int i = 0; i < f->regs; i++) {
    char at[16];
    *writeDecimal(at, below + 4 * (i + 1), 1) = 0;
    emit(g, "MOV %s M[$EBP-%s]\n", kX86RegNames[kRegVarX86[f->var[i]]], at);
  }
}

}  // namespace

// n1fend F: a body that runs into its end returns 0 or 0.0, by the type of its entry line.
void genFuncEnd(Gen* g, const Line&) {
  flushAll(g);
  const std::vector<Line>& lines = g->plan->lines;
  char result = 'n';
  for (int i = g->line - 1; i >= 0; i--) {
    if (lines[i].kind != OpKind::kFuncBegin) continue;
    result = lines[i].tok[2][0] == 's' ? 'i' : lines[i].tok[2][0] == 'f' ? 'f' : 'n';
    break;
  }
  if (result == 'i') emit(g, "XOR $EAX $EAX\n");
  if (result == 'f') emit(g, "FLDZ\nFSTP %s\n", kDoubleResultCell);
  leave(g);
  char stop[16];
  if (g->frame == &g->plan->frames[0] && stopLabel(g, stop)) {
    char bounds[16];
    boundsText(g, bounds);
    emit(g, "label %s\nBOUND $EAX %s\n", stop, bounds);
  }
  g->frame = nullptr;
}

// s1ret_s20 a, s1ret_f40 a, n0ret.
void genReturn(Gen* g, const Line& l) {
  if (l.word == 'f') {
    Line copy = copyLine(kDoubleResultCell, l.tok[1]);
    genCopyFp(g, copy);
  }
  if (l.word == 'i') {
    const char* a = intSource(g, l.tok[1]);
    flushAll(g);
    if (!tokenEquals(a, "$EAX")) emit(g, "MOV $EAX %s\n", a);
  } else {
    flushAll(g);
  }
  leave(g);
}

// s2arg_s20 k a, s2arg_f40 k a: argument k pushed, 8 bytes.
void genArg(Gen* g, const Line& l) {
  const char* a = l.tok[2];
  if (l.word == 'f') {
    // The value goes to the x87 top before ESP moves: a source addressed through ESP
    // cannot be (the tier never does).
    emit(g, "SUB $ESP c8\n");
    Line copy = copyLine("Q[$ESP+0]", a);
    genCopyFp(g, copy);
    g->fp0Shadow = nullptr;
    return;
  }
  const char* src = intSource(g, a);
  if (src[0] == '$' || isConst(src)) {
    emit(g, "PUSH %s\nPUSH %s\n", src, src);
    return;
  }
  saveEax(g, true);
  emit(g, "MOV $EAX %s\nPUSH $EAX\nPUSH $EAX\n", src);
  g->eaxTok = a;
  g->eaxDirty = false;
}

// s3call_s20 d F n, s3call_f40 d F n, n2call F n.
void genCallFn(Gen* g, const Line& l) {
  flushAll(g);
  bool result = l.word != 'n';
  uint32_t n = 0;
  int32_t v;
  if (parseNumber(l.tok[l.count - 1], &v) && v > 0) n = static_cast<uint32_t>(v);
  emit(g, "CALL %s\n", l.tok[result ? 2 : 1]);
  if (n > 0) {
    char drop[16];
    constantText(drop, kFrameSlotSize * n);
    emit(g, "ADD $ESP %s\n", drop);
  }
  forgetEax(g);
  g->fp0Shadow = nullptr;
  if (l.word == 'i') resultInEax(g, l.tok[1]);
  if (l.word == 'f') {
    Line copy = copyLine(l.tok[1], kDoubleResultCell);
    genCopyFp(g, copy);
    g->fp0Shadow = l.tok[1];
  }
}

void indexInEax(Gen* g, const char* index) {
  saveEax(g, true);
  if (g->eaxTok && tokenEquals(g->eaxTok, index)) return;
  emit(g, "MOV $EAX %s\n", intSource(g, index));
  g->eaxTok = isConst(index) ? nullptr : index;
  g->eaxDirty = false;
}

// n2arg k aN: the descriptor's address in the slot's low word, pushed last; an array
// parameter's slot passed on as an int argument is.
void genArrayArg(Gen* g, const Line& l) {
  if (isArraySlot(l.tok[2])) {
    Line arg = l;
    arg.word = 'i';
    return genArg(g, arg);
  }
  const ArrayInfo* a = g->st->arrays ? findArray(l.tok[2], g->st->arrays) : nullptr;
  if (!a) return decline(g);
  char descriptor[kArrayDescriptorText];
  writeArrayDescriptor(descriptor, a);
  emit(g, "PUSH c0\nPUSH %s\n", descriptor);
}

// s4chk_s20 d index slot k.
void genCheckDim(Gen* g, const Line& l) {
  int32_t k;
  if (!isArraySlot(l.tok[3]) || !parseNumber(l.tok[4], &k) || k < 0 || k >= kMaxArrayDims) return decline(g);
  descriptorIndexInEax(g, l.tok[3], l.tok[2], kArrayDescriptorDims + 8 * k, false);
  emit(g, "POP $EDX\n");
  resultInEax(g, l.tok[1]);
}

// s3ld_s20 d slot index.
void genLoadThroughSlot(Gen* g, const Line& l) {
  descriptorIndexInEax(g, l.tok[2], l.tok[3], kArrayDescriptorLength, true);
  g->eaxTok = nullptr;
  emit(g, "MOV $EAX M[$EDX+$EAX*4+A0]\nPOP $EDX\n");
  resultInEax(g, l.tok[1]);
}

// s3st_s20 slot index a: the value is fetched into ECX, saved around it, before EDX changes.
void genStoreThroughSlot(Gen* g, const Line& l) {
  indexInEax(g, l.tok[2]);
  const char* src = intSource(g, l.tok[3]);
  emit(g, "PUSH $ECX\n");
  if (!tokenEquals(src, "$ECX")) emit(g, "MOV $ECX %s\n", src);
  descriptorIndexInEax(g, l.tok[1], l.tok[2], kArrayDescriptorLength, true);
  emit(g, "MOV M[$EDX+$EAX*4+A0] $ECX\nPOP $EDX\nPOP $ECX\n");
}

void descriptorIndexInEax(Gen* g, const char* slot, const char* index, int place, bool offset) {
  indexInEax(g, index);
  char pair[4];
  *writeDecimal(pair, static_cast<uint32_t>(place), 1) = 0;
  emit(g, "PUSH $EDX\nMOV $EDX %s\nBOUND $EAX M[$EDX+%s]\n", slot, pair);
  if (offset) emit(g, "MOV $EDX M[$EDX+%s]\n", kArrayDescriptorOffsetText);
}

}  // namespace opt
