// Array handlers: the declarations' places, the checked index, element loads and stores of
// both types with their operands in registers, cells and constants; the refusals.
#include "codegen/ph2.h"
#include "gen_fixture.h"

namespace {

using gentest::GenCase;

TEST(GenArrays, Listings) {
  const GenCase rows[] = {
    // places follow the declarations, each a multiple of 8 bytes: 5 ints take 24
    { "n3array a0000 s20 5 | n4array a0001 f40 2 3 | n3array a0002 s20 1 | s3ld_s20 g040 a0002 g041",
      "MOV $EAX g041 | BOUND $EAX c1 | MOV $EAX M[$EAX*4+A72] | MOV g040 $EAX" },
    { "n3array a0003 s20 10 | s3ld_s20 i000 a0003 i001",
      "MOV $EAX $ESI | BOUND $EAX c10 | MOV $EAX M[$EAX*4+A0] | MOV $EBX $EAX" },
    { "n3array a0003 s20 10 | s3ld_s20 g040 a0003 c##s20#00000009$",
      "MOV $EAX c##s20#00000009$ | BOUND $EAX c10 | MOV $EAX M[$EAX*4+A0] | MOV g040 $EAX" },
    // a value in a register is stored from there, any other through EDX, saved around it
    { "n3array a0000 s20 10 | s3st_s20 a0000 g041 i002",
      "MOV $EAX g041 | BOUND $EAX c10 | MOV M[$EAX*4+A0] $EDI" },
    { "n3array a0000 s20 10 | s3st_s20 a0000 g041 g042",
      "MOV $EAX g041 | BOUND $EAX c10 | PUSH $EDX | MOV $EDX g042 | MOV M[$EAX*4+A0] $EDX | POP $EDX" },
    { "n3array a0000 s20 10 | s3st_s20 a0000 i005 c##s20#00000007$",
      "MOV $EAX $EDX | BOUND $EAX c10 | PUSH $EDX | MOV $EDX c##s20#00000007$ | MOV M[$EAX*4+A0] $EDX | POP $EDX" },
    // the index already in EAX is not loaded again
    { "n3array a0000 s20 10 | s3add_s20 g041 g041 c##s20#00000001$ | s3st_s20 a0000 g041 i000",
      "MOV $EAX g041 | ADD $EAX c##s20#00000001$ | MOV g041 $EAX | BOUND $EAX c10 | MOV M[$EAX*4+A0] $EBX" },
    // doubles: a 2-D array's whole length bounds the flat index
    { "n4array a0001 f40 3 4 | s3ld_f40 g040 a0001 g041",
      "MOV $EAX g041 | BOUND $EAX c12 | FLD Q[$EAX*8+A0] | FSTP g040" },
    { "n4array a0001 f40 3 4 | s3ld_f40 f001 a0001 i000",
      "MOV $EAX $EBX | BOUND $EAX c12 | FLD Q[$EAX*8+A0] | FSTP $ST2" },
    { "n3array a0001 f40 4 | s3st_f40 a0001 i000 f001",
      "MOV $EAX $EBX | BOUND $EAX c4 | FLD $ST1 | FSTP Q[$EAX*8+A0]" },
    { "n3array a0001 f40 4 | s3st_f40 a0001 i000 c##f40#3FF0000000000000$",
      "MOV $EAX $EBX | BOUND $EAX c4 | FLD c##f40#3FF0000000000000$ | FSTP Q[$EAX*8+A0]" },
    // the value the last store left on the x87 stack is stored from there
    { "n3array a0001 f40 4 | s2cp_f40 g042 g043 | s3st_f40 a0001 g041 g042",
      "FLD g043 | FST  g042 | MOV $EAX g041 | BOUND $EAX c4 | FSTP Q[$EAX*8+A0]" },
    // the check: one dimension's bound, the index its own result
    { "s3chk_s20 g040 g041 c##s20#00000008$", "MOV $EAX g041 | BOUND $EAX c8 | MOV g040 $EAX" },
    { "s3chk_s20 i001 i001 c100", "MOV $EAX $ESI | BOUND $EAX c100 | MOV $ESI $EAX" },
  };
  gentest::expectListings(rows);
}

TEST(GenArrays, Refusals) {
  struct Row {
    const char* ops;
    int code;
    Reason reason;
  } rows[] = {
    {"s3ld_s20 g040 a0000 g041", kErrOperand, Reason::kArrayUndeclared},
    {"n3array a0000 s20 4 | s3ld_s20 g040 a0001 g041", kErrOperand, Reason::kArrayUndeclared},
    {"n3array a0000 s20 4 | n3array a0000 s20 4", kErrOperand, Reason::kArrayTwice},
    {"n3array a0000 s20 4 | s3ld_f40 g040 a0000 g041", kErrForm, Reason::kOperandForm},
    {"n3array a0000 f40 4 | s3st_s20 a0000 g041 g042", kErrForm, Reason::kOperandForm},
    {"n3array a0000 s20 0", kErrOperand, Reason::kOperandsMalformed},
    {"n3array a0000 s20 -3", kErrOperand, Reason::kOperandsMalformed},
    {"n3array a0000 u20 4", kErrOperand, Reason::kOperandsMalformed},
    {"n3array a000 s20 4", kErrOperand, Reason::kOperandsMalformed},
    {"n3array a0000 s20 16777217", kErrRange, Reason::kArrayRoom},
    {"n4array a0000 f40 65536 65536", kErrRange, Reason::kArrayRoom},
    {"n3array a0000 s20 16777216 | n3array a0001 s20 1", kErrRange, Reason::kArrayRoom},
    {"n3array a4096 s20 1", kErrRange, Reason::kArrayRoom},
    {"s3chk_s20 g040 g041 c0", kErrOperand, Reason::kOperandsMalformed},
    {"s3chk_s20 g040 g041 g042", kErrOperand, Reason::kOperandsMalformed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ops);
    gentest::GenResult r = gentest::generate(gentest::opLines(row.ops));
    EXPECT_EQ(r.result, row.code);
    EXPECT_EQ(r.st.reason, row.reason);
  }
}

}  // namespace
