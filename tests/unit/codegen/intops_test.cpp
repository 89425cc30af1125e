// Integer handlers: copy, the two-source family, shifts, division and remainder.
#include "gen_fixture.h"

namespace {

using gentest::GenCase;

TEST(GenInt, Copy) {
  const GenCase rows[] = {
    { "s2cp_s20 i000 g032",  "MOV $EBX g032" },
    { "s2cp_s20 g032 i001",  "MOV g032 $ESI" },
    { "s2cp_s20 i002 i003",  "MOV $EDI $EBP" },
    { "s2cp_s20 g032 c##s20#00000005$",  "MOV $EAX c##s20#00000005$ | MOV g032 $EAX" },
    { "s2cp_s20 g032 g033 | s2cp_s20 g032 i000 | s2cp_s20 g034 g032",
      "MOV $EAX g033 | MOV g032 $EAX | MOV g032 $EBX | MOV $EAX g032 | MOV g034 $EAX" },
    { "s2cp_s20 g032 g033 | s2cp_s20 i000 g032 | s2cp_s20 g032 g034",
      "MOV $EAX g033 | MOV g032 $EAX | MOV $EBX g032 | MOV $EAX g034 | MOV g032 $EAX" },
    // the constant stays cached until its store replaces it
    { "s2cp_s20 g032 c##s20#00000005$ | s2cp_s20 g033 c##s20#00000005$",
      "MOV $EAX c##s20#00000005$ | MOV g032 $EAX | MOV $EAX c##s20#00000005$ | MOV g033 $EAX" },
    // an explicit EAX destination forgets what EAX held
    { "s2cp_s20 g032 g033 | s2cp_s20 $EAX i000 | s2cp_s20 g034 g032",
      "MOV $EAX g033 | MOV g032 $EAX | MOV $EAX $EBX | MOV $EAX g032 | MOV g034 $EAX" },
    // a register copy into a name that EAX held forgets it
    { "s3add_s20 i000 g032 g033 | s2cp_s20 g034 i000",
      "MOV $EBX g032 | ADD $EBX g033 | MOV g034 $EBX" },
  };
  gentest::expectListings(rows);
}

TEST(GenInt, TwoSourceFamily) {
  const GenCase rows[] = {
    { "s3add_s20 g034 g032 g033",  "MOV $EAX g032 | ADD $EAX g033 | MOV g034 $EAX" },
    // the value EAX holds is taken as the first source when the op allows it
    { "s2cp_s20 g033 g035 | s3add_s20 g034 g032 g033",
      "MOV $EAX g035 | MOV g033 $EAX | ADD $EAX g032 | MOV g034 $EAX" },
    { "s2cp_s20 g033 g035 | s3sub_s20 g034 g032 g033",
      "MOV $EAX g035 | MOV g033 $EAX | MOV $EAX g032 | SUB $EAX g033 | MOV g034 $EAX" },
    { "s3add_s20 g034 c##s20#00000005$ g033",
      "MOV $EAX g033 | ADD $EAX c##s20#00000005$ | MOV g034 $EAX" },
    { "s3sub_s20 g034 c##s20#00000005$ g033",
      "MOV $EAX c##s20#00000005$ | SUB $EAX g033 | MOV g034 $EAX" },
    { "s3add_s20 g034 g032 i001",  "MOV $EAX $ESI | ADD $EAX g032 | MOV g034 $EAX" },
    { "s3or_s20 g034 g032 g033",   "MOV $EAX g032 | OR $EAX g033 | MOV g034 $EAX" },
    { "s3and_s20 g034 g032 g033",  "MOV $EAX g032 | AND $EAX g033 | MOV g034 $EAX" },
    { "s3xor_s20 g034 g032 g033",  "MOV $EAX g032 | XOR $EAX g033 | MOV g034 $EAX" },
    { "s3mul_s20 g034 g032 g033",  "MOV $EAX g032 | IMUL $EAX g033 | MOV g034 $EAX" },
    // -1 as b selects NEG and NOT; exchanged into b it is a plain operand
    { "s3mul_s20 g034 g032 c##s20#ffffffff$",  "MOV $EAX g032 | NEG $EAX | MOV g034 $EAX" },
    { "s3mul_s20 g034 c##s20#ffffffff$ g032",
      "MOV $EAX g032 | IMUL $EAX c##s20#ffffffff$ | MOV g034 $EAX" },
    { "s3xor_s20 g034 g032 c##s20#FFFFFFFF$",  "MOV $EAX g032 | NOT $EAX | MOV g034 $EAX" },
    { "s3xor_s20 i001 g032 c##s20#ffffffff$",  "MOV $ESI g032 | NOT $ESI" },
    { "s3add_s20 g034 g032 c##s20#ffffffff$",
      "MOV $EAX g032 | ADD $EAX c##s20#ffffffff$ | MOV g034 $EAX" },
    { "s3sub_s20 g034 g032 c##s20#ffffffff$",
      "MOV $EAX g032 | SUB $EAX c##s20#ffffffff$ | MOV g034 $EAX" },
    // register forms
    { "s3add_s20 i000 i000 c##s20#00000001$",  "ADD $EBX c##s20#00000001$" },
    { "s3add_s20 i000 g032 g033",  "MOV $EBX g032 | ADD $EBX g033" },
    { "s3mul_s20 i002 i002 c##s20#ffffffff$",  "NEG $EDI" },
    { "s3sub_s20 i000 g032 i000",  "MOV $EAX g032 | SUB $EAX $EBX | MOV $EBX $EAX" },
    // a register exchanged into the first place makes d and a one: computed in place
    { "s3add_s20 i000 g032 i000",  "ADD $EBX g032" },
    { "s3mul_s20 i000 g032 i001",  "MOV $EBX $ESI | IMUL $EBX g032" },
    // after the accumulator form into a register EAX names it
    { "s3sub_s20 i000 g032 i000 | s2cp_s20 g040 i000",
      "MOV $EAX g032 | SUB $EAX $EBX | MOV $EBX $EAX | MOV g040 $EBX" },
    { "s3sub_s20 i000 g032 i000 | s3add_s20 g040 i000 c##s20#00000001$",
      "MOV $EAX g032 | SUB $EAX $EBX | MOV $EBX $EAX | ADD $EAX c##s20#00000001$ | "
      "MOV g040 $EAX" },
    // the register form overwrites a register EAX named
    { "s3sub_s20 i000 g032 i000 | s3add_s20 i000 i000 c##s20#00000001$ | "
      "s3add_s20 g040 i000 g041",
      "MOV $EAX g032 | SUB $EAX $EBX | MOV $EBX $EAX | ADD $EBX c##s20#00000001$ | "
      "MOV $EAX $EBX | ADD $EAX g041 | MOV g040 $EAX" },
    { "s3add_s20 g034 g032 c0x10",  "MOV $EAX g032 | ADD $EAX c0x10 | MOV g034 $EAX" },
  };
  gentest::expectListings(rows);
}

TEST(GenInt, Shifts) {
  const GenCase rows[] = {
    { "s3shl_s20 g034 g032 c##s20#00000003$",
      "MOV $EAX g032 | SHL $EAX c##s20#00000003$ | MOV g034 $EAX" },
    { "s3shr_s20 g034 g032 c##s20#00000003$",
      "MOV $EAX g032 | SAR $EAX c##s20#00000003$ | MOV g034 $EAX" },
    { "s3shr_s20 g034 g032 g033",
      "MOV $EAX g032 | MOV $ECX g033 | SAR $EAX $CL | MOV g034 $EAX" },
    { "s3shr_s20 g034 g032 i004",  "MOV $EAX g032 | SAR $EAX $CL | MOV g034 $EAX" },
    { "s2cp_s20 g033 g035 | s3shl_s20 i000 g032 g033",
      "MOV $EAX g035 | MOV g033 $EAX | MOV $EBX g032 | MOV $ECX $EAX | SHL $EBX $CL" },
    { "s3shl_s20 i000 i000 c##s20#00000002$",  "SHL $EBX c##s20#00000002$" },
    { "s3shl_s20 g034 g032 g032",
      "MOV $EAX g032 | MOV $ECX $EAX | SHL $EAX $CL | MOV g034 $EAX" },
    // into ECX by a variable count: through EAX, so the count does not overwrite the value
    { "s3shl_s20 i004 g032 g033",
      "MOV $EAX g032 | MOV $ECX g033 | SHL $EAX $CL | MOV $ECX $EAX" },
    { "s3shl_s20 i004 i004 g033",
      "MOV $EAX $ECX | MOV $ECX g033 | SHL $EAX $CL | MOV $ECX $EAX" },
    { "s3shl_s20 i004 i004 c##s20#00000001$",  "SHL $ECX c##s20#00000001$" },
    // the count overwrites ECX: EAX no longer names it
    { "s2cp_s20 i004 g032 | s3add_s20 g040 i004 c##s20#00000001$ | s3shl_s20 g041 g042 g043 | "
      "s3add_s20 g044 i004 c##s20#00000001$",
      "MOV $ECX g032 | MOV $EAX $ECX | ADD $EAX c##s20#00000001$ | MOV g040 $EAX | "
      "MOV $EAX g042 | MOV $ECX g043 | SHL $EAX $CL | MOV g041 $EAX | MOV $EAX $ECX | "
      "ADD $EAX c##s20#00000001$ | MOV g044 $EAX" },
  };
  gentest::expectListings(rows);
}

TEST(GenInt, DivisionAndRemainder) {
  const GenCase rows[] = {
    { "s3div_s20 g034 g032 g033",  "MOV $EAX g032 | CDQ | IDIV g033 | MOV g034 $EAX" },
    { "s3mod_s20 g034 g032 g033",
      "MOV $EAX g032 | CDQ | IDIV g033 | MOV $EAX $EDX | MOV g034 $EAX" },
    { "s3div_s20 i002 i000 c##s20#00000007$",
      "MOV $EAX $EBX | CDQ | IDIV c##s20#00000007$ | MOV $EDI $EAX" },
    { "s3mod_s20 i002 i000 i001",  "MOV $EAX $EBX | CDQ | IDIV $ESI | MOV $EDI $EDX" },
    // a register dividend is moved even when EAX holds it; a register result forgets EAX
    { "s3sub_s20 i000 g032 i000 | s3div_s20 i001 i000 g033 | s3add_s20 g034 g035 g036",
      "MOV $EAX g032 | SUB $EAX $EBX | MOV $EBX $EAX | MOV $EAX $EBX | CDQ | IDIV g033 | "
      "MOV $ESI $EAX | MOV $EAX g035 | ADD $EAX g036 | MOV g034 $EAX" },
    // a slot result leaves EAX naming it
    { "s3div_s20 g034 g032 g033 | s3add_s20 g035 g034 c##s20#00000001$",
      "MOV $EAX g032 | CDQ | IDIV g033 | MOV g034 $EAX | ADD $EAX c##s20#00000001$ | "
      "MOV g035 $EAX" },
  };
  gentest::expectListings(rows);
}

TEST(GenInt, RefusedConstantsWriteNothing) {
  const char* rows[] = {
    "s3add_s20 g034 g032 c##f40#3FF0000000000000$",
    "s3mul_s20 g034 g032 cx1",
    "s3shl_s20 g034 g032 c9A",
    "s3div_s20 g034 g032 c",
    "s3mod_s20 g034 g032 c0x1G",
  };
  for (const char* ops : rows) {
    gentest::GenResult r = gentest::generate(std::string("n1label L1\n") + ops + "\n");
    EXPECT_EQ(r.result, kErrOperand) << ops;
    EXPECT_EQ(r.listing, "label L1") << ops;
    EXPECT_EQ(r.errorLine, 1) << ops;
  }
}

}  // namespace
