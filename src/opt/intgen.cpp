// Int handlers of the optimizing tier: copy, the two-source family, shifts, division and
// remainder, compare-and-jump and compare-and-set. A destination that lives in a register is
// computed there; any other result goes through EAX, where an intermediate result may stay
// until a later line needs it in its cell.
//
//   s3add_s20 g034 g034 c1            ADD $EBX c##s20#00000001$      (g034 in EBX)
//   s3mod_s20 g036 g000:0 c1000       MOV $EAX c0x10624DD3 / IMUL $ESI / SAR $EDX c6 /
//                                     MOV $EAX $EDX / SHR $EAX c31 / ADD $EDX $EAX /
//                                     IMUL $EDX c1000 / MOV $EDI $ESI / SUB $EDI $EDX

#include "opt/optgen.h"
#include "text/operand.h"

namespace opt {

namespace {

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

// The instruction of an int op word.
const char* arithMnemonic(char word) {
  switch (word) {
    case 'o': return "OR";
    case 'x': return "XOR";
    case 'a': return "AND";
    case 'A': return "ADD";
    case 's': return "SUB";
    default: return "IMUL";
  }
}

// d = a op b into R, the register d lives in, with one instruction where d is an operand.
void arithInReg(Gen* g, const char* mnemonic, bool commutative, const char* d, const char* a,
                const char* b) {
  const char* R = kX86RegNames[intHome(g, d)];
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
}

// How a multiplication by a constant k goes where shifts, LEA, adds and subtracts are
// shorter on the dependency chain than IMUL's three cycles (and wrap alike, mod 2^32).
struct MulShape {
  char form;     // '0' zero, '=' a copy, 'n' negate, 'l' shift, 'L' shift and negate, 'e' LEA
                 // then shift, '+' shift and add, '-' shift and subtract; 0: IMUL stays
  int shift;
  int scale;     // 'e': the index's scale (2, 4 or 8)
};

// The exponent of a power of two u, or -1.
int powerOfTwo(uint32_t u) {
  if (u == 0 || (u & (u - 1)) != 0) return -1;
  int n = 0;
  while ((u >> n) != 1) n++;
  return n;
}

// The shape of a multiplication by k.
MulShape mulShape(int32_t k) {
  uint32_t u = static_cast<uint32_t>(k);
  if (k == 0) return {'0', 0, 0};
  if (k == 1) return {'=', 0, 0};
  if (k == -1) return {'n', 0, 0};
  if (int n = powerOfTwo(u); n >= 0) return {'l', n, 0};
  if (int n = powerOfTwo(0u - u); n >= 0) return {'L', n, 0};
  int low = 0;
  while (((u >> low) & 1) == 0) low++;
  uint32_t odd = u >> low;
  if (k > 0 && (odd == 3 || odd == 5 || odd == 9)) return {'e', low, static_cast<int>(odd - 1)};
  if (int n = powerOfTwo(u - 1); n >= 0) return {'+', n, 0};
  if (int n = powerOfTwo(u + 1); n >= 0) return {'-', n, 0};
  return {0, 0, 0};
}

// SHL R by n (n of 1: ADD R R).
void shiftLeft(Gen* g, const char* R, int n) {
  if (n == 0) return;
  if (n == 1) {
    emit(g, "ADD %s %s\n", R, R);
    return;
  }
  char count[8] = {'c'};
  *writeSignedDecimal(count + 1, n) = 0;
  emit(g, "SHL %s %s\n", R, count);
}

// T = a * k in the shape m, where A reads a and copy keeps a's value while T changes (null:
// T is a's own place, which the shape does not need).
void writeMultiply(Gen* g, const MulShape& m, const char* T, const char* A, const char* copy) {
  bool direct = m.form == 'e' && isReg(A) && !tokenEquals(A, T) && !tokenEquals(A, "$EBP");
  if (!tokenEquals(A, T) && !direct) emit(g, "MOV %s %s\n", T, A);
  const char* S = direct ? A : T;
  switch (m.form) {
    case 'n': emit(g, "NEG %s\n", T); break;
    case 'l': shiftLeft(g, T, m.shift); break;
    case 'L': shiftLeft(g, T, m.shift); emit(g, "NEG %s\n", T); break;
    case 'e':
      emit(g, "LEA %s M[%s+%s*%c]\n", T, S, S, '0' + m.scale);
      shiftLeft(g, T, m.shift);
      break;
    case '+': shiftLeft(g, T, m.shift); emit(g, "ADD %s %s\n", T, copy); break;
    case '-': shiftLeft(g, T, m.shift); emit(g, "SUB %s %s\n", T, copy); break;
    default: break;
  }
}

// d = a * b for a constant b whose shape beats IMUL, in d's register or EAX; false (nothing
// written) where IMUL stays.
bool multiplyByConst(Gen* g, const char* d, const char* a, const char* b) {
  int32_t k;
  if (isConst(a) || !isConst(b) || !parseNumber(b + 1, &k)) return false;
  MulShape m = mulShape(k);
  int r = intHome(g, d);
  const char* T = r != kNoReg ? kX86RegNames[r] : "$EAX";
  if (!m.form) return false;
  if (m.form == '0') {
    if (r == kNoReg) loadEax(g, b, nullptr), resultInEax(g, d);
    else emit(g, "MOV %s %s\n", T, b);
    return true;
  }
  const char* A = intSource(g, a);
  // LEA cannot take EBP as its base: a's register is the base where it is another, else T
  bool otherBase = isReg(A) && !tokenEquals(A, T) && !tokenEquals(A, "$EBP");
  if (m.form == 'e' && !otherBase && tokenEquals(T, "$EBP")) return false;
  const char* copy = A;
  bool needsCopy = m.form == '+' || m.form == '-';
  if (tokenEquals(A, T) && needsCopy) {
    // a's own place is T: its value waits in EAX (d has a register) or in its home
    if (r != kNoReg) {
      saveEax(g, false);
      emit(g, "MOV $EAX %s\n", T);
      g->eaxTok = nullptr;
      copy = "$EAX";
    } else if (!g->eaxDirty) {
      copy = homeSource(g, a);
    } else {
      return false;
    }
  }
  if (r == kNoReg) {
    // EAX takes the result; LEA reads a register source where it is
    saveEax(g, false);
    bool leaSource = m.form == 'e' && isReg(A) && !tokenEquals(A, "$EBP");
    if (!tokenEquals(A, "$EAX") && !leaSource) emit(g, "MOV $EAX %s\n", A), A = "$EAX";
    g->eaxTok = nullptr;
  }
  writeMultiply(g, m, T, A, copy);
  if (r == kNoReg) resultInEax(g, d);
  return true;
}

// d = a op b computed in EAX, where a or b may be already.
void arithInEax(Gen* g, const char* mnemonic, const char* d, const char* a, const char* b) {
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

// EAX takes a's value to be overwritten by an operation: the value it held goes to its home
// if a later line needs it, and EAX then names no token.
void operandInEax(Gen* g, const char* a) {
  if (inEax(g, a)) {
    saveEax(g, false);
  } else {
    loadEax(g, intSource(g, a), nullptr);
  }
}

// d = a shifted by the constant b: in d's register, or in EAX.
void shiftByConst(Gen* g, const char* mnemonic, const char* d, const char* a, const char* b) {
  int r = intHome(g, d);
  if (r != kNoReg) {
    const char* R = kX86RegNames[r];
    if (!sameReg(g, d, a)) emit(g, "MOV %s %s\n", R, intSource(g, a));
    emit(g, "%s %s %s\n", mnemonic, R, b);
    return;
  }
  operandInEax(g, a);
  emit(g, "%s $EAX %s\n", mnemonic, b);
  resultInEax(g, d);
}

// Moves the value to shift, read at A, into the register it is shifted in: d's own (inD),
// or EAX, which then names no token.
void shiftedInPlace(Gen* g, const char* d, const char* a, const char* A, bool inD) {
  if (inD) {
    if (!sameReg(g, d, a)) emit(g, "MOV %s %s\n", kX86RegNames[intHome(g, d)], A);
    return;
  }
  saveEax(g, false);
  if (!tokenEquals(A, "$EAX")) emit(g, "MOV $EAX %s\n", A);
  g->eaxTok = nullptr;
}

// d = a shifted by the variable b, whose value goes through CL; ECX ends holding the count
// as in the default tier.
void shiftByCl(Gen* g, const char* mnemonic, const char* d, const char* a, const char* b) {
  int r = intHome(g, d);
  bool inD = r != kNoReg && r != kRegEcx && !sameReg(g, d, b);
  const char* A = intSource(g, a);
  const char* B = intSource(g, b);
  if (tokenEquals(B, "$EAX")) {
    if (tokenEquals(A, "$ECX")) {
      // the value to shift waits in the spare argument cell while ECX takes the count
      emit(g, "MOV i255 $ECX\n");
      cellWritten(g, "i255");
      A = "i255";
    }
    emit(g, "MOV $ECX $EAX\n");
    shiftedInPlace(g, d, a, A, inD);
  } else {
    shiftedInPlace(g, d, a, A, inD);
    if (!tokenEquals(B, "$ECX")) emit(g, "MOV $ECX %s\n", B);
  }
  emit(g, "%s %s $CL\n", mnemonic, inD ? kX86RegNames[r] : "$EAX");
  if (!inD) resultInEax(g, d);
}

// d = a / b or a % b by CDQ and IDIV (r: d's register, or kNoReg).
void divideByIdiv(Gen* g, const char* d, const char* a, const char* b, int r, bool remainder) {
  // the default tier refuses a division by $i05, whose EDX CDQ takes: so does the tier
  if (intHome(g, b) == kRegEdx) return decline(g);
  const char* B = intSource(g, b);
  if (tokenEquals(B, "$EAX")) {
    if (g->eaxDirty) emit(g, "MOV %s $EAX\n", memText(g, b, false));
    g->eaxDirty = false;
    B = homeSource(g, b);
  }
  operandInEax(g, a);
  emit(g, "CDQ\nIDIV %s\n", B);
  g->eaxTok = nullptr;
  const char* value = remainder ? "$EDX" : "$EAX";
  if (r != kNoReg) {
    emit(g, "MOV %s %s\n", kX86RegNames[r], value);
    return;
  }
  if (remainder) emit(g, "MOV $EAX $EDX\n");
  resultInEax(g, d);
}

// Where the dividend a stays readable after the multiply has taken EAX and EDX: its own
// place, or, where that is EAX, d's register r, its home, the spare register or its cell.
const char* keepDividend(Gen* g, const char* a, int r) {
  const char* A = intSource(g, a);
  if (!tokenEquals(A, "$EAX")) return A;
  if (r != kNoReg) {
    // the destination's register holds the dividend until the result replaces it
    A = kX86RegNames[r];
    emit(g, "MOV %s $EAX\n", A);
    return A;
  }
  if (!g->eaxDirty) return homeSource(g, a);
  if (spareFree(g)) {
    A = kX86RegNames[g->plan->spareReg];
    g->spareTok = a;
  } else {
    A = memText(g, a, false);
  }
  emit(g, "MOV %s $EAX\n", A);
  g->eaxDirty = false;
  return A;
}

// EDX = A / k, truncated, for a constant k other than 0, 1, -1 and -2^31: the high half of
// A times the magic number of |k|, corrected; EAX names no token after it.
void writeMagicQuotient(Gen* g, const char* A, int32_t k) {
  MagicDivisor m = magicDivisor(k < 0 ? -k : k);
  char text[24];
  *writeAddressConstant(text, static_cast<uint32_t>(m.m)) = 0;
  saveEax(g, false);
  emit(g, "MOV $EAX %s\nIMUL %s\n", text, A);
  g->eaxTok = nullptr;
  if (m.m < 0) emit(g, "ADD $EDX %s\n", A);
  if (m.shift > 0) {
    text[0] = 'c';
    *writeSignedDecimal(text + 1, m.shift) = 0;
    emit(g, "SAR $EDX %s\n", text);
  }
  emit(g, "MOV $EAX $EDX\nSHR $EAX c31\nADD $EDX $EAX\n");
  if (k < 0) emit(g, "NEG $EDX\n");
}

// d = the quotient in EDX (r: d's register, or kNoReg).
void quotientFromEdx(Gen* g, const char* d, int r) {
  if (r != kNoReg) {
    emit(g, "MOV %s $EDX\n", kX86RegNames[r]);
    return;
  }
  emit(g, "MOV $EAX $EDX\n");
  resultInEax(g, d);
}

// d = A - EDX * b, the remainder from the quotient in EDX (r: d's register, or kNoReg).
void remainderFromEdx(Gen* g, const char* d, const char* A, const char* b, int r) {
  emit(g, "IMUL $EDX %s\n", b);
  if (r != kNoReg) {
    const char* R = kX86RegNames[r];
    if (!tokenEquals(R, A)) emit(g, "MOV %s %s\n", R, A);
    emit(g, "SUB %s $EDX\n", R);
    return;
  }
  emit(g, "MOV $EAX %s\nSUB $EAX $EDX\n", A);
  resultInEax(g, d);
}

}  // namespace

const char* homeSource(const Gen* g, const char* tok) {
  if (isConst(tok)) return tok;
  int r = intHome(g, tok);
  if (r != kNoReg) return kX86RegNames[r];
  if (g->spareTok && tokenEquals(g->spareTok, tok)) return kX86RegNames[g->plan->spareReg];
  return memText(g, tok, false);
}

const char* intSource(const Gen* g, const char* tok) {
  if (isConst(tok)) return tok;
  int r = intHome(g, tok);
  if (r != kNoReg) return kX86RegNames[r];
  if (inEax(g, tok)) return "$EAX";
  if (g->spareTok && tokenEquals(g->spareTok, tok)) return kX86RegNames[g->plan->spareReg];
  return memText(g, tok, false);
}

void resultInEax(Gen* g, const char* d) {
  int r = intHome(g, d);
  if (r != kNoReg) {
    if (r != kRegEax) emit(g, "MOV %s $EAX\n", kX86RegNames[r]);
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
    if (!sameReg(g, d, a)) emit(g, "MOV %s %s\n", kX86RegNames[r], intSource(g, a));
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
  if (commutative && ((isConst(a) && !isConst(b)) || (inEax(g, b) && !inEax(g, a)))) {
    const char* t = a;
    a = b;
    b = t;
  }
  const char* mnemonic = arithMnemonic(l.word);
  if (l.word == 'm' && multiplyByConst(g, d, a, b)) return;
  if (intHome(g, d) != kNoReg) {
    arithInReg(g, mnemonic, commutative, d, a, b);
  } else {
    arithInEax(g, mnemonic, d, a, b);
  }
}

// s3shl_s20 / s3shr_s20 d a b: SHL or SAR, by a constant or through CL.
void genShift(Gen* g, const Line& l) {
  const char* mnemonic = l.word == 'l' ? "SHL" : "SAR";
  if (isConst(l.tok[3])) {
    shiftByConst(g, mnemonic, l.tok[1], l.tok[2], l.tok[3]);
  } else {
    shiftByCl(g, mnemonic, l.tok[1], l.tok[2], l.tok[3]);
  }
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
    divideByIdiv(g, d, a, b, r, remainder);
    return;
  }
  // The dividend must stay readable after the multiply has taken EAX and EDX.
  const char* A = keepDividend(g, a, r);
  writeMagicQuotient(g, A, k);
  if (remainder) {
    remainderFromEdx(g, d, A, b, r);
  } else {
    quotientFromEdx(g, d, r);
  }
}


// s4cjmp_s20 a b k L: the compare, then what later lines need stored (stores leave the flags
// alone), then the jump.
void genJumpInt(Gen* g, const Line& l) {
  int k = 0;
  parseNumber(l.tok[3], &k);
  k = writeCompare(g, l.tok[1], l.tok[2], k);
  flushAll(g);
  writeJump(g, l, kIntCondSuffix[k], kIntCondSuffix[k ^ 1]);
}

// s4cset_s20_s20 d a b k: CMP, SETcc AL and MOVZX.
void genSetInt(Gen* g, const Line& l) {
  int k = 0;
  parseNumber(l.tok[4], &k);
  k = writeCompare(g, l.tok[2], l.tok[3], k);
  writeSetResult(g, l.tok[1], kIntCondSuffix[k]);
}

void writeSetResult(Gen* g, const char* d, const char* cond) {
  saveEax(g, false);
  g->eaxTok = nullptr;
  emit(g, "SET%s $AL\n", cond);
  int r = intHome(g, d);
  if (r != kNoReg) {
    emit(g, "MOVZX %s $AL\n", kX86RegNames[r]);
    return;
  }
  emit(g, "MOVZX $EAX $AL\n");
  resultInEax(g, d);
}

// ---- arrays ----

void genArrayDecl(Gen* g, const Line& l) {
  Reason why;
  if (!g->st->arrays || declareArray(l.tok, l.count, g->st->arrays, &why) < 0) decline(g);
}

const ArrayInfo* lineArray(Gen* g, const Line& l, const char* tok) {
  const ArrayInfo* a = g->st->arrays ? findArray(tok, g->st->arrays) : nullptr;
  // "s3ld_f40", "s3st_f40": the type behind the op word
  bool doubleOp = strncmp(l.tok[0] + 5, "f40", 3) == 0;
  if (!a || doubleOp != static_cast<bool>(a->isDouble)) {
    decline(g);
    return nullptr;
  }
  return a;
}

void checkedIndexInEax(Gen* g, const char* index, int32_t n) {
  saveEax(g, true);
  if (!inEax(g, index)) loadEax(g, intSource(g, index), isConst(index) ? nullptr : index);
  char bound[16] = "c";
  *writeDecimal(bound + 1, static_cast<uint32_t>(n), 1) = 0;
  emit(g, "BOUND $EAX %s\n", bound);
}

const char* elementText(const ArrayInfo* a, char* buf) {
  writeElement(buf, a->isDouble, static_cast<uint32_t>(a->offset));
  return buf;
}

// s3chk_s20 d index cN.
void genCheck(Gen* g, const Line& l) {
  int32_t n;
  if (!isConst(l.tok[3]) || !parseNumber(l.tok[3] + 1, &n) || n <= 0) return decline(g);
  checkedIndexInEax(g, l.tok[2], n);
  resultInEax(g, l.tok[1]);
}

// s3ld_s20 d aN index.
void genLoadInt(Gen* g, const Line& l) {
  if (isArraySlot(l.tok[2])) return genLoadThroughSlot(g, l);
  const ArrayInfo* a = lineArray(g, l, l.tok[2]);
  if (!a) return;
  char element[32];
  checkedIndexInEax(g, l.tok[3], a->count);
  emit(g, "MOV $EAX %s\n", elementText(a, element));
  g->eaxTok = nullptr;
  g->eaxDirty = false;
  resultInEax(g, l.tok[1]);
}

// s3st_s20 aN index a: a value in no register goes through EDX, saved around it.
void genStoreInt(Gen* g, const Line& l) {
  if (isArraySlot(l.tok[1])) return genStoreThroughSlot(g, l);
  const ArrayInfo* a = lineArray(g, l, l.tok[1]);
  if (!a) return;
  char element[32];
  checkedIndexInEax(g, l.tok[2], a->count);
  elementText(a, element);
  const char* src = intSource(g, l.tok[3]);
  if (isReg(src)) {
    emit(g, "MOV %s %s\n", element, src);
    return;
  }
  emit(g, "PUSH $EDX\nMOV $EDX %s\nMOV %s $EDX\nPOP $EDX\n", src, element);
}

}  // namespace opt
