// Int handlers of the optimizing tier: copy, the two-source family, shifts, division and
// remainder, compare-and-jump and compare-and-set. A destination that lives in a register is
// computed there; any other result goes through EAX, where an intermediate result may stay
// until a later line needs it in its cell.
//
//   s3add_s20 g034 g034 c1            ADD $EBX c##s20#00000001$      (g034 in EBX)
//   s3mod_s20 g036 g000:0 c1000       MOV $EAX c0x10624DD3 / IMUL $ESI / SAR $EDX c6 /
//                                     MOV $EAX $EDX / SHR $EAX c31 / ADD $EDX $EAX /
//                                     IMUL $EDX c1000 / MOV $EDI $ESI / SUB $EDI $EDX
#include <cstdio>

#include "opt/optgen.h"

namespace opt {

namespace {

constexpr char kJumpCond[8][3] = {"E", "NE", "L", "GE", "LE", "G", "E", "NE"};
constexpr char kJumpInverse[8][3] = {"NE", "E", "GE", "L", "G", "LE", "NE", "E"};
constexpr int kCondSwap[8] = {0, 1, 5, 4, 3, 2, 6, 7};   // the code that holds between b and a

// True for a register name among the places intSource gives.
bool isReg(const char* loc) { return loc[0] == '$'; }
// True when EAX holds tok's value.
bool inEax(const Gen* g, const char* tok) { return g->eaxTok && tokenEquals(g->eaxTok, tok); }

// True when both tokens live in the same register.
bool sameReg(const Gen* g, const char* x, const char* y) {
  int r = intHome(g, x);
  return r != kNoReg && r == intHome(g, y);
}

// EAX is about to receive another value: the one it holds goes to its cell if a later line
// needs it, and EAX then names the token tok (null: a value no token names).
void loadEax(Gen* g, const char* src, const char* tok) {
  saveEax(g, false);
  emit(g, "MOV $EAX %s\n", src);
  g->eaxTok = tok;
  g->eaxDirty = false;
}

// Compares a with b (CMP, or TEST for the bit codes), a register on the left; returns the
// condition code that holds for the operands in the order written.
int writeCompare(Gen* g, const char* a, const char* b, int k) {
  const char* A = intSource(g, a);
  const char* B = intSource(g, b);
  if (!isReg(A)) {
    if (isReg(B)) {
      const char* t = A;
      A = B;
      B = t;
      k = kCondSwap[k];
    } else {
      loadEax(g, A, isConst(a) ? nullptr : a);
      A = "$EAX";
      B = intSource(g, b);
    }
  }
  emit(g, "%s %s %s\n", k < 6 ? "CMP" : "TEST", A, B);
  return k;
}

}  // namespace

const char* homeSource(const Gen* g, const char* tok) {
  if (isConst(tok)) return tok;
  int r = intHome(g, tok);
  if (r != kNoReg) return kRegNames[r];
  if (g->spareTok && tokenEquals(g->spareTok, tok)) return kRegNames[g->plan->spareReg];
  return memText(g, tok, false);
}

const char* intSource(const Gen* g, const char* tok) {
  if (isConst(tok)) return tok;
  int r = intHome(g, tok);
  if (r != kNoReg) return kRegNames[r];
  if (inEax(g, tok)) return "$EAX";
  if (g->spareTok && tokenEquals(g->spareTok, tok)) return kRegNames[g->plan->spareReg];
  return memText(g, tok, false);
}

void resultInEax(Gen* g, const char* d) {
  int r = intHome(g, d);
  if (r != kNoReg) {
    if (r != kRegEax) emit(g, "MOV %s $EAX\n", kRegNames[r]);
    g->eaxTok = nullptr;
    g->eaxDirty = false;
    return;
  }
  cellWritten(g, d);
  if (definedHere(g, d)) {
    g->eaxDirty = true;
  } else {
    emit(g, "MOV %s $EAX\n", memText(g, d, false));
    g->eaxDirty = false;
  }
  g->eaxTok = d;
}

// s2cp_s20 d a.
void genCopyInt(Gen* g, const Line& l) {
  const char* d = l.tok[1];
  const char* a = l.tok[2];
  int r = intHome(g, d);
  if (r != kNoReg) {
    if (!sameReg(g, d, a)) emit(g, "MOV %s %s\n", kRegNames[r], intSource(g, a));
    return;
  }
  const char* A = intSource(g, a);
  if (inEax(g, a)) {
    saveEax(g, false);
    resultInEax(g, d);
  } else if (isReg(A)) {
    emit(g, "MOV %s %s\n", memText(g, d, false), A);
    cellWritten(g, d);
  } else {
    loadEax(g, A, isConst(a) ? nullptr : a);
    resultInEax(g, d);
  }
}

// s3{or,xor,and,add,sub,mul}_s20 d a b.
void genArithInt(Gen* g, const Line& l) {
  const char* d = l.tok[1];
  const char* a = l.tok[2];
  const char* b = l.tok[3];
  bool commutative = l.word != 's';
  int r = intHome(g, d);
  if (commutative) {
    bool swap = (isConst(a) && !isConst(b)) || (inEax(g, b) && !inEax(g, a));
    if (swap) {
      const char* t = a;
      a = b;
      b = t;
    }
  }
  const char* mnemonic = l.word == 'o'   ? "OR"
                         : l.word == 'x' ? "XOR"
                         : l.word == 'a' ? "AND"
                         : l.word == 'A' ? "ADD"
                         : l.word == 's' ? "SUB"
                                         : "IMUL";
  if (r != kNoReg) {
    const char* R = kRegNames[r];
    if (sameReg(g, d, a)) {
      emit(g, "%s %s %s\n", mnemonic, R, intSource(g, b));
    } else if (sameReg(g, d, b) && commutative) {
      emit(g, "%s %s %s\n", mnemonic, R, intSource(g, a));
    } else if (sameReg(g, d, b)) {
      // d = a - d
      emit(g, "NEG %s\nADD %s %s\n", R, R, intSource(g, a));
    } else {
      emit(g, "MOV %s %s\n", R, intSource(g, a));
      emit(g, "%s %s %s\n", mnemonic, R, intSource(g, b));
    }
    return;
  }
  if (inEax(g, a)) {
    const char* B = intSource(g, b);
    saveEax(g, false);
    emit(g, "%s $EAX %s\n", mnemonic, B);
  } else if (inEax(g, b)) {
    // only a subtraction keeps b in EAX: a - b = -b + a
    saveEax(g, false);
    emit(g, "NEG $EAX\nADD $EAX %s\n", intSource(g, a));
  } else {
    const char* A = intSource(g, a);
    const char* B = intSource(g, b);
    loadEax(g, A, nullptr);
    emit(g, "%s $EAX %s\n", mnemonic, B);
  }
  resultInEax(g, d);
}

// s3shl_s20 / s3shr_s20 d a b: SHL or SAR; a variable count goes through CL, so that ECX
// ends holding the count as in the default tier.
void genShift(Gen* g, const Line& l) {
  const char* d = l.tok[1];
  const char* a = l.tok[2];
  const char* b = l.tok[3];
  const char* mnemonic = l.word == 'l' ? "SHL" : "SAR";
  int r = intHome(g, d);
  if (isConst(b)) {
    if (r != kNoReg) {
      const char* R = kRegNames[r];
      if (!sameReg(g, d, a)) emit(g, "MOV %s %s\n", R, intSource(g, a));
      emit(g, "%s %s %s\n", mnemonic, R, b);
      return;
    }
    if (inEax(g, a)) {
      saveEax(g, false);
    } else {
      loadEax(g, intSource(g, a), nullptr);
    }
    emit(g, "%s $EAX %s\n", mnemonic, b);
    resultInEax(g, d);
    return;
  }
  bool inD = r != kNoReg && r != kRegEcx && !sameReg(g, d, b);
  const char* A = intSource(g, a);
  const char* B = intSource(g, b);
  if (tokenEquals(B, "$EAX")) {
    if (tokenEquals(A, "$ECX")) return decline(g);
    emit(g, "MOV $ECX $EAX\n");
    if (inD) {
      if (!sameReg(g, d, a)) emit(g, "MOV %s %s\n", kRegNames[r], A);
    } else {
      saveEax(g, false);
      if (!tokenEquals(A, "$EAX")) emit(g, "MOV $EAX %s\n", A);
      g->eaxTok = nullptr;
    }
  } else {
    if (inD) {
      if (!sameReg(g, d, a)) emit(g, "MOV %s %s\n", kRegNames[r], A);
    } else {
      saveEax(g, false);
      if (!tokenEquals(A, "$EAX")) emit(g, "MOV $EAX %s\n", A);
      g->eaxTok = nullptr;
    }
    if (!tokenEquals(B, "$ECX")) emit(g, "MOV $ECX %s\n", B);
  }
  emit(g, "%s %s $CL\n", mnemonic, inD ? kRegNames[r] : "$EAX");
  if (!inD) resultInEax(g, d);
}

// s3div_s20 / s3mod_s20 d a b. A constant divisor other than 0, 1, -1 and -2^31 is multiplied
// by its magic number where EDX is free; anything else takes CDQ and IDIV, which leave the
// remainder in EDX as in the default tier (and fault on 0 and -2^31 / -1 as there).
void genDivMod(Gen* g, const Line& l) {
  const char* d = l.tok[1];
  const char* a = l.tok[2];
  const char* b = l.tok[3];
  bool remainder = l.word == 'M';
  int r = intHome(g, d);
  int32_t k = 0;
  bool magic = g->plan->magicDivision && isConst(b) && !isConst(a) && parseNumber(b + 1, &k) &&
               k != 0 && k != 1 && k != -1 && k != INT32_MIN;
  if (!magic) {
    if (intHome(g, b) == kRegEdx) return decline(g);
    const char* B = intSource(g, b);
    if (tokenEquals(B, "$EAX")) {
      if (g->eaxDirty) emit(g, "MOV %s $EAX\n", memText(g, b, false));
      g->eaxDirty = false;
      B = homeSource(g, b);
    }
    if (inEax(g, a)) {
      saveEax(g, false);
    } else {
      loadEax(g, intSource(g, a), nullptr);
    }
    emit(g, "CDQ\nIDIV %s\n", B);
    g->eaxTok = nullptr;
    const char* value = remainder ? "$EDX" : "$EAX";
    if (r != kNoReg) {
      emit(g, "MOV %s %s\n", kRegNames[r], value);
      return;
    }
    if (remainder) emit(g, "MOV $EAX $EDX\n");
    resultInEax(g, d);
    return;
  }
  // The dividend must stay readable after the multiply has taken EAX and EDX.
  const char* A = intSource(g, a);
  if (tokenEquals(A, "$EAX")) {
    if (r != kNoReg) {
      // the destination's register holds the dividend until the result replaces it
      A = kRegNames[r];
      emit(g, "MOV %s $EAX\n", A);
    } else if (!g->eaxDirty) {
      A = homeSource(g, a);
    } else if (spareFree(g)) {
      A = kRegNames[g->plan->spareReg];
      emit(g, "MOV %s $EAX\n", A);
      g->spareTok = a;
      g->eaxDirty = false;
    } else {
      A = memText(g, a, false);
      emit(g, "MOV %s $EAX\n", A);
      g->eaxDirty = false;
    }
  }
  MagicDivisor m = magicDivisor(k < 0 ? -k : k);
  char text[24];
  snprintf(text, sizeof text, "c0x%08X", static_cast<unsigned>(m.m));
  saveEax(g, false);
  emit(g, "MOV $EAX %s\nIMUL %s\n", text, A);
  g->eaxTok = nullptr;
  if (m.m < 0) emit(g, "ADD $EDX %s\n", A);
  if (m.shift > 0) {
    snprintf(text, sizeof text, "c%d", m.shift);
    emit(g, "SAR $EDX %s\n", text);
  }
  emit(g, "MOV $EAX $EDX\nSHR $EAX c31\nADD $EDX $EAX\n");
  if (k < 0) emit(g, "NEG $EDX\n");
  if (!remainder) {
    if (r != kNoReg) {
      emit(g, "MOV %s $EDX\n", kRegNames[r]);
      return;
    }
    emit(g, "MOV $EAX $EDX\n");
    resultInEax(g, d);
    return;
  }
  emit(g, "IMUL $EDX %s\n", b);
  if (r != kNoReg) {
    const char* R = kRegNames[r];
    if (!tokenEquals(R, A)) emit(g, "MOV %s %s\n", R, A);
    emit(g, "SUB %s $EDX\n", R);
    return;
  }
  emit(g, "MOV $EAX %s\nSUB $EAX $EDX\n", A);
  resultInEax(g, d);
}

// s4cjmp_s20 a b k L: the compare, then what later lines need stored (stores leave the flags
// alone), then the jump.
void genJumpInt(Gen* g, const Line& l) {
  int k = 0;
  parseNumber(l.tok[3], &k);
  k = writeCompare(g, l.tok[1], l.tok[2], k);
  flushAll(g);
  writeJump(g, l, kJumpCond[k], kJumpInverse[k]);
}

// s4cset_s20_s20 d a b k: CMP, SETcc AL and MOVZX.
void genSetInt(Gen* g, const Line& l) {
  int k = 0;
  parseNumber(l.tok[4], &k);
  k = writeCompare(g, l.tok[2], l.tok[3], k);
  saveEax(g, false);
  g->eaxTok = nullptr;
  emit(g, "SET%s $AL\n", kJumpCond[k]);
  int r = intHome(g, l.tok[1]);
  if (r != kNoReg) {
    emit(g, "MOVZX %s $AL\n", kRegNames[r]);
    return;
  }
  emit(g, "MOVZX $EAX $AL\n");
  resultInEax(g, l.tok[1]);
}

}  // namespace opt
