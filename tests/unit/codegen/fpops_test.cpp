// Double handlers: conversion, copy, arithmetic, compares; x87 register variables.
#include "codegen/ph2.h"
#include "gen_fixture.h"

namespace {

using gentest::GenCase;

// A register variable's $ST number depends on what is stacked above it: f000 is $ST0 with nothing
// loaded and $ST1 after one FLD. So "s3div_f40 f000 f001 f002" reads f001 as $ST1, then f002 as
// $ST3, and stores to f000 as $ST1.
TEST(GenFp, Arithmetic) {
  // With equal memory operands, add and multiply reuse the loaded value as $ST0, while subtract
  // and divide name the operand again. A constant first operand of a multiply changes places with
  // the second; subtract and divide keep the order, since exchanging would change the result.
  const GenCase rows[] = {
    { "s3add_f40 g040 g041 g042",  "FLD g041 | FADD g042 | FSTP g040" },
    { "s3sub_f40 g040 g041 g042",  "FLD g041 | FSUB g042 | FSTP g040" },
    { "s3mul_f40 g040 g041 g042",  "FLD g041 | FMUL g042 | FSTP g040" },
    { "s3div_f40 g040 g041 g042",  "FLD g041 | FDIV g042 | FSTP g040" },
    { "s3sub_f40 g040 g041 g041",  "FLD g041 | FSUB g041 | FSTP g040" },
    { "s3add_f40 g040 g041 g041",  "FLD g041 | FADD $ST0 | FSTP g040" },
    { "s3mul_f40 g040 g041 g041",  "FLD g041 | FMUL $ST0 | FSTP g040" },
    { "s3div_f40 g040 g041 g041",  "FLD g041 | FDIV g041 | FSTP g040" },
    { "s3mul_f40 g040 c##f40#4000000000000000$ g041",
      "FLD g041 | FMUL c##f40#4000000000000000$ | FSTP g040" },
    { "s3div_f40 g040 c##f40#3FF0000000000000$ g041",
      "FLD c##f40#3FF0000000000000$ | FDIV g041 | FSTP g040" },
    { "s3sub_f40 g040 c##f40#3FF0000000000000$ g041",
      "FLD c##f40#3FF0000000000000$ | FSUB g041 | FSTP g040" },
    { "s3div_f40 f000 f001 f002",  "FLD $ST1 | FDIV $ST3 | FSTP $ST1" },
    { "s3add_f40 f001 f001 f001",  "FLD $ST1 | FADD $ST2 | FSTP $ST2" },
    { "s3mul_f40 f005 g040 f005",  "FLD g040 | FMUL $ST6 | FSTP $ST6" },
    { "s3add_f40 g040 f240 g041",  "FLD f240 | FADD g041 | FSTP g040" },
    // the value the last store left is loaded first when the op allows it
    { "s2cp_f40 g041 g045 | s3add_f40 g040 g042 g041",
      "FLD g045 | FST  g041 | FADD g042 | FSTP g040" },
    { "s2cp_f40 g041 g045 | s3sub_f40 g040 g042 g041",
      "FLD g045 | FSTP g041 | FLD g042 | FSUB g041 | FSTP g040" },
    // seven deep between the FST and the next store: register variables one further down
    { "s2cp_f40 g041 g045 | s3mul_f40 g040 g041 f002",
      "FLD g045 | FST  g041 | FMUL $ST3 | FSTP g040" },
  };
  // Each row starts from a value-initialised state, so a row that depends on a cached value has to
  // include the op that leaves it there.
  gentest::expectListings(rows);
}

// In "s2cp_f40 f001 f002" both lines say $ST2 but mean different registers: f002 before the push,
// f001 after it.
TEST(GenFp, CopyAndConvert) {
  // FST is followed by two blanks, so it takes the same space as FSTP. A dead store only has its
  // first letter replaced by "/"; dropping an FST leaves the stack depth unchanged because it does
  // not pop. In the i255 row EAX must be loaded again, because the spill of $EBX has replaced the
  // value that EAX shared with that cell.
  const GenCase rows[] = {
    { "s2cp_f40 f000 g040",  "FLD g040 | FSTP $ST1" },
    { "s2cp_f40 g040 f003",  "FLD $ST3 | FSTP g040" },
    { "s2cp_f40 f001 f002",  "FLD $ST2 | FSTP $ST2" },
    { "s2cp_f40 f240 g040",  "FLD g040 | FSTP f240" },
    { "s2cnv_f40_s20 g040 g032",  "FILD g032 | FSTP g040" },
    { "s2cnv_f40_s20 g040 c##s20#00000003$",  "FILD c##s20#00000003$ | FSTP g040" },
    { "s2cnv_f40_s20 f002 i240",  "FILD i240 | FSTP $ST3" },
    // FILD has no register form: through the spare argument cell
    { "s2cnv_f40_s20 g040 i001",  "MOV i255 $ESI | FILD i255 | FSTP g040" },
    { "s2cp_s20 i255 g032 | s2cnv_f40_s20 g040 i000 | s2cp_s20 g033 i255",
      "MOV $EAX g032 | MOV i255 $EAX | MOV i255 $EBX | FILD i255 | FSTP g040 | "
      "MOV $EAX i255 | MOV g033 $EAX" },
    // the conversion always loads, even what the last store wrote
    { "s2cnv_f40_s20 g040 g032 | s2cnv_f40_s20 g041 g040",
      "FILD g032 | FSTP g040 | FILD g040 | FSTP g041" },
    // a dead FST: the second store to the name without a read between
    { "s2cp_f40 g040 g041 | s2cp_f40 g042 g040 | s2cp_f40 g040 g043",
      "FLD g041 | /ST  g040 | FSTP g042 | FLD g043 | FSTP g040" },
  };
  gentest::expectListings(rows);
}

// Codes 0 to 5 select E, NE, B, AE, BE and A. The unsigned forms are needed because SAHF puts the
// x87 compare result into the carry and zero flags.
TEST(GenFp, Compares) {
  // Loading the second operand first mirrors the condition: 2 and 5 change places, as do 3 and 4.
  // Thus "0 > g041" (code 5) becomes "g041 < 0" and jumps with JB. A store before a conditional
  // jump must survive a later store to the same name, since the jump target may still read it.
  const GenCase rows[] = {
    { "s4cjmp_f40 g040 g041 2 L000000004",
      "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JB L000000004" },
    { "s4cjmp_f40 c##f40#0000000000000000$ g041 5 L000000004",
      "FLD g041 | FCOMP c##f40#0000000000000000$ | FNSTSW $AX | SAHF | JB L000000004" },
    { "s4cjmp_f40 g040 g041 0 L1",  "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JE L1" },
    { "s4cjmp_f40 g040 g041 1 L1",  "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JNE L1" },
    { "s4cjmp_f40 g040 g041 3 L1",  "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JAE L1" },
    { "s4cjmp_f40 g040 g041 4 L1",  "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JBE L1" },
    { "s4cjmp_f40 g040 g041 5 L1",  "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JA L1" },
    { "s4cjmp_f40 f000 f001 2 L1",  "FLD $ST0 | FCOMP $ST2 | FNSTSW $AX | SAHF | JB L1" },
    { "s3add_f40 g040 g041 g042 | s4cjmp_f40 g043 g040 3 L000000001",
      "FLD g041 | FADD g042 | FST  g040 | FCOMP g043 | FNSTSW $AX | SAHF | JBE L000000001" },
    { "s4cset_s20_f40 i001 g040 g041 0",
      "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | SETE $AL | MOVZX $EAX $AL | MOV $ESI $EAX" },
    { "s4cset_s20_f40 g034 g040 g041 4",
      "FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | SETBE $AL | MOVZX $EAX $AL | MOV g034 $EAX" },
    { "s4cset_s20_f40 g034 c##f40#0000000000000000$ g041 2",
      "FLD g041 | FCOMP c##f40#0000000000000000$ | FNSTSW $AX | SAHF | SETA $AL | "
      "MOVZX $EAX $AL | MOV g034 $EAX" },
    // FNSTSW writes AX: EAX is loaded again; a set keeps the pending stores
    { "s2cp_s20 g032 g033 | s4cjmp_f40 g040 g041 0 L1 | s2cp_s20 g034 g032",
      "MOV $EAX g033 | MOV g032 $EAX | FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JE L1 | "
      "MOV $EAX g032 | MOV g034 $EAX" },
    { "s2cp_s20 g032 g033 | s4cset_s20_f40 g034 g040 g041 0 | s2cp_s20 g032 g035",
      "MOV $EAX g033 | /OV g032 $EAX | FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | SETE $AL | "
      "MOVZX $EAX $AL | MOV g034 $EAX | MOV $EAX g035 | MOV g032 $EAX" },
    { "s2cp_s20 g032 g033 | s4cjmp_f40 g040 g041 0 L1 | s2cp_s20 g032 g035",
      "MOV $EAX g033 | MOV g032 $EAX | FLD g040 | FCOMP g041 | FNSTSW $AX | SAHF | JE L1 | "
      "MOV $EAX g035 | MOV g032 $EAX" },
    // the compare pops: the next load of the stored name is written again
    { "s2cp_f40 g040 g041 | s4cjmp_f40 g040 g042 0 L1 | s2cp_f40 g043 g040",
      "FLD g041 | FST  g040 | FCOMP g042 | FNSTSW $AX | SAHF | JE L1 | FLD g040 | FSTP g043" },
  };
  gentest::expectListings(rows);
}

// The accepted codes end at 5, so the rows try the first value above, one further on, a negative
// one and a word that is no number.
TEST(GenFp, RefusedConditionCodes) {
  const char* rows[] = {
    "s4cset_s20_f40 g034 g040 g041 6",
    "s4cjmp_f40 g040 g041 7 L000000001",
    "s4cjmp_f40 g040 g041 -1 L000000001",
    "s4cjmp_f40 g040 g041 k L000000001",
  };
  for (const char* ops : rows) {
    // The label gives the listing a valid line ahead of the refused op, which shows that earlier
    // output survives the failure.
    gentest::GenResult r = gentest::generate(std::string("n1label L1\n") + ops + "\n");
    EXPECT_EQ(r.result, kErrOperand) << ops;
    // Not even the FLD of the compare may appear: the code has to be refused before the handler
    // emits its first line.
    EXPECT_EQ(r.listing, "label L1") << ops;
  }
}

// A cache hit on g040 relies on lastFstp pointing at an FSTP line that can become FST; here it
// points at a MOV.
TEST(GenFp, InconsistentCacheIsFatal) {
  // The rules never produce this; the check guards a line rewritten behind the cache's back.
  char out[64] = "\nMOV g040 $EAX\n";
  BackEndState st{};
  st.storeTable = gentest::storeTable();
  // The table is a static object shared with the other tests, so its pointer is set first and
  // entries left by earlier runs are then cleared.
  clearStores_ph2(&st);
  st.fp0Name = "g040";
  // One is added to skip the leading newline, so the pointer rests on the first letter of the
  // instruction.
  st.lastFstp = out + 1;
  setFatalHook(gentest::jumpBack);
  testing::internal::CaptureStdout();
  // The first setjmp return is 0 and makes the call; the fatal hook jumps back here with 1, which
  // skips it. Neither out nor st is read after the jump, so changes made by the call cannot
  // matter.
  if (setjmp(gentest::fatalJump()) == 0) loadFp0_ph2("g040", out + 16, &st);
  std::string printed = testing::internal::GetCapturedStdout();
  // The hook must not outlive this test: a later fatal error would jump into a stack frame that
  // has already returned.
  setFatalHook(nullptr);
  EXPECT_EQ(printed, "loadFp0_ph2(cache-hit): error: MOV g040 $EAX\n\n");
}

}  // namespace
