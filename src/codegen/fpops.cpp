// Double handlers: conversion from int, copy, add sub mul div, compare-and-jump and
// compare-and-set. Each pushes its first source with loadFp0_ph2, so that while it works
// register variable fN is $ST(N+1), and leaves with a popping store or a popping compare, so
// that the stack again holds just the six register variables.
//
//   s3add_f40 g040 g041 g042      FLD g041 / FADD g042 / FSTP g040
//   s4cjmp_f40 g040 g041 2 L4     FLD g040 / FCOMP g041 / FNSTSW $AX / SAHF / JB L4
#include <cstring>

#include "codegen/ph2.h"

// Writes "<mnemonic> <b>" with b a source read while one value lies above the register
// variables; marks b read.
static char* writeSource_ph2(const char* mnemonic, const char* b, char* out, BackEndState* st) {
  markRead_ph2(intRegName(b), st);
  int n = regVarNumber(b, 'f');
  if (n >= 0) return formatLine(out, "%s $ST%c\n", mnemonic, '0' + n + 1);
  return formatLine(out, "%s %s\n", mnemonic, b);
}

// s2cnv_f40_s20 d a: FILD from memory or a constant. FILD has no register form, so an int
// register variable is first parked in the spare argument cell i255.
char* genConvert_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  const char* a = tokens[2];
  if (isIntRegVar(a)) {
    const char* spare = "i255";
    out = formatLine(out, "MOV %s %s\n", spare, intRegName(a));
    markRead_ph2(intRegName(a), st);
    forgetEax_ph2(spare, st);
    a = spare;
  }
  out = formatLine(out, "FILD %s\n", a);
  markRead_ph2(intRegName(a), st);
  return storeFp0_ph2(tokens[1], out, st);
}

// s2cp_f40 d a.
char* genCopyFp_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  out = loadFp0_ph2(tokens[2], out, st);
  return storeFp0_ph2(tokens[1], out, st);
}

// s3{add,sub,mul,div}_f40 d a b: ST0 = ST0 op b, so a stays the left operand.
char* genArithFp_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st) {
  const char* a = tokens[2];
  const char* b = tokens[3];
  bool same = tokenEquals(a, b);
  if (flag[0] == 's') exchangeSources(&a, &b, st->fp0Name, false);
  const char* word = tokens[0] + 2;
  const char* mnemonic = strncmp(word, "add_", 4) == 0   ? "FADD"
                         : strncmp(word, "sub_", 4) == 0 ? "FSUB"
                         : strncmp(word, "mul_", 4) == 0 ? "FMUL"
                                                         : "FDIV";
  out = loadFp0_ph2(a, out, st);
  bool commutative = mnemonic[1] == 'A' || mnemonic[1] == 'M';
  if (same && commutative && !isFpRegVar(b)) {
    markRead_ph2(intRegName(b), st);
    out = formatLine(out, "%s $ST0\n", mnemonic);
  } else {
    out = writeSource_ph2(mnemonic, b, out, st);
  }
  return storeFp0_ph2(tokens[1], out, st);
}

// The shared head of the two double compares: order the operands, load a, FCOMP b, and move
// the x87 flags into the CPU's. Returns null with errorCode set when k is refused.
static char* writeFpCompare_ph2(const char* a, const char* b, const char* kToken, int* cond,
                                char* out, BackEndState* st) {
  int32_t k;
  if (!parseNumber(kToken, &k) || k < 0 || k >= kSetConds) {
    st->errorCode = kErrOperand;
    return nullptr;
  }
  if (exchangeSources(&a, &b, st->fp0Name, false)) k = kCondSwap[k];
  out = loadFp0_ph2(a, out, st);
  out = writeSource_ph2("FCOMP", b, out, st);
  clearFp0_ph2(st);
  clearEax_ph2(st);   // FNSTSW writes AX
  *cond = k;
  return formatLine(out, "FNSTSW $AX\nSAHF\n");
}

// s4cjmp_f40 a b k L.
char* genCmpJumpFp_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  int cond;
  char* p = writeFpCompare_ph2(tokens[1], tokens[2], tokens[3], &cond, out, st);
  if (!p) return out;
  p = formatLine(p, "J%s %s\n", kFpCondSuffix[cond], tokens[4]);
  clearStores_ph2(st);
  return p;
}

// s4cset_s20_f40 d a b k: the int result goes through EAX, a register destination included.
char* genCmpSetFp_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  int cond;
  char* p = writeFpCompare_ph2(tokens[2], tokens[3], tokens[4], &cond, out, st);
  if (!p) return out;
  p = formatLine(p, "SET%s $AL\nMOVZX $EAX $AL\n", kFpCondSuffix[cond]);
  return storeEax_ph2(tokens[1], p, st);
}
