// The assembler: asm text (see asm/format.h) into machine code, in two passes with the same
// code. The first pass lays the code out and records every label's address; the second writes
// the same layout with final jump displacements and pool addresses, and stores the constant
// pool behind the code. The code runs where it is written: nothing is relocatable.
//
// Both passes agree byte for byte because every instruction has the same length in both: a
// jump is short only when its label is already known and behind it (labels are recorded in
// the first pass, at the addresses the second pass reproduces), and pool operands always take
// a 32-bit address.
#include <cstring>
#include <iterator>

#include "asm/asm.h"
#include "asm/format.h"
#include "text/operand.h"
#include "text/state.h"
#include "text/text.h"

// Row language: { mnemonic, encoder, encoding string }. The encoding string holds bytes as two
// hexadecimal digits and single digits (a condition code or a ModRM extension), separated by
// one space; "-" marks the unconditional jump. Accepted forms (r a 32-bit register, k a
// constant, m a slot g/i/f, c a pool constant, L a label; anything else fails -999):
//
//   PUSHAD POPAD FLDZ FLD1 CDQ RET SAHF    no operands (any given are ignored)
//   FCHS FABS FSQRT FSIN FCOS FPATAN FRNDINT
//   MOV                                    r r | r k | r m | m r
//   ADD OR AND SUB XOR CMP                 r k | r r | r m
//   INC DEC POP                            r
//   PUSH                                   r | k
//   IMUL                                   r k | r r | r m          k any 32-bit value
//                                          r | m                    one operand: EDX:EAX = EAX * it
//   IDIV                                   r | m | c                c any 32-bit value
//   NOT NEG                                r | m | c
//   SHL SAR SHR                            r $CL | r k
//   TEST                                   r k | r r | r m
//   SETcc                                  $AL
//   MOVZX                                  r $AL
//   Jcc JMP                                L
//   CALL                                   k, a non-negative absolute address | F, a function
//   FLD FST FSTP FADD FSUB FMUL FDIV FCOMP $STi | m | c double | Q[addr] | Q[$r+disp]
//   FSUBR FDIVR                            as FSUB FDIV, operands exchanged: ST0 = src op ST0
//   FILD FLDCW                             m | c | Q[addr] | Q[$r+disp]
//   FISTP FNSTCW                           m | Q[addr] | Q[$r+disp]
//   FADDP FMULP FSUBP FSUBRP FDIVP FDIVRP  $STi: STi = STi op ST0 (R: ST0 op STi), then pop
//   FXCH FCOMIP                            $STi
//   FSTPR                                  $STi: FSTP in the form DD D8+i
//   LEA                                    r M[$b+$i*s], no displacement, b not EBP
//   FCOMPP                                 no operands
//   FNSTSW                                 $AX
//   label                                  L | F (a function's entry, defined once)
//   align                                  bare number
//   BOUND                                  r c, c a positive count: a fault unless 0 <= r < c
//                                          | r M[..], the pair of bounds in memory
// (m also "M[$r+disp]" and "M[$r-disp]", ESP a base too; x87 rows take "M[" as "Q[")
//
// keep in step with the row count kAsmOpRows in asm/format.h
const AsmOpEntry kAsmOpTable[kAsmOpRows + 1] = {
    {"PUSHAD", encBytes,     "60"},
    {"POPAD",  encBytes,     "61"},
    {"MOV",    encMov,       ""},
    {"FLDZ",   encBytes,     "D9 EE"},
    {"FLD1",   encBytes,     "D9 E8"},
    {"CMP",    encAlu,       "38"},
    // conditional jumps: the x86 condition code
    {"JB",     encJump,      "2"},
    {"JAE",    encJump,      "3"},
    {"JE",     encJump,      "4"},
    {"JNE",    encJump,      "5"},
    {"JBE",    encJump,      "6"},
    {"JA",     encJump,      "7"},
    {"JL",     encJump,      "C"},
    {"JGE",    encJump,      "D"},
    {"JLE",    encJump,      "E"},
    {"JG",     encJump,      "F"},
    {"JMP",    encJump,      "-"},
    {"label",  encLabel,     ""},
    {"CDQ",    encBytes,     "99"},
    {"IDIV",   encIdiv,      ""},
    // ALU: the base opcode, which is also the extension shifted into the reg field
    {"ADD",    encAlu,       "00"},
    {"OR",     encAlu,       "08"},
    {"AND",    encAlu,       "20"},
    {"SUB",    encAlu,       "28"},
    {"XOR",    encAlu,       "30"},
    // register in the low three bits of the opcode
    {"INC",    encRegOpcode, "40"},
    {"DEC",    encRegOpcode, "48"},
    {"PUSH",   encRegOpcode, "50"},
    {"POP",    encRegOpcode, "58"},
    {"RET",    encBytes,     "C3"},
    {"CALL",   encCall,      ""},
    {"IMUL",   encImul,      ""},
    // group F7: opcode and extension digit
    {"NOT",    encGroupF7,   "F7 2"},
    {"NEG",    encGroupF7,   "F7 3"},
    // SETcc: the x86 condition code
    {"SETB",   encSetcc,     "2"},
    {"SETAE",  encSetcc,     "3"},
    {"SETE",   encSetcc,     "4"},
    {"SETNE",  encSetcc,     "5"},
    {"SETBE",  encSetcc,     "6"},
    {"SETA",   encSetcc,     "7"},
    {"SETL",   encSetcc,     "C"},
    {"SETGE",  encSetcc,     "D"},
    {"SETLE",  encSetcc,     "E"},
    {"SETG",   encSetcc,     "F"},
    {"TEST",   encTest,      ""},
    {"MOVZX",  encMovzx,     ""},
    // shifts: the extension digit
    {"SHL",    encShift,     "4"},
    {"SAR",    encShift,     "7"},
    // x87: register form opcode and base byte, memory form opcode and extension digit
    {"FSTP",   encX87,       "D9 D8 DD 3"},
    {"FST",    encX87,       "DD D0 DD 2"},
    {"FILD",   encX87,       "00 00 DB 0"},
    {"FADD",   encX87,       "D8 C0 DC 0"},
    {"FMUL",   encX87,       "D8 C8 DC 1"},
    {"FSUB",   encX87,       "D8 E0 DC 4"},
    {"FDIV",   encX87,       "D8 F0 DC 6"},
    {"FLD",    encX87,       "D9 C0 DD 0"},
    {"FCOMP",  encX87,       "D8 D8 DC 3"},
    {"FNSTSW", encFnstsw,    ""},
    {"SAHF",   encBytes,     "9E"},
    // x87 without operands, and the integer store and control word forms (memory only)
    {"FCHS",   encBytes,     "D9 E0"},
    {"FABS",   encBytes,     "D9 E1"},
    {"FSQRT",  encBytes,     "D9 FA"},
    {"FSIN",   encBytes,     "D9 FE"},
    {"FCOS",   encBytes,     "D9 FF"},
    {"FPATAN", encBytes,     "D9 F3"},
    {"FRNDINT", encBytes,    "D9 FC"},
    {"FISTP",  encX87,       "00 00 DB 3"},
    {"FNSTCW", encX87,       "00 00 D9 7"},
    {"FLDCW",  encX87,       "00 00 D9 5"},
    {"align",  encAlign,     ""},
    // forms the optimizing tier writes
    {"SHR",    encShift,     "5"},
    {"FSUBR",  encX87,       "D8 E8 DC 5"},
    {"FDIVR",  encX87,       "D8 F8 DC 7"},
    {"FADDP",  encX87Reg,    "DE C0"},
    {"FMULP",  encX87Reg,    "DE C8"},
    {"FSUBP",  encX87Reg,    "DE E8"},
    {"FSUBRP", encX87Reg,    "DE E0"},
    {"FDIVP",  encX87Reg,    "DE F8"},
    {"FDIVRP", encX87Reg,    "DE F0"},
    {"FXCH",   encX87Reg,    "D9 C8"},
    {"FCOMIP", encX87Reg,    "DF F0"},
    {"FCOMPP", encBytes,     "DE D9"},
    // FSTP $STi in its documented encoding, which disassemblers and valgrind follow (the
    // default tier's FSTP keeps D9 D8+i)
    {"FSTPR",  encX87Reg,    "DD D8"},
    // a multiplication by 3, 5 or 9
    {"LEA",    encLea,       ""},
    // the index check of arrays
    {"BOUND",  encBound,     ""},
    {"",       nullptr,      ""},
};
static_assert(std::size(kAsmOpTable) == kAsmOpRows + 1);

