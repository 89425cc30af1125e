// Asm lines: the text the code generator writes, the peephole pass rewrites and the assembler
// encodes. "linejit prog.src na" prints it.
//
//   text     := line ( "\n" line )* NUL         the code generator's text starts with "\n"
//   line     := blank* [ mnemonic ( blank+ operand )* ] blank*      at most 16 tokens
//             | blank* "/" anything                                 dead line, never encoded
//   mnemonic := upper-case x86 name | "label" | "align"             matched case-sensitively
//   operand  := "$EAX" | "$ECX" | "$EDX" | "$EBX" | "$ESP" | "$EBP" | "$ESI" | "$EDI"
//             | "$AL" | "$CL" | "$AX"                               where a mnemonic names them
//             | "$ST" digit                                         x87 stack register 0..7
//             | "c" number                                          immediate, or pool constant
//             | "c" double                                          pool double (x87 only)
//             | "c##str#" { hex2 } "$"                              address of the bytes and a NUL
//                                                                   in the pool (an immediate)
//             | "g" number [ ":" version ]                          data cell n (0..99)
//             | ( "i" | "f" ) decimal                               argument cell n - 224 (n >= 240)
//             | "Q[" decimal "]" | "Q[" reg32 sign decimal "]"      64-bit memory (x87 only)
//             | "M[" decimal "]" | "M[" reg32 sign decimal "]"      32-bit memory (x87 too): an
//                                                                   absolute address, or a register
//                                                                   (ESP included) and a displacement
//             | "F" decimal                                         function n: its entry, of a
//                                                                   "label" or "CALL" line
//             | ( "Q[" | "M[" ) [ reg32 "+" ] reg32 "*" scale "+" disp "]"    indexed memory:
//                                                                   base + index * scale + disp
//   sign     := "+" | "-"
//   scale    := "1" | "2" | "4" | "8"                               the index is never $ESP
//   disp     := decimal | "A" decimal                               "A": an offset in the array
//                                                                   area, which the assembler
//                                                                   makes the address
//             | "L" number                                          label 0..99
//   number   := "##s20#" hex* [ "$" ] | [ "-" ] digits               digits: decimal, 0x.., 0o.., 0b..,
//                                                                   "_" skipped, ends at ":" or blank
//   double   := "##f40#" 16 hex digits "$" (high word first) | decimal floating-point text
//
// Operands come destination first; tokens after those a mnemonic uses are ignored. Memory
// operands are 32-bit absolute addresses: cell n of the data area sits at dataArea + 16n + 8,
// and every constant used as memory gets its own entry in the pool behind the code (4 bytes
// aligned to 4 for ints, 8 aligned to 8 for doubles).
//
// Real lines, as the code generator and the peephole pass write them:
//
//   PUSHAD
//   FLDZ
//   MOV $EAX g032
//   MOV g035:000012 $EAX
//   /OV g035:000012 $EAX                  a store the peephole pass removed
//   XOR $EAX $EAX
//   ADD $EAX c##s20#00000005$
//   INC $EBX $EBX                         the second operand is ignored
//   IMUL $EAX c##s20#FFFFFFFD$            times -3
//   CDQ
//   IDIV c##s20#00000007$                 the divisor goes into the pool
//   SHL $EAX $CL
//   CMP $EAX g033
//   SETL $AL
//   MOVZX $EAX $AL
//   TEST $EAX c1
//   JE L000000012
//   label L000000012
//   align 16
//   FLD c##f40#3FF0000000000000$
//   FADD $ST1
//   FSTP Q[16777216]
//   FLD Q[$EBX+16]
//   FCOMP g040
//   FNSTSW $AX
//   SAHF
//   JA L000000003
//   BOUND $EAX c100                       a run fault unless 0 <= EAX < 100
//   MOV $EAX M[$EAX*4+A0]                 element EAX of the int array at offset 0
//   FSTP Q[$EAX*8+A400]
//   PUSH c0x01000000
//   CALL c0x08049a10
//   POPAD
//   RET
//   label F0001                           a function's entry (codegen/functions.cpp)
//   PUSH $EBP
//   MOV $EBP $ESP
//   BOUND $EAX M[16842808]                the run stack's room: the pair at an absolute address
//   MOV $EAX M[$EBP+8]                    its parameter 0
//   MOV M[$EBP-16] $EAX                   a slot of its frame
//   FSTP Q[$ESP+0]                        a double argument
//   CALL F0001
//   BOUND $EAX M[$EDX+16]                 a dimension of an array passed to a function
//   FSTPR $ST0                            the optimizing tier's pop: FSTP ST(0) as DD D8
//   LEA $EAX M[$EBX+$EBX*8]               the optimizing tier's EBX * 9
//
// The forms each mnemonic accepts are listed above kAsmOpTable (assembler.cpp); the encoders
// are in encoders.cpp.
#pragma once

#include <cstdint>

struct BackEndState;

// Writes one instruction for the line's tokens (token 0 the mnemonic) at out; returns the
// position after it. On a bad line it sets errorCode and returns out.
using AsmEncoder = char* (*)(const char* enc, const char* const tokens[], char* out,
                             BackEndState* st);

// One row of kAsmOpTable.
struct AsmOpEntry {
  char name[16];        // mnemonic; empty in the end row
  AsmEncoder encoder;   // encoder of the row's family
  char enc[12];         // encoding string, read by the encoder (see encoders.cpp)
};

// keep in step with kAsmOpTable in assembler.cpp (a static_assert there checks it)
constexpr int kAsmOpRows = 86;   // rows of kAsmOpTable before the end row
extern const AsmOpEntry kAsmOpTable[kAsmOpRows + 1];

// Bytes of one pool entry and the worst extra padding the second pass may need against the
// first, whose pool addresses are counted from 0 instead of the end of the code.
constexpr int kPoolIntSize = 4;
constexpr int kPoolDoubleSize = 8;
constexpr int kPoolAlignSlack = kPoolDoubleSize - 1;

char* encBytes(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encMov(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encJump(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encLabel(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encIdiv(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encAlu(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encRegOpcode(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encCall(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encImul(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encGroupF7(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encSetcc(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encTest(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encMovzx(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encShift(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encX87(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encX87Reg(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encFnstsw(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encAlign(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encBound(const char* enc, const char* const tokens[], char* out, BackEndState* st);
char* encLea(const char* enc, const char* const tokens[], char* out, BackEndState* st);

// Forgets every function entry that "label F" lines recorded: the start of an assembly.
void clearFunctionEntries();

// Writes the ModRM byte for operand with reg in bits 3..5, then a 32-bit displacement where
// the form has one; returns the position after them. Writes nothing and returns out when
// errorCode is already negative or the operand is bad (errorCode set). x87 admits the double
// pool constants and the "Q[" forms.
char* encodeOperand(int reg, const char* operand, char* out, BackEndState* st, bool x87);

// Register number 0..7 of the register named by the first four bytes of token; an unknown
// name records the refusal of the line in st and prints "x86_regNum0: error: ..." and ends the
// process.
int x86_regNum0(const char* token, BackEndState* st);
// As x86_regNum0 for a token that must be exactly four bytes long; any other length prints
// "x86_regNum: error: ..." and ends the process.
int x86_regNum(const char* token, BackEndState* st);

// Records why the asm line at st->errorPos was refused with the code (fatal: it ends with a
// fatal message): st->reason and st->errorToken, from the code and the line's operands.
void refuseAsmLine(int code, bool fatal, BackEndState* st);
