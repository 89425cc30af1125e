// Function handlers: entry and end, returns, arguments and calls, frame slots as operands, and
// the caches, which a call and a function's entry and end must forget.
#include "gen_fixture.h"

namespace {

using gentest::GenCase;

// The entry of a function of 2 parameters and 4 slots: 2 below EBP, and one more that keeps
// ESP 16-byte aligned (2 arguments, the return address and EBP, 3 slots: 48 bytes).
#define ENTRY_2_4 "label F0001 | PUSH $EBP | MOV $EBP $ESP | MOV $EAX $ESP | SUB $EAX c24 | BOUND $EAX M[4152] | " \
                  "XOR $EAX $EAX | PUSH $EAX | PUSH $EAX | PUSH $EAX | PUSH $EAX | PUSH $EAX | PUSH $EAX"
#define ENTRY_0_0 "PUSH $EBP | MOV $EBP $ESP | MOV $EAX $ESP | SUB $EAX c8 | BOUND $EAX M[4152] | XOR $EAX $EAX | " \
                  "PUSH $EAX | PUSH $EAX"
#define EXIT "MOV $ESP $EBP | POP $EBP | RET"

TEST(GenFunctions, FramesReturnsAndCalls) {
  const GenCase rows[] = {
    // parameters above EBP, the other slots below it; a body that runs into its end gives 0
    { "n4func F0001 s20 2 4 | s3add_s20 l0003 l0000 l0001 | s1ret_s20 l0003 | n1fend F0001",
      ENTRY_2_4 " | MOV $EAX M[$EBP+8] | ADD $EAX M[$EBP+16] | MOV M[$EBP-16] $EAX | " EXIT " | XOR $EAX $EAX | " EXIT },
    // a double result through f251 (its store before it kept as FST), 0.0 at the end; a frame
    // without slots still takes one for the alignment
    { "n4func F0002 f40 1 2 | s3mul_f40 l0001 l0000 l0000 | s1ret_f40 l0001 | n1fend F0002",
      "label F0002 | PUSH $EBP | MOV $EBP $ESP | MOV $EAX $ESP | SUB $EAX c16 | BOUND $EAX M[4152] | XOR $EAX $EAX | "
      "PUSH $EAX | PUSH $EAX | PUSH $EAX | PUSH $EAX | FLD M[$EBP+8] | FMUL $ST0 | FST  M[$EBP-8] | FSTP f251 | " EXIT
      " | FLDZ | FSTP f251 | " EXIT },
    { "n4func F0003 n00 0 0 | n0ret | n1fend F0003",
      "label F0003 | " ENTRY_0_0 " | " EXIT " | " EXIT },
    // arguments from the last to the first, 8 bytes each; the result into its destination
    { "s2arg_f40 1 g040 | s2arg_s20 0 i001 | s3call_f40 g041 F0002 2",
      "FLD g040 | SUB $ESP c8 | FSTP Q[$ESP+0] | PUSH $ESI | PUSH $ESI | CALL F0002 | ADD $ESP c16 | FLD f251 | FSTP g041" },
    { "s2arg_s20 0 g032 | s3call_s20 i000 F0001 1",
      "MOV $EAX g032 | PUSH $EAX | PUSH $EAX | CALL F0001 | ADD $ESP c8 | MOV $EBX $EAX" },
    { "s2arg_s20 0 c##s20#00000007$ | n2call F0001 1",
      "PUSH c##s20#00000007$ | PUSH c##s20#00000007$ | CALL F0001 | ADD $ESP c8" },
  };
  gentest::expectListings(rows);
}

TEST(GenFunctions, CallsAndEntriesForgetTheCaches) {
  const GenCase rows[] = {
    // the callee may read g032: the store before the call stays; EAX is not g032 after it
    { "s2cp_s20 g032 g033 | n2call F0001 0 | s2cp_s20 g032 g034",
      "MOV $EAX g033 | MOV g032 $EAX | CALL F0001 | MOV $EAX g034 | MOV g032 $EAX" },
    { "s2cp_s20 g032 g033 | n2call F0001 0 | s2cp_s20 g034 g032",
      "MOV $EAX g033 | MOV g032 $EAX | CALL F0001 | MOV $EAX g032 | MOV g034 $EAX" },
    // a double stored before a call is loaded again after it, not kept on the x87 stack
    { "s2cp_f40 g040 g041 | n2call F0001 0 | s2cp_f40 g042 g040",
      "FLD g041 | FSTP g040 | CALL F0001 | FLD g040 | FSTP g042" },
    // a function's entry and its end are reached from elsewhere
    { "s2cp_s20 g032 g033 | n4func F0003 n00 0 0 | s2cp_s20 g034 g032 | n1fend F0003 | s2cp_s20 g035 g034",
      "MOV $EAX g033 | MOV g032 $EAX | label F0003 | " ENTRY_0_0 " | "
      "MOV $EAX g032 | MOV g034 $EAX | " EXIT " | MOV $EAX g034 | MOV g035 $EAX" },
  };
  gentest::expectListings(rows);
}

}  // namespace
