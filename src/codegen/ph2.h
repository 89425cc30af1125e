// Code generator internals: the handler interface, the operand model and the caches that the
// dispatch loop (dispatch.cpp), the caches (cache.cpp) and the handlers (intops.cpp,
// control.cpp, fpops.cpp) share.
//
// Operands of op lines and what they become in asm text:
//   i000..i005         int register variables    $EBX $ESI $EDI $EBP $ECX $EDX (kRegNames)
//   f000..f005         double register variables $ST<n>, or $ST<n+1> above one pushed value
//   g032  g001:000007  i240  f241   memory slots, written as they are
//   c##s20#0000002A$   c0x00401234  int constants;  c##f40#3FF0000000000000$ double constant
//   c##str#48690A$     a string constant, whose int value the assembler makes its pool address
//   L000000003         labels;  a digit 0..7 a condition code
//   a0003              an array of the program, declared by an earlier "n3array" line
//   M[$EAX*4+A400]     its elements in the array area (Q[...] for doubles): codegen/arrays.cpp
//   l0003              slot 3 of a function's frame: M[$EBP+8], M[$EBP-16] (codegen/functions.cpp)
//   F0001              function 1: the label of its entry, "label F0001", "CALL F0001"
// EAX is the accumulator and holds no variable; ESP is never named.
#pragma once

#include "codegen/codegen.h"
#include "text/operand.h"
#include "text/state.h"
#include "text/text.h"
#include "text/x86.h"   // registers, condition codes, the exchange rule, fpSave

// Translates one op line; returns the position of the NUL after its last line. Failure is
// reported through st->errorCode (lines written before it stay).
using OpHandler = char* (*)(const char* flag, const char* const* tokens, char* out,
                            BackEndState* st);

constexpr int kOpNameSize = 16;   // op names are compared on at most 15 bytes
constexpr int kOpFlagSize = 12;

struct Ph2Op {
  char name[kOpNameSize];   // op name; its second byte is the operand count
  OpHandler handler;
  char flag[kOpFlagSize];   // "s": the handler may exchange the two sources; an x87 mnemonic
                            // for genUnaryFp_ph2
};

constexpr int kPh2OpCount = 54;
extern const Ph2Op kPh2OpTable[kPh2OpCount + 1];

// The register name for i000..i005, the operand itself for every other operand.
const char* intRegName(const char* operand);

// ---- caches (cache.cpp) ----

// Forgets everything known about EAX, ST0 or the pending stores.
inline void clearEax_ph2(BackEndState* st) { st->eaxName = nullptr; }
inline void clearFp0_ph2(BackEndState* st) { st->fp0Name = nullptr; }
inline void clearStores_ph2(BackEndState* st) { st->storeTable->entries[0].name = nullptr; }
// Clears eaxName when it names the token at name: an instruction is about to overwrite it.
void forgetEax_ph2(const char* name, BackEndState* st);

// Brings an int operand into EAX unless EAX already holds it.
char* loadEax_ph2(const char* operand, char* out, BackEndState* st);
// An instruction reads the name's location: its pending store must stay.
void markRead_ph2(const char* name, BackEndState* st);
// Records the store line at line for name, making the previous unread store to it dead.
void recordStore_ph2(const char* name, char* line, BackEndState* st);
// The integer store sequence: EAX into dest; eaxName then names dest.
char* storeEax_ph2(const char* dest, char* out, BackEndState* st);
// Pushes a double operand, or turns the previous FSTP of it into FST and writes nothing.
char* loadFp0_ph2(const char* operand, char* out, BackEndState* st);
// Records a double store line; an earlier unread FST of the name becomes dead.
void recordFpStore_ph2(const char* name, char* line, BackEndState* st);
// The double store sequence: ST0 into dest and pop; fp0Name then names dest.
char* storeFp0_ph2(const char* dest, char* out, BackEndState* st);

// ---- handlers ----

// intops.cpp
char* genCopyInt_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genArithInt_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genShift_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genDivMod_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
// control.cpp
char* genSysEnt_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genSysRet_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genAlign_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genLabel_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genJump_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCmpJumpInt_ph2(const char* flag, const char* const* tokens, char* out,
                        BackEndState* st);
char* genCmpSetInt_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCallExt_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
// fpops.cpp
char* genConvert_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genArithFp_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCopyFp_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCmpJumpFp_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCmpSetFp_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
// fpmath.cpp
char* genUnaryFp_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genFloor_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genAtan2_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genTruncate_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
// arrays.cpp
char* genArrayDecl_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCheck_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genLoad_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genStore_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCheckDim_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
// functions.cpp
// Forgets the function and the call of the compilation before.
void resetFunctions();
// True while the arguments of a call are pushed: only its other arguments and the call may
// come next.
bool callPending();
// True between a function's entry and its end.
bool functionOpen();
// Puts the memory operand of its frame slot in place of every slot operand of the line's
// tokens (1 to count - 1); returns 0, or kErrOperand with the reason and errorToken set for
// a slot outside a function or past its frame.
int frameOperands_ph2(const char** tokens, int count, BackEndState* st);
char* genFuncBegin_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genFuncEnd_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genReturn_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genArg_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genCall_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
char* genArrayArg_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st);