// Every line of both passes looks its mnemonic up, so the rows are also reached through a
// name index (RowIndex, text/text.h) built on first use.
constexpr int kAsmIndexSize = 256;
static_assert(kAsmIndexSize > 2 * kAsmOpRows);

// The row whose mnemonic is exactly the token at tok, or null.
static const AsmOpEntry* findAsmOp(const char* tok) {
  static const RowIndex<kAsmIndexSize> kIndex =
      buildRowIndex<kAsmIndexSize>(kAsmOpTable, kAsmOpRows);
  return findRow(kIndex, kAsmOpTable, tok);
}

static uint32_t addressOf(const char* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

AsmLineHook asmLineHook = nullptr;

// True when the token is the letter and a decimal digit: a cell "g032", a slot "i240", a label.
static bool letterAndDigit(const char* t, char letter) { return t[0] == letter && t[1] >= '0' && t[1] <= '9'; }

// The decimal number of a cell or label operand at p; past INT32_MAX it reads as INT32_MAX, as
// every cell and label limit refuses it.
static int operandNumber(const char* p) {
  uint64_t v = readDigits(p, kDecimalRules).value;
  return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

// The cell past the data area or the label past the label table that a line refused -5 names
// (kCellRange, kLabelRange), or kNone.
static Reason rangeReason(const char* const* tok, int n, const char** at) {
  for (int i = 0; i < n; i++) {
    const char* t = tok[i];
    *at = t;
    if (letterAndDigit(t, 'g')) {
      if (operandNumber(t + 1) < kDataAreaSize / kCellSize) continue;
      return Reason::kCellRange;
    }
    if (letterAndDigit(t, 'L') && operandNumber(t + 1) >= kLabelCount) return Reason::kLabelRange;
  }
  return Reason::kNone;
}

// The operand of the line (tokens 1 to n-1) whose form shows that it cannot stand in an x86
// line: a register variable past the six first, then (form: the code is -4 or -999) an op
// text register variable, or a label outside a jump or label line; kNone when none.
static Reason misplacedOperand(const char* const* tok, int n, bool form, const char** at) {
  for (int i = 1; i < n; i++) {
    *at = tok[i];
    if (isPastRegisterVariables(tok[i])) return Reason::kNoSuchRegister;
  }
  if (!form || n < 2) return Reason::kNone;
  const char* op = tok[0];
  for (int i = 1; i < n; i++) {
    const char* t = tok[i];
    *at = t;
    if (letterAndDigit(t, 'i') || letterAndDigit(t, 'f')) return Reason::kRegisterInAsm;
    if (letterAndDigit(t, 'L') && op[0] != 'J' && !tokenEquals(op, "label")) return Reason::kLabelOperand;
  }
  return Reason::kNone;
}

// The reason of a refused asm line that its code alone gives.
static Reason codeReason(int code, bool fatal, const char* const* tok, int n, const char** at) {
  if (fatal) return Reason::kUnknownRegister;
  *at = n >= 2 ? tok[1] : nullptr;
  switch (code) {
    case kErrMargin: return Reason::kBackTooLarge;
    case kErrTokens: return Reason::kBackLineTooLong;
    case kErrOperand: return Reason::kOperandsMalformed;
    case kErrRange: return Reason::kOutOfRange;
    case kErrUnknown: *at = n > 0 ? tok[0] : nullptr; return Reason::kUnknownOperation;
  }
  return n >= 2 && tok[1][0] == 'c' ? Reason::kConstantDestination : Reason::kOperandForm;
}

void refuseAsmLine(int code, bool fatal, BackEndState* st) {
  const char* line = st->errorPos ? st->errorPos : "";
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  if (n < 0) n = kMaxTokens;
  const char* at = nullptr;
  Reason r = Reason::kNone;
  // A jump or label line has its label alone as operand.
  if (code == kErrUndefined || code == kErrTwice) {
    at = n >= 2 ? tok[1] : nullptr;
    bool function = at && at[0] == 'F';
    r = code == kErrUndefined ? (function ? Reason::kFunctionUndefined : Reason::kLabelUndefined)
                              : (function ? Reason::kFunctionTwice : Reason::kLabelTwice);
  }
  if (r == Reason::kNone && code == kErrRange && !fatal) r = rangeReason(tok, n, &at);
  if (r == Reason::kNone) r = misplacedOperand(tok, n, !fatal && (code == kErrOperand || code == kErrForm), &at);
  if (r == Reason::kNone) r = codeReason(code, fatal, tok, n, &at);
  st->reason = r;
  st->errorToken = at;
}

// The code of a refused line, its reason recorded.
static int refuse(int code, BackEndState* st) {
  refuseAsmLine(code, false, st);
  return code;
}

// One pass over the text from code on; returns the end of the code laid out, or null with the
// code in errorCode.
static char* runPass(const char* text, char* code, char* codeEnd, BackEndState* st) {
  char* out = code;
  const char* p = text;
  while (*p != 0) {
    st->errorPos = p;
    const char* tokens[kMaxTokens];
    const char* end;
    int n = splitLine(p, tokens, &end);
    if (n < 0) {
      st->errorCode = refuse(n, st);
      return nullptr;
    }
    if (n > 0 && tokens[0][0] != '/') {
      // No instruction writes more than kLineMargin bytes, so one test per line guards every
      // write of the encoder. In the first pass the pool counted so far takes its share, as
      // it will follow the code; the second pass repeats a layout that the first proved fits.
      int pool = st->pass == 0 ? static_cast<int>(st->poolPtr) : 0;
      if (codeEnd - out <= kLineMargin + pool) {
        st->errorCode = refuse(kErrMargin, st);
        return nullptr;
      }
      const AsmOpEntry* row = findAsmOp(tokens[0]);
      if (row == nullptr) {
        st->errorCode = refuse(kErrUnknown, st);
        return nullptr;
      }
      st->tokenCount = n;
      st->errorCode = 0;
      if (asmLineHook && st->pass == 1) asmLineHook(p - text, addressOf(out));
      out = row->encoder(row->enc, tokens, out, st);
      if (st->errorCode < 0) {
        refuse(st->errorCode, st);
        return nullptr;
      }
    }
    p = *end == '\n' ? end + 1 : end;
  }
  return out;
}

int assemble(const char* text, char* code, char* codeEnd, BackEndState* st) {
  st->reason = Reason::kNone;
  st->errorToken = nullptr;
  // Where it is known, only what an earlier assembly set: clearing the whole table would
  // touch every page of it.
  int dirty = st->labelsKnown ? st->labelsSet : st->labelCount;
  for (int i = 0; i < dirty; i++) st->labels[i] = 0;
  st->labelsSet = 0;
  st->labelsKnown = 1;
  clearFunctionEntries();
  st->poolPtr = 0;
  st->pass = 0;
  char* out = runPass(text, code, codeEnd, st);
  if (out == nullptr) return st->errorCode;
  // The second pass aligns its pool from the real end of the code, which can cost up to
  // kPoolAlignSlack bytes more than the first pass counted from 0.
  if (st->poolPtr > 0 && codeEnd - out < static_cast<int>(st->poolPtr) + kPoolAlignSlack) {
    return refuse(kErrMargin, st);
  }
  st->poolPtr = addressOf(out);
  st->pass = 1;
  out = runPass(text, code, codeEnd, st);
  if (out == nullptr) return st->errorCode;
  uint32_t poolEnd = st->poolPtr;
  st->poolPtr = addressOf(out);
  st->pass = 2;
  return static_cast<int>(poolEnd - addressOf(code));
}
