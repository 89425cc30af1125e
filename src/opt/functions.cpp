// The optimizing tier's function lines: the same entry, exit, arguments and calls as the
// default tier (codegen/functions.cpp), so that both tiers' functions run alike. The plan put
// the frame slots' memory operands ("M[$EBP-16]") in place of the slot operands; they live in
// memory, as cells without a register do. A cell the plan keeps in a register stays there in
// the functions too: every piece of code reads and writes it there. Entries, ends, returns and
// calls leave nothing in EAX, in the spare register or on the x87 stack above the residents,
// as labels do: the callee may use all three.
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

// The epilogue, its result in place.
void leave(Gen* g) {
  emit(g, kFunctionExit);
  forgetEax(g);
}

// Writes v in decimal after the letter c at buf.
void constantText(char* buf, uint32_t v) {
  buf[0] = 'c';
  *writeDecimal(buf + 1, v, 1) = 0;
}

}  // namespace

// n4func F type params slots.
void genFuncBegin(Gen* g, const Line& l) {
  flushAll(g);
  uint32_t locals = frameLocals(l.params, l.slots);
  if (g->st->finalAsmEnd - g->out < functionEntryRoom(locals) + 1024) {
    decline(g);
    return;
  }
  uint32_t bounds = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g->st->runtime)) + kStackBoundsOffset;
  g->out = writeFunctionEntry(g->out, l.tok[1], locals, bounds);
  forgetEax(g);
}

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
