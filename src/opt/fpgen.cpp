// Double handlers of the optimizing tier. The x87 stack holds, from the bottom, the resident
// values (register variables in use and the chosen cells, slot 0 nearest the top) and above
// them the intermediate values of the statement being computed. An operation works where its
// operands are: in place on a resident (FADDP $STi), on the value on top (FMUL $STi, FSUBR
// g040), and loads a value (FLD) only when neither operand is on top.
//
//   s3add_f40 g035 g035 g002:5        FADDP $ST2          (g035 resident, g002:5 on top)
//   s3div_f40 g002:5 c4.0 g001:4      FDIVR c##f40#4010000000000000$
#include "opt/optgen.h"

namespace opt {

namespace {

constexpr int kX87Registers = 8;
constexpr const char* kSt[kX87Registers] = {"$ST0", "$ST1", "$ST2", "$ST3",
                                            "$ST4", "$ST5", "$ST6", "$ST7"};
constexpr const char* kZero = "c##f40#0000000000000000$";
constexpr const char* kOne = "c##f40#3FF0000000000000$";
constexpr const char* kTwo = "c##f40#4000000000000000$";

// Argument cells no built-in reaches, as the default tier uses them: the control word found,
// the one set for a rounding mode, and a truncated int on its way to a register.
constexpr const char* kControlSaved = "i254";
constexpr const char* kControlSet = "i253";
constexpr const char* kIntSpare = "i255";
// x87 control word: the rounding-control field and its modes.
constexpr const char* kRoundMask = "c##s20#FFFFF3FF$";
constexpr const char* kRoundDown = "c##s20#00000400$";
constexpr const char* kRoundToZero = "c##s20#00000C00$";

// Where a double token is: 'T' an intermediate value, 'R' a resident (st its x87 register),
// or 'M' memory or a constant.
struct FpLoc {
  char kind;
  int st;
};

// The resident x87 slot of a double token, or -1.
int residentSlot(const Gen* g, const char* tok) {
  int v = regVarNumber(tok, 'f');
  if (v >= 0) return g->plan->regVarSlot[v];
  int cell = gCell(tok);
  return cell >= 0 ? g->plan->fpSlot[cell] : -1;
}

// Where tok's value is now; the topmost intermediate value of that name counts.
FpLoc fpLoc(const Gen* g, const char* tok) {
  int slot = residentSlot(g, tok);
  if (slot >= 0) return {'R', g->fpCount + slot};
  for (int i = g->fpCount - 1; i >= 0; i--)
    if (g->fp[i].tok && tokenEquals(g->fp[i].tok, tok)) return {'T', g->fpCount - 1 - i};
  return {'M', 0};
}

// True when both tokens name the same value: the same token or the same resident.
bool sameValue(const Gen* g, const char* x, const char* y) {
  int s = residentSlot(g, x);
  return tokenEquals(x, y) || (s >= 0 && s == residentSlot(g, y));
}

// True when tok is the value on top and no later line reads it.
bool topDies(const Gen* g, const char* tok) {
  FpLoc l = fpLoc(g, tok);
  return l.kind == 'T' && l.st == 0 && !liveAfter(g, tok);
}

// Stores the intermediate values when the x87 stack has no free register left.
void makeRoom(Gen* g) {
  if (g->fpCount + g->plan->fpResidents >= kX87Registers) flushFpTemps(g, true);
}

// Pushes a copy of tok's value; the new top is named by no token yet.
void pushFp(Gen* g, const char* tok) {
  makeRoom(g);
  FpLoc l = fpLoc(g, tok);
  if (l.kind != 'M') {
    emit(g, "FLD %s\n", kSt[l.st]);
  } else if (tokenEquals(tok, kZero)) {
    emit(g, "FLDZ\n");
  } else if (tokenEquals(tok, kOne)) {
    emit(g, "FLD1\n");
  } else {
    emit(g, "FLD %s\n", memText(g, tok, true));
  }
  g->fp[g->fpCount++].tok = nullptr;
}

// The value on top is gone (a popping instruction was written).
void popFp(Gen* g) { g->fpCount--; }

// Any intermediate value already named tok is stale: tok is written.
void forgetFp(Gen* g, const char* tok) {
  for (int i = 0; i < g->fpCount; i++)
    if (g->fp[i].tok && tokenEquals(g->fp[i].tok, tok)) g->fp[i].tok = nullptr;
}

// The value on top becomes d's: into its resident register, named as an intermediate value
// that may stay, or stored into its cell.
void storeTop(Gen* g, const char* d) {
  int slot = residentSlot(g, d);
  if (slot >= 0) {
    // FXCH renames registers at no cost, so the value moves into place off the path of the
    // computation; FSTP $STk would copy it.
    emit(g, "FXCH %s\nFSTPR $ST0\n", kSt[g->fpCount + slot]);
    popFp(g);
    return;
  }
  forgetFp(g, d);
  if (definedHere(g, d)) {
    g->fp[g->fpCount - 1].tok = d;
    return;
  }
  emit(g, "FSTP %s\n", memText(g, d, true));
  cellWritten(g, d);
  popFp(g);
}

struct FpMnemonics {
  const char* plain;     // ST0 = ST0 op src
  const char* reversed;  // ST0 = src op ST0
  const char* pop;       // STi = STi op ST0, pop
  const char* popRev;    // STi = ST0 op STi, pop
};

// The four forms of the op word's instruction.
FpMnemonics mnemonicsOf(char word) {
  switch (word) {
    case 'A': return {"FADD", "FADD", "FADDP", "FADDP"};
    case 's': return {"FSUB", "FSUBR", "FSUBP", "FSUBRP"};
    case 'm': return {"FMUL", "FMUL", "FMULP", "FMULP"};
    default: return {"FDIV", "FDIVR", "FDIVP", "FDIVRP"};
  }
}

// ST0 = ST0 op src for the source token b (memory, constant, or any x87 register).
void applyTo(Gen* g, const char* mnemonic, const char* b) {
  FpLoc l = fpLoc(g, b);
  if (l.kind == 'M') {
    emit(g, "%s %s\n", mnemonic, memText(g, b, true));
  } else {
    emit(g, "%s %s\n", mnemonic, kSt[l.st]);
  }
}

// True when tok is the intermediate value just below the top and no later line reads it.
bool belowTopDies(const Gen* g, const char* tok) {
  FpLoc l = fpLoc(g, tok);
  return l.kind == 'T' && l.st == 1 && !liveAfter(g, tok);
}

// The value on top, which dies here, meets other: popped into ST1 with popForm where other
// is the dying value below it, else replaced by top op other (topForm).
void combineWithTop(Gen* g, const char* other, const char* popForm, const char* topForm) {
  if (belowTopDies(g, other)) {
    emit(g, "%s $ST1\n", popForm);
    popFp(g);
  } else {
    applyTo(g, topForm, other);
  }
}

// d = d op b or d = a op d in place for a resident d; false when d is no operand's resident.
bool arithInResident(Gen* g, const FpMnemonics& m, const char* d, const char* a, const char* b) {
  int dSlot = residentSlot(g, d);
  if (dSlot < 0) return false;
  if (residentSlot(g, a) == dSlot) {
    if (!topDies(g, b) || sameValue(g, a, b)) pushFp(g, b);
    emit(g, "%s %s\n", m.pop, kSt[g->fpCount + dSlot]);
  } else if (residentSlot(g, b) == dSlot) {
    if (!topDies(g, a)) pushFp(g, a);
    emit(g, "%s %s\n", m.popRev, kSt[g->fpCount + dSlot]);
  } else {
    return false;
  }
  popFp(g);
  return true;
}

// a op b into a value on top named by no token: computed on an operand that dies here, or
// on a copy of a.
void arithOnTop(Gen* g, const FpMnemonics& m, const char* a, const char* b) {
  bool same = sameValue(g, a, b);
  if (!same && topDies(g, a)) {
    combineWithTop(g, b, m.popRev, m.plain);
  } else if (!same && topDies(g, b)) {
    combineWithTop(g, a, m.pop, m.reversed);
  } else if (same && topDies(g, a)) {
    emit(g, "%s $ST0\n", m.plain);
  } else {
    pushFp(g, a);
    if (same) {
      emit(g, "%s $ST0\n", m.plain);
    } else {
      applyTo(g, m.plain, b);
    }
  }
  g->fp[g->fpCount - 1].tok = nullptr;
}

// Compares a with b as the default tier does (the same operand order, so that a NaN gives
// the same outcome), consuming the operands that die; returns the condition code.
int fpCompare(Gen* g, const char* a, const char* b, int k) {
  if (exchangeSources(&a, &b, g->fp0Shadow, false)) k = kCondSwap[k];
  bool same = sameValue(g, a, b);
  if (same || !topDies(g, a)) pushFp(g, a);
  FpLoc y = fpLoc(g, b);
  if (y.kind == 'M' && g->fpCount + g->plan->fpResidents < kX87Registers) {
    // load b under a: FCOMIP reads only x87 registers, and leaves AX alone
    pushFp(g, b);
    emit(g, "FXCH $ST1\nFCOMIP $ST1\nFSTPR $ST0\n");
    popFp(g);
    popFp(g);
  } else if (y.kind == 'M') {
    saveEax(g, false);
    g->eaxTok = nullptr;
    emit(g, "FCOMP %s\nFNSTSW $AX\nSAHF\n", memText(g, b, true));
    popFp(g);
  } else if (!same && belowTopDies(g, b)) {
    emit(g, "FCOMIP $ST1\nFSTPR $ST0\n");
    popFp(g);
    popFp(g);
  } else {
    emit(g, "FCOMIP %s\n", kSt[y.st]);
    popFp(g);
  }
  return k;
}

// Loads the control word with the rounding mode set (mode OR-ed into the field), through EAX,
// whose value is saved first if a later line reads it.
void setRounding(Gen* g, const char* mode) {
  saveEax(g, false);
  g->eaxTok = nullptr;
  emit(g, "FNSTCW %s\nMOV $EAX %s\n", kControlSaved, kControlSaved);
  emit(g, "AND $EAX %s\nOR $EAX %s\n", kRoundMask, mode);
  emit(g, "MOV %s $EAX\nFLDCW %s\n", kControlSet, kControlSet);
  cellWritten(g, kControlSaved);
  cellWritten(g, kControlSet);
}

// The one x87 instruction of a unary op word.
const char* unaryInstruction(char word) {
  switch (word) {
    case 'n': return "FCHS";
    case 'q': return "FSQRT";
    case 's': return "FSIN";
    case 'c': return "FCOS";
    case 'a': return "FABS";
    default: return "FRNDINT";
  }
}

// Brings a's value to the top as a value no token names: in place where a dies there.
void operandOnTop(Gen* g, const char* a) {
  if (!topDies(g, a)) pushFp(g, a);
  g->fp[g->fpCount - 1].tok = nullptr;
}

}  // namespace

void genUnaryFp(Gen* g, const Line& l) {
  operandOnTop(g, l.tok[2]);
  if (l.word == 'f') setRounding(g, kRoundDown);
  emit(g, "%s\n", unaryInstruction(l.word));
  if (l.word == 'f') emit(g, "FLDCW %s\n", kControlSaved);
  storeTop(g, l.tok[1]);
}

// s3atan2_f40 d y x: FPATAN takes y in ST1 and x in ST0.
void genAtan2(Gen* g, const Line& l) {
  const char* y = l.tok[2];
  const char* x = l.tok[3];
  // room for both operands first, so that pushing the second cannot store away the first
  if (g->fpCount + g->plan->fpResidents + 2 > kX87Registers) flushFpTemps(g, true);
  bool same = sameValue(g, y, x);
  if (!same && topDies(g, x)) {
    pushFp(g, y);
    emit(g, "FXCH $ST1\n");
    g->fp[g->fpCount - 1].tok = g->fp[g->fpCount - 2].tok;
    g->fp[g->fpCount - 2].tok = nullptr;
  } else {
    if (same || !topDies(g, y)) pushFp(g, y);
    g->fp[g->fpCount - 1].tok = nullptr;
    pushFp(g, x);
  }
  emit(g, "FPATAN\n");
  popFp(g);
  g->fp[g->fpCount - 1].tok = nullptr;
  storeTop(g, l.tok[1]);
}

// s2cnv_s20_f40 d a: FISTP rounding toward zero, as C's cast, through the spare argument
// cell into EAX.
void genTruncate(Gen* g, const Line& l) {
  operandOnTop(g, l.tok[2]);
  setRounding(g, kRoundToZero);
  emit(g, "FISTP %s\nFLDCW %s\nMOV $EAX %s\n", kIntSpare, kControlSaved, kIntSpare);
  popFp(g);
  cellWritten(g, kIntSpare);
  resultInEax(g, l.tok[1]);
}

void flushFpTemps(Gen* g, bool keepCurrentLine) {
  for (int i = g->fpCount - 1; i >= 0; i--) {
    const char* tok = g->fp[i].tok;
    bool live = tok && (keepCurrentLine ? usedFrom(g, tok) : liveAfter(g, tok));
    if (live) {
      emit(g, "FSTP %s\n", memText(g, tok, true));
      cellWritten(g, tok);
    } else {
      emit(g, "FSTPR $ST0\n");
    }
  }
  g->fpCount = 0;
}

// s2cnv_f40_s20 d a: FILD reads memory, so a register is parked in the spare argument cell.
void genConvert(Gen* g, const Line& l) {
  const char* a = l.tok[2];
  makeRoom(g);
  const char* A = intSource(g, a);
  if (tokenEquals(A, "$EAX") && !g->eaxDirty) A = homeSource(g, a);
  if (A[0] == '$') {
    emit(g, "MOV i255 %s\n", A);
    cellWritten(g, "i255");
    A = "i255";
  }
  emit(g, "FILD %s\n", A);
  g->fp[g->fpCount++].tok = nullptr;
  storeTop(g, l.tok[1]);
}

// s3{add,sub,mul,div}_f40 d a b.
void genArithFp(Gen* g, const Line& l) {
  const char* d = l.tok[1];
  const char* a = l.tok[2];
  const char* b = l.tok[3];
  char word = l.word;
  // 2.0 * x is x + x, exactly, NaN and infinities included
  if (word == 'm' && tokenEquals(a, kTwo)) a = b, word = 'A';
  if (word == 'm' && tokenEquals(b, kTwo)) b = a, word = 'A';
  FpMnemonics m = mnemonicsOf(word);
  if (arithInResident(g, m, d, a, b)) return;
  arithOnTop(g, m, a, b);
  storeTop(g, d);
}

// s2cp_f40 d a.
void genCopyFp(Gen* g, const Line& l) {
  const char* d = l.tok[1];
  const char* a = l.tok[2];
  int dSlot = residentSlot(g, d);
  if (dSlot >= 0 && residentSlot(g, a) == dSlot) return;
  if (!topDies(g, a)) pushFp(g, a);
  g->fp[g->fpCount - 1].tok = nullptr;
  storeTop(g, d);
}

// s4cjmp_f40 a b k L.
void genJumpFp(Gen* g, const Line& l) {
  int k = 0;
  parseNumber(l.tok[3], &k);
  k = fpCompare(g, l.tok[1], l.tok[2], k);
  flushAll(g);
  writeJump(g, l, kFpCondSuffix[k], kFpCondSuffix[k ^ 1]);
}

// s4cset_s20_f40 d a b k.
void genSetFp(Gen* g, const Line& l) {
  int k = 0;
  parseNumber(l.tok[4], &k);
  k = fpCompare(g, l.tok[2], l.tok[3], k);
  writeSetResult(g, l.tok[1], kFpCondSuffix[k]);
}

// s3ld_f40 d aN index.
void genLoadFp(Gen* g, const Line& l) {
  if (isArraySlot(l.tok[2])) {
    // The room first: storing a value may go through a base register, EDX among them.
    makeRoom(g);
    descriptorIndexInEax(g, l.tok[2], l.tok[3], kArrayDescriptorLength, true);
    g->eaxTok = nullptr;
    emit(g, "FLD Q[$EDX+$EAX*8+A0]\nPOP $EDX\n");
    g->fp[g->fpCount++].tok = nullptr;
    storeTop(g, l.tok[1]);
    return;
  }
  const ArrayInfo* a = lineArray(g, l, l.tok[2]);
  if (!a) return;
  char element[32];
  checkedIndexInEax(g, l.tok[3], a->count);
  makeRoom(g);
  emit(g, "FLD %s\n", elementText(a, element));
  g->fp[g->fpCount++].tok = nullptr;
  storeTop(g, l.tok[1]);
}

// s3st_f40 aN index a.
void genStoreFp(Gen* g, const Line& l) {
  if (isArraySlot(l.tok[1])) {
    // The value is pushed before EDX changes.
    indexInEax(g, l.tok[2]);
    if (!topDies(g, l.tok[3])) pushFp(g, l.tok[3]);
    descriptorIndexInEax(g, l.tok[1], l.tok[2], kArrayDescriptorLength, true);
    emit(g, "FSTP Q[$EDX+$EAX*8+A0]\nPOP $EDX\n");
    popFp(g);
    return;
  }
  const ArrayInfo* a = lineArray(g, l, l.tok[1]);
  if (!a) return;
  char element[32];
  checkedIndexInEax(g, l.tok[2], a->count);
  const char* src = l.tok[3];
  if (!topDies(g, src)) pushFp(g, src);
  emit(g, "FSTP %s\n", elementText(a, element));
  popFp(g);
}

}  // namespace opt
