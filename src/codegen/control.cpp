// Control handlers: the entry and exit sequences, alignment, labels, jumps, the int
// compare-and-jump and compare-and-set, and the built-in call. They decide where the caches
// are forgotten:
//
//   op            eaxName     fp0Name     storeTable
//   n0sysEnt      cleared     cleared     emptied
//   n0sysRet      cleared     cleared     unchanged
//   n1label       cleared     cleared     emptied
//   n1jmp         cleared     cleared     emptied
//   s4cjmp_s20    unchanged   cleared     emptied
//   n1call_ext    i240 only   cleared     emptied
//   n1align       unchanged   unchanged   unchanged

#include "codegen/ph2.h"

// Reads condition code token k into *cond; false when it is refused or not below limit.
static bool readCond(const char* k, int limit, int* cond) {
  int32_t v;
  if (!parseNumber(k, &v) || v < 0 || v >= limit) return false;
  *cond = v;
  return true;
}

// Orders the operands of an int compare by the exchange rule, swapping the condition with them.
static void orderCompare_ph2(const char** a, const char** b, int* cond, BackEndState* st) {
  if (exchangeSources(a, b, st->eaxName, true)) *cond = kCondSwap[*cond];
}

// Writes the compare of a with b': a register variable directly, anything else through EAX.
static char* writeCompare_ph2(const char* mnemonic, const char* a, const char* b, char* out,
                              BackEndState* st) {
  const char* left = "$EAX";
  if (isIntRegVar(a)) {
    left = intRegName(a);
    markRead_ph2(left, st);
  } else {
    out = loadEax_ph2(a, out, st);
  }
  markRead_ph2(intRegName(b), st);
  return formatLine(out, "%s %s %s\n", mnemonic, left, intRegName(b));
}

// n0sysEnt: save the caller's registers; six zeros become the double register variables.
char* genSysEnt_ph2(const char*, const char* const*, char* out, BackEndState* st) {
  out = formatLine(out, "PUSHAD\n");
  for (int i = 0; i < kRegVars; i++) out = formatLine(out, "FLDZ\n");
  clearEax_ph2(st);
  clearFp0_ph2(st);
  clearStores_ph2(st);
  return out;
}

// n0sysRet: pop the double register variables, restore the caller's registers, return.
char* genSysRet_ph2(const char*, const char* const*, char* out, BackEndState* st) {
  for (int i = 0; i < kRegVars; i++) out = formatLine(out, "FSTP $ST0\n");
  out = formatLine(out, "POPAD\nRET\n");
  clearEax_ph2(st);
  clearFp0_ph2(st);
  return out;
}

// n1align n: the assembler pads to a multiple of n.
char* genAlign_ph2(const char*, const char* const* tokens, char* out, BackEndState*) {
  return formatLine(out, "align %s\n", tokens[1]);
}

// n1label L: code behind a label can be reached from elsewhere, so nothing is known there.
char* genLabel_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  out = formatLine(out, "label %s\n", tokens[1]);
  clearEax_ph2(st);
  clearFp0_ph2(st);
  clearStores_ph2(st);
  return out;
}

// n1jmp L.
char* genJump_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  out = formatLine(out, "JMP %s\n", tokens[1]);
  clearEax_ph2(st);
  clearFp0_ph2(st);
  clearStores_ph2(st);
  return out;
}

// s4cjmp_s20 a b k L: CMP (TEST for the bit codes 6 and 7) and Jcc. EAX is unchanged on the
// path that falls through, so eaxName survives; the target starts with a label anyway.
char* genCmpJumpInt_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  const char* a = tokens[1];
  const char* b = tokens[2];
  int cond;
  if (!readCond(tokens[3], kIntJumpConds, &cond)) {
    st->errorCode = kErrOperand;
    return out;
  }
  orderCompare_ph2(&a, &b, &cond, st);
  out = writeCompare_ph2(cond < kSetConds ? "CMP" : "TEST", a, b, out, st);
  out = formatLine(out, "J%s %s\n", kIntCondSuffix[cond], tokens[4]);
  clearFp0_ph2(st);
  clearStores_ph2(st);
  return out;
}

// s4cset_s20_s20 d a b k: CMP, SETcc AL, MOVZX; a register destination takes it directly.
char* genCmpSetInt_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  const char* d = tokens[1];
  const char* a = tokens[2];
  const char* b = tokens[3];
  int cond;
  if (!readCond(tokens[4], kSetConds, &cond)) {
    st->errorCode = kErrOperand;
    return out;
  }
  orderCompare_ph2(&a, &b, &cond, st);
  out = writeCompare_ph2("CMP", a, b, out, st);
  clearEax_ph2(st);
  out = formatLine(out, "SET%s $AL\n", kIntCondSuffix[cond]);
  if (isIntRegVar(d)) return formatLine(out, "MOVZX %s $AL\n", intRegName(d));
  out = formatLine(out, "MOVZX $EAX $AL\n");
  return storeEax_ph2(d, out, st);
}

// Writes v in decimal ("%d") and a NUL at out; returns the number of characters. Every call
// line spells six addresses, which snprintf made the costliest part of the pass.
static int writeAddressDecimal(char* out, int32_t v) {
  char* end = writeSignedDecimal(out, v);
  *end = 0;
  return static_cast<int>(end - out);
}

// n1call_ext f: park the x87 stack in the RuntimeContext's fpSave, save the general registers,
// call f with the context's address as its one stack argument, and restore both.
//
//   FSTP Q[B] .. FSTP Q[B+40]  PUSHAD  PUSH c0x<B>  CALL f  POP $EAX  POPAD  FLD Q[B+40] .. FLD Q[B]
//
// Its length grows with the address digits and the call operand, past the line margin of the
// pass, so it tests its own room.
char* genCallExt_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(st->runtime));
  char save[kFpSaveSlots][16];   // decimal addresses of the six fpSave elements
  int saveChars = 0;
  for (int i = 0; i < kFpSaveSlots; i++)
    saveChars += writeAddressDecimal(save[i], static_cast<int32_t>(base + kFpSaveStride * i));
  char context[16];
  *writeAddressConstant(context, base) = 0;
  constexpr int kFixed = kFpSaveSlots * (sizeof "FSTP Q[]\n" - 1 + sizeof "FLD Q[]\n" - 1) +
                         sizeof "PUSHAD\nPUSH \nCALL \nPOP $EAX\nPOPAD\n";   // its NUL counted
  long need = kFixed + 2L * saveChars + tokenLength(context) + tokenLength(tokens[1]);
  if (st->asmEnd - out < need) {
    st->errorCode = kErrMargin;
    return out;
  }
  for (int i = 0; i < kFpSaveSlots; i++) out = formatLine(out, "FSTP Q[%s]\n", save[i]);
  out = formatLine(out, "PUSHAD\n");
  out = formatLine(out, "PUSH %s\n", context);
  out = formatLine(out, "CALL %s\n", tokens[1]);
  out = formatLine(out, "POP $EAX\nPOPAD\n");
  for (int i = kFpSaveSlots - 1; i >= 0; i--) out = formatLine(out, "FLD Q[%s]\n", save[i]);
  // EAX and the x87 stack come back as they were, but a built-in's int result lands in i240.
  forgetEax_ph2("i240", st);
  // A later load must not turn a store before the call into FST: the value would then sit on
  // the x87 stack during the call, and a C function may use every x87 register.
  clearFp0_ph2(st);
  clearStores_ph2(st);
  return out;
}
