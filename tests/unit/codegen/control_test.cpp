// Control handlers: entry and exit, labels, jumps, alignment, int compares, the built-in call.
#include "gen_fixture.h"

namespace {

using gentest::GenCase;

// A jump, a label's usual partner, costs both caches: the value is loaded again and the earlier
// store stays. Alignment costs neither, so the first store of g032 still turns into "/OV" when
// g032 is stored again behind it. Even then g033 is loaded twice, because after "MOV g032 $EAX"
// the cache knows EAX as g032 and no longer as g033. Entry and exit differ in the pending stores:
// a store before n0sysEnt survives, while one before n0sysRet can still die.
TEST(GenControl, LabelsJumpsAlign) {
  const GenCase rows[] = {
    { "n1label L000000007",  "label L000000007" },
    { "n1jmp L000000007",    "JMP L000000007" },
    { "n1align 16",          "align 16" },
    // a jump forgets EAX; alignment keeps it and the pending stores
    { "s2cp_s20 g032 g033 | n1jmp L000000001 | s2cp_s20 g034 g032",
      "MOV $EAX g033 | MOV g032 $EAX | JMP L000000001 | MOV $EAX g032 | MOV g034 $EAX" },
    { "s2cp_s20 g032 g033 | n1jmp L000000001 | s2cp_s20 g032 g034",
      "MOV $EAX g033 | MOV g032 $EAX | JMP L000000001 | MOV $EAX g034 | MOV g032 $EAX" },
    { "s2cp_s20 g032 g033 | n1align 4 | s2cp_s20 g032 g033",
      "MOV $EAX g033 | /OV g032 $EAX | align 4 | MOV $EAX g033 | MOV g032 $EAX" },
    { "s2cp_s20 g032 g033 | n1align 4 | s2cp_s20 g034 g032",
      "MOV $EAX g033 | MOV g032 $EAX | align 4 | MOV g034 $EAX" },
    // the entry forgets everything; the exit forgets the caches
    { "s2cp_s20 g032 g033 | n0sysEnt | s2cp_s20 g032 g033",
      "MOV $EAX g033 | MOV g032 $EAX | PUSHAD | FLDZ | FLDZ | FLDZ | FLDZ | FLDZ | FLDZ | "
      "MOV $EAX g033 | MOV g032 $EAX" },
    { "s2cp_s20 g032 g033 | n0sysRet | s2cp_s20 g032 g034",
      "MOV $EAX g033 | /OV g032 $EAX | FSTP $ST0 | FSTP $ST0 | FSTP $ST0 | FSTP $ST0 | "
      "FSTP $ST0 | FSTP $ST0 | POPAD | RET | MOV $EAX g034 | MOV g032 $EAX" },
  };
  gentest::expectListings(rows);
}

// Codes 0 to 5 give JE, JNE, JL, JGE, JLE and JG after a CMP; 6 and 7 give JE and JNE after a
// TEST. When the operands trade places the condition is mirrored, not negated: 10 < g032 becomes
// g032 > 10, so code 2 yields JG and not JGE, and code 3 yields JLE. The trade is needed for a
// constant in first place, since CMP takes no immediate there. The last row shows that the code
// may be written in hexadecimal.
TEST(GenControl, IntCompareAndJump) {
  const GenCase rows[] = {
    { "s4cjmp_s20 g032 c##s20#0000000A$ 2 L000000003",
      "MOV $EAX g032 | CMP $EAX c##s20#0000000A$ | JL L000000003" },
    { "s4cjmp_s20 c##s20#0000000A$ g032 2 L000000003",
      "MOV $EAX g032 | CMP $EAX c##s20#0000000A$ | JG L000000003" },
    { "s4cjmp_s20 i000 c##s20#00000000$ 0 L000000001",
      "CMP $EBX c##s20#00000000$ | JE L000000001" },
    { "s4cjmp_s20 g032 c##s20#00000001$ 7 L000000002",
      "MOV $EAX g032 | TEST $EAX c##s20#00000001$ | JNE L000000002" },
    { "s4cjmp_s20 g032 c##s20#00000001$ 6 L000000002",
      "MOV $EAX g032 | TEST $EAX c##s20#00000001$ | JE L000000002" },
    { "s4cjmp_s20 g032 g033 1 L1",   "MOV $EAX g032 | CMP $EAX g033 | JNE L1" },
    { "s4cjmp_s20 g032 g033 3 L1",   "MOV $EAX g032 | CMP $EAX g033 | JGE L1" },
    { "s4cjmp_s20 g032 g033 4 L1",   "MOV $EAX g032 | CMP $EAX g033 | JLE L1" },
    { "s4cjmp_s20 g032 g033 5 L1",   "MOV $EAX g032 | CMP $EAX g033 | JG L1" },
    // a register goes to the first place, with the condition swapped
    { "s4cjmp_s20 g032 i001 2 L1",   "CMP $ESI g032 | JG L1" },
    { "s4cjmp_s20 g032 i001 3 L1",   "CMP $ESI g032 | JLE L1" },
    { "s4cjmp_s20 i001 i002 4 L1",   "CMP $ESI $EDI | JLE L1" },
    // the value EAX holds goes first
    { "s2cp_s20 g033 g035 | s4cjmp_s20 g032 g033 2 L1",
      "MOV $EAX g035 | MOV g033 $EAX | CMP $EAX g032 | JG L1" },
    { "s2cp_s20 g032 g035 | s4cjmp_s20 g032 g033 2 L1",
      "MOV $EAX g035 | MOV g032 $EAX | CMP $EAX g033 | JL L1" },
    { "s2cp_s20 g033 g035 | s4cjmp_s20 g032 g033 2 L1 | s2cp_s20 g036 g033",
      "MOV $EAX g035 | MOV g033 $EAX | CMP $EAX g032 | JG L1 | MOV g036 $EAX" },
    // EAX survives the jump, the pending stores do not
    { "s2cp_s20 g032 g033 | s4cjmp_s20 g032 g034 3 L000000001 | s2cp_s20 g035 g032 | "
      "s2cp_s20 g032 g036",
      "MOV $EAX g033 | MOV g032 $EAX | CMP $EAX g034 | JGE L000000001 | MOV g035 $EAX | "
      "MOV $EAX g036 | MOV g032 $EAX" },
    { "s4cjmp_s20 g032 g033 0x2 L1",  "MOV $EAX g032 | CMP $EAX g033 | JL L1" },
  };
  gentest::expectListings(rows);
}

// The codes mean the same as for the jump, mirrored in the same way: 1 < g032 with code 2 becomes
// SETG. SETcc writes one byte only, so MOVZX must widen AL before the result is stored as 32 bits.
// A register destination receives the MOVZX directly, which leaves EAX without a name the cache
// could reuse.
TEST(GenControl, IntCompareAndSet) {
  const GenCase rows[] = {
    { "s4cset_s20_s20 g034 g032 g033 4",
      "MOV $EAX g032 | CMP $EAX g033 | SETLE $AL | MOVZX $EAX $AL | MOV g034 $EAX" },
    { "s4cset_s20_s20 i001 g032 g033 4",
      "MOV $EAX g032 | CMP $EAX g033 | SETLE $AL | MOVZX $ESI $AL" },
    { "s4cset_s20_s20 g034 c##s20#00000001$ g032 2",
      "MOV $EAX g032 | CMP $EAX c##s20#00000001$ | SETG $AL | MOVZX $EAX $AL | MOV g034 $EAX" },
    { "s4cset_s20_s20 g034 i000 g032 0",
      "CMP $EBX g032 | SETE $AL | MOVZX $EAX $AL | MOV g034 $EAX" },
    { "s4cset_s20_s20 g034 g032 g033 1",
      "MOV $EAX g032 | CMP $EAX g033 | SETNE $AL | MOVZX $EAX $AL | MOV g034 $EAX" },
    { "s4cset_s20_s20 g034 g032 g033 3",
      "MOV $EAX g032 | CMP $EAX g033 | SETGE $AL | MOVZX $EAX $AL | MOV g034 $EAX" },
    // SETcc writes AL: the next load of the compared value is written again
    { "s4cset_s20_s20 i001 g032 g033 5 | s2cp_s20 g035 g032",
      "MOV $EAX g032 | CMP $EAX g033 | SETG $AL | MOVZX $ESI $AL | MOV $EAX g032 | "
      "MOV g035 $EAX" },
    // the result is EAX's afterwards
    { "s4cset_s20_s20 g034 g032 g033 2 | s2cp_s20 g035 g034",
      "MOV $EAX g032 | CMP $EAX g033 | SETL $AL | MOVZX $EAX $AL | MOV g034 $EAX | "
      "MOV g035 $EAX" },
  };
  gentest::expectListings(rows);
}

// The jump takes codes 0 to 7, the set only 0 to 5, so 6 and 7 are refused here although they are
// valid in a jump. Text that is no number is refused like a number out of range.
TEST(GenControl, RefusedConditionCodes) {
  const char* rows[] = {
    "s4cjmp_s20 g032 g033 8 L000000002",
    "s4cjmp_s20 g032 g033 -1 L000000002",
    "s4cjmp_s20 g032 g033 x L000000002",
    "s4cset_s20_s20 g034 g032 g033 6",
    "s4cset_s20_s20 g034 g032 g033 7",
  };
  for (const char* ops : rows) {
    // The leading copy gives the pass some good output, against which leftovers of the refused
    // line would show.
    gentest::GenResult r = gentest::generate(std::string("s2cp_s20 g032 g033\n") + ops + "\n");
    EXPECT_EQ(r.result, kErrOperand) << ops;
    // No CMP or SETcc of the refused line may appear behind the copy.
    EXPECT_EQ(r.listing, "MOV $EAX g033 | MOV g032 $EAX") << ops;
  }
}

// The six x87 values go to 8-byte slots from the context address upward, 4096 to 4136, and return
// in reverse order, so that the value stored first is loaded last and is ST0 again. POP $EAX only
// takes the pushed argument off the stack; it has to come before POPAD, which then restores EAX
// along with the other registers.
TEST(GenControl, BuiltinCallSequence) {
  const char* call =
      "FSTP Q[4096] | FSTP Q[4104] | FSTP Q[4112] | FSTP Q[4120] | FSTP Q[4128] | FSTP Q[4136] | "
      "PUSHAD | PUSH c0x00001000 | CALL c0x00401234 | POP $EAX | POPAD | "
      "FLD Q[4136] | FLD Q[4128] | FLD Q[4120] | FLD Q[4112] | FLD Q[4104] | FLD Q[4096]";
  EXPECT_EQ(gentest::generate("n1call_ext c0x00401234\n").listing, call);
  // The driver's context address, in decimal and in upper-case hexadecimal.
  std::string high = gentest::generate("n1call_ext c0x0804abcd\n", 0x01000000).listing;
  // The slots are written in decimal: 0x01000000 is 16777216, and the sixth slot lies 40 bytes
  // further, at 16777256.
  EXPECT_EQ(high.substr(0, 19), "FSTP Q[16777216] | ");
  EXPECT_NE(high.find("FSTP Q[16777256] | PUSHAD | PUSH c0x01000000 | CALL c0x0804abcd"),
            std::string::npos);
  // An address with letters shows the upper case and the padding to eight digits; the call operand
  // above keeps its own lower case.
  std::string hex = gentest::generate("n1call_ext c0x0804abcd\n", 0x00ABCDE0).listing;
  EXPECT_NE(hex.find("PUSH c0x00ABCDE0"), std::string::npos);

}

// PUSHAD and POPAD bring EAX back unchanged, so its cached name stays true after the call. i240 is
// the exception because the call leaves a new value in that cell, and EAX would be stale. The
// first row also shows that the call ends the reach of pending stores: the store to i240 before it
// is not struck out by the one after it.
TEST(GenControl, CallForgetsEaxOnlyForTheResultSlot) {
  std::string call = gentest::generate("n1call_ext c0x00401234\n").listing;
  // The listings are built at run time around the call sequence, hence std::string.
  struct {
    const char* ops;
    std::string listing;
  } rows[] = {
    // the stores before the call stay; the built-in's result in i240 is loaded again
    { "s2cp_s20 i240 g032 | n1call_ext c0x00401234 | s2cp_s20 i240 g032",
      "MOV $EAX g032 | MOV i240 $EAX | " + call + " | MOV $EAX g032 | MOV i240 $EAX" },
    { "s2cp_s20 i240 g032 | n1call_ext c0x00401234 | s2cp_s20 g033 i240",
      "MOV $EAX g032 | MOV i240 $EAX | " + call + " | MOV $EAX i240 | MOV g033 $EAX" },
    // any other name in EAX survives the call
    { "s2cp_s20 i241 g032 | n1call_ext c0x00401234 | s2cp_s20 g033 i241",
      "MOV $EAX g032 | MOV i241 $EAX | " + call + " | MOV g033 $EAX" },
    // and so does the x87 cache
    { "s2cp_f40 f240 g040 | n1call_ext c0x00401234 | s2cp_f40 g041 f240",
      "FLD g040 | FST  f240 | " + call + " | FSTP g041" },
  };
  for (const auto& row : rows) {
    gentest::GenResult r = gentest::generate(gentest::opLines(row.ops));
    EXPECT_EQ(r.listing, row.listing) << row.ops;
  }
}

TEST(GenControl, CallTestsItsOwnRoom) {
  // A ten-digit context address makes the sequence longer than the line margin.
  const uint32_t far = 0xF0000000;
  std::string full = gentest::generate("n1call_ext c0x00401234\n", far).listing;
  // The sequence has 17 lines and so 16 separators, each two characters longer than a newline; the
  // 1 adds the last line's newline. Here that makes 278 bytes, against 206 with the address 4096.
  const long length = static_cast<long>(full.size()) - 16 * 2 + 1;   // " | " back to "\n"
  // With a shorter sequence the margin test of the pass would refuse first, and the cases below
  // would say nothing about the call's own test.
  ASSERT_GT(length, kLineMargin);
  EXPECT_EQ(full.substr(0, 20), "FSTP Q[-268435456] |");
  // The exact fit: one byte for the leading newline, the sequence, and one for the NUL, which the
  // result does not count.
  EXPECT_EQ(gentest::generate("n1call_ext c0x00401234\n", far, 1 + length + 1).result,
            1 + length);
  // Behind "label L1\n" exactly the sequence fits, but not its NUL.
  gentest::GenResult r = gentest::generate("n1label L1\nn1call_ext c0x00401234\n", far,
                                           1 + 9 + length);
  // After the leading newline and the 9 bytes of the label, 278 bytes are left. That passes the
  // margin test of the pass, so only the call's own test can refuse the line.
  EXPECT_EQ(r.result, kErrMargin);
  EXPECT_EQ(r.errorLine, 1);
  EXPECT_EQ(r.listing, "label L1");
  // A long call operand from a verbatim line as well.
  std::string longCall = "n1call_ext c0x" + std::string(300, '1') + "\n";
  // The operand has 303 characters, which makes the sequence 498 bytes at address 4096: too long
  // for the 400 left here, though they exceed the margin, and short enough for the 600 below.
  EXPECT_EQ(gentest::generate(longCall, gentest::kRuntimeAt, 1 + 400).result, kErrMargin);
  gentest::GenResult fits = gentest::generate(longCall, gentest::kRuntimeAt, 1 + 600);
  // A result above 400 confirms that the text could not have fitted the smaller buffer.
  EXPECT_GT(fits.result, 400);
  EXPECT_NE(fits.listing.find("CALL c0x111"), std::string::npos);
}

}  // namespace
