// The assembler driver: lines and dead lines, the two passes and the label table, jumps at
// the edge of the short form, the constant pool, the margins, and every failure code.
#include <unistd.h>
#ifndef _WIN32
#include <stdio_ext.h>
#endif

#include "harness.h"

using namespace asmtest;

namespace {

// n bytes of filler code: five-byte moves, then one-byte CDQs.
std::string filler(int n) {
  std::string s;
  for (; n >= 5; n -= 5) s += "MOV $EAX c0\n";
  for (; n > 0; n--) s += "CDQ\n";
  return s;
}

TEST(Assembler, EmptyBlankAndDeadLinesGiveNoCode) {
  for (const char* text : {"", "\n", "   \n\t\r\n", "/FOO $EAX\n", "\n  /OV g035:000012 $EAX  \n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(run(text).size, 0);
  }
  // Blanks around tokens, carriage returns and a last line without "\n" are fine.
  Result r = run("\n  MOV\t$EAX   g001  \r\n/FOO\nRET");
  EXPECT_EQ(hexOf(r.code), hexOf(bytesOf("A1 G+24 C3")));
}

TEST(Assembler, SixteenTokensAreALine) {
  EXPECT_EQ(run("INC $EBX a b c d e f g h i j k l m n\n").size, 1);
  std::string text = "RET\nINC $EBX a b c d e f g h i j k l m n o\n";
  Result r = run(text);
  EXPECT_EQ(r.size, kErrTokens);
  EXPECT_EQ(r.errorPos, text.c_str() + 4);
}

// A backward jump is short when it starts at most 126 bytes behind its label. labels[4], set
// in the first pass, must sit where the second pass put the code after the jump.
TEST(Assembler, JumpsAtTheShortFormBoundary) {
  struct Row {
    int distance;          // bytes from the label to the jump
    const char* jump;
    const char* hex;       // the jump's bytes
    const char* disasm;
  };
  const Row rows[] = {
      {0,   "JMP", "EB FE",             "jmp C+0"},
      {126, "JMP", "EB 80",             "jmp C+0"},
      {127, "JMP", "E9 7C FF FF FF",    "jmp C+0"},
      {126, "JE",  "74 80",             "je C+0"},
      {127, "JE",  "0F 84 7B FF FF FF", "je C+0"},
      {126, "JLE", "7E 80",             "jle C+0"},
      {127, "JLE", "0F 8E 7B FF FF FF", "jle C+0"},
  };
  for (const Row& row : rows) {
    std::string text = "label L3\n" + filler(row.distance) + row.jump + " L3\nlabel L4\nRET\n";
    SCOPED_TRACE(std::string(row.jump) + " after " + std::to_string(row.distance));
    std::string jump = bytesOf(row.hex);
    Result first = run(text);
    ASSERT_EQ(first.size, row.distance + static_cast<int>(jump.size()) + 1);
    EXPECT_EQ(hexOf(first.code.substr(row.distance, jump.size())), row.hex);
    EXPECT_EQ(objdump(jump, addressOf(code) + row.distance), expand(row.disasm, true));
    EXPECT_EQ(labels[3], addressOf(code));
    EXPECT_EQ(labels[4], addressOf(code) + row.distance + jump.size());
    Result second = run(text);
    EXPECT_EQ(second.code, first.code);
  }
}

TEST(Assembler, ForwardJumpsAreNearEvenWhenClose) {
  Result r = run("JNE L7\nJMP L7\nCDQ\nlabel L7\nJMP L7\nRET");
  EXPECT_EQ(hexOf(r.code), "0F 85 06 00 00 00 E9 01 00 00 00 99 EB FE C3");
}

TEST(Assembler, PoolFollowsTheCodeInTextOrder) {
  // 12 bytes of code; the int goes at 12, the double is aligned to 16; padding is zero.
  Result r = run("IDIV c7\nFLD c1.0\n");
  ASSERT_EQ(r.size, 24);
  EXPECT_EQ(hexOf(r.code), hexOf(bytesOf("F7 3D C+12 DD 05 C+16")));
  EXPECT_EQ(hexOf(r.pool), "07 00 00 00 00 00 00 00 00 00 F0 3F");
  // Every occurrence has an entry of its own.
  r = run("IDIV c7\nIDIV c7\n");
  EXPECT_EQ(hexOf(r.code), hexOf(bytesOf("F7 3D C+12 F7 3D C+16")));
  EXPECT_EQ(hexOf(r.pool), "07 00 00 00 07 00 00 00");
}

TEST(Assembler, SizeCountsThePool) {
  // 13 bytes of code, 3 of padding, 8 of constant.
  Result r = run("FLD c1.0\nMOV $EAX c0\nCDQ\nRET\n");
  EXPECT_EQ(r.size, 24);
  EXPECT_EQ(hexOf(r.pool), "00 00 00 00 00 00 00 00 00 F0 3F");
}

TEST(Assembler, MarginBeforeEveryInstruction) {
  EXPECT_EQ(run("RET", kLineMargin).size, kErrMargin);
  EXPECT_EQ(run("RET", kLineMargin + 1).size, 1);
  EXPECT_EQ(run("/RET\n\n", kLineMargin).size, 0);  // dead and blank lines need no room
  // Code reaching 65,280 bytes, within 256 of the end, stops at the next instruction.
  std::string text = filler(kCodeBlockSize - kLineMargin) + "RET\n";
  Result r = run(text);
  EXPECT_EQ(r.size, kErrMargin);
  EXPECT_STREQ(r.errorPos, "RET\n");
  r = run(filler(kCodeBlockSize - kLineMargin - 1) + "RET\n");
  EXPECT_EQ(r.size, kCodeBlockSize - kLineMargin);
}

TEST(Assembler, PoolCountsInTheMargin) {
  // Each line adds 6 bytes of code and 8 of pool: the 11th line no longer has 256 bytes free
  // once the pool it will need behind the code is counted.
  std::string text;
  for (int i = 0; i < 20; i++) text += "FLD c" + std::to_string(i) + "\n";
  Result r = run(text, 400);
  EXPECT_EQ(r.size, kErrMargin);
  EXPECT_STREQ(r.errorPos, text.c_str() + text.find("FLD c11\n"));
  EXPECT_EQ(run(text.substr(0, text.find("FLD c11\n")), 400).size, 11 * 6 + 6 + 11 * 8);
}

TEST(Assembler, PoolWorstCaseAlignmentIsReserved) {
  // The first pass counts its pool from 0, the second from the end of the code, which may
  // need 7 more bytes of padding: code ending at 512 with 8 pool bytes needs 512 + 8 + 7.
  std::string text = "FLD c1.0\n" + filler(255) + "align 256\n";
  EXPECT_EQ(run(text, 527).size, 512 + 8);
  EXPECT_EQ(run(text, 526).size, kErrMargin);
}

TEST(Assembler, LabelTableComesFromTheState) {
  BackEndState st = freshState();
  st.labelCount = 5;
  EXPECT_EQ(assemble("label L4\nJMP L4\n", code, code + kCodeBlockSize, &st), 2);
  EXPECT_EQ(assemble("label L5\n", code, code + kCodeBlockSize, &st), kErrRange);
  st = freshState();
  st.dataAreaSize = 2 * 16;
  EXPECT_EQ(assemble("MOV $EAX g001\n", code, code + kCodeBlockSize, &st), 5);
  EXPECT_EQ(assemble("MOV $EAX g002\n", code, code + kCodeBlockSize, &st), kErrRange);
}

// A small program over the data area, run: loops, the pool in both integer and double form,
// and the forms added beyond the basic set (IMUL from a register, TEST and MOVZX on any
// register, negative IMUL and IDIV constants), checked against what C computes.
TEST(Assembler, AssembledProgramRuns) {
  const char* text =
      "PUSHAD\n"
      "XOR $ECX $ECX\n"
      "MOV $EBX c1\n"
      "label L1\n"
      "ADD $ECX $EBX\n"
      "INC $EBX\n"
      "CMP $EBX c10\n"
      "JLE L1\n"
      "MOV g000 $ECX\n"
      "MOV $EAX c-7\n"
      "CDQ\n"
      "IDIV c##s20#FFFFFFFE$\n"
      "MOV g001 $EAX\n"
      "MOV g002 $EDX\n"
      "MOV $EAX c6\n"
      "IMUL $EAX c-3\n"
      "MOV $ESI c5\n"
      "IMUL $EAX $ESI\n"
      "MOV g003 $EAX\n"
      "MOV $EDI c12\n"
      "TEST $EDI c4\n"
      "SETNE $AL\n"
      "MOVZX $EDX $AL\n"
      "MOV g004 $EDX\n"
      "FLD c2.5\n"
      "FMUL c##f40#4000000000000000$\n"
      "FILD g000\n"
      "FADD $ST1\n"
      "FSTP g005\n"
      "FSTP $ST0\n"
      "FILD c##s20#FFFFFFFD$\n"
      "FSTP g006\n"
      "JMP L2\n"
      "MOV g007 $EBX\n"
      "label L2\n"
      "POPAD\n"
      "RET\n";
  constexpr int kRoom = 4096;
  char* buf = execBuffer(kRoom);
  ASSERT_NE(buf, nullptr);
  BackEndState st = freshState();
  ASSERT_GT(assemble(text, buf, buf + kRoom, &st), 0);
  ASSERT_TRUE(sealExec(buf, kRoom));
  memset(data, 0, sizeof data);
  reinterpret_cast<void (*)()>(buf)();
  auto cellInt = [](int n) {
    int32_t v;
    memcpy(&v, data + 16 * n + 8, sizeof v);
    return v;
  };
  auto cellDouble = [](int n) {
    double v;
    memcpy(&v, data + 16 * n + 8, sizeof v);
    return v;
  };
  int sum = 0;
  for (int i = 1; i <= 10; i++) sum += i;
  EXPECT_EQ(cellInt(0), sum);
  EXPECT_EQ(cellInt(1), -7 / -2);
  EXPECT_EQ(cellInt(2), -7 % -2);
  EXPECT_EQ(cellInt(3), 6 * -3 * 5);
  EXPECT_EQ(cellInt(4), (12 & 4) != 0);
  EXPECT_EQ(cellDouble(5), 2.5 * 2.0 + sum);
  EXPECT_EQ(cellDouble(6), -3.0);
  EXPECT_EQ(cellInt(7), 0);
  freeExec(buf, kRoom);
}

struct Failure {
  int code;
  const char* text;
};

// The smallest line for every code, and every encoder's rejected forms.
// clang-format off
const Failure kFailures[] = {
    {kErrUnknown,   "FOO $EAX"},
    {kErrUnknown,   "mov $EAX $EBX"},
    {kErrUnknown,   "MOVZXX $EAX $AL"},
    {kErrUnknown,   "PUSHADPUSHADPUSHAD"},
    // -4: malformed operands
    {kErrOperand,   "MOV $EAX gx"},
    {kErrOperand,   "MOV $EAX g-1"},
    {kErrOperand,   "MOV $EAX g"},
    {kErrOperand,   "MOV $EAX i239"},
    {kErrOperand,   "MOV $EAX i"},
    {kErrOperand,   "FLD f-240"},
    {kErrOperand,   "JMP 5"},
    {kErrOperand,   "JMP L-1"},
    {kErrOperand,   "JE Lx"},
    {kErrOperand,   "label X1"},
    {kErrOperand,   "CALL c-1"},
    {kErrOperand,   "CALL cfoo"},
    {kErrOperand,   "IMUL $EBX cx"},
    {kErrOperand,   "IDIV c"},
    {kErrOperand,   "NEG Q[5]"},
    {kErrOperand,   "NOT L1"},
    {kErrOperand,   "FLD cabc"},
    {kErrOperand,   "FLD c1.5x"},
    {kErrOperand,   "FLD c##f40#3FF0$"},
    {kErrOperand,   "FLD c##f40#3FF000000000000G$"},
    {kErrOperand,   "FLD c##f40#3FF00000000000000$"},
    {kErrOperand,   "FILD cx"},
    // ... and the immediates of the other integer instructions: no number, no value
    {kErrOperand,   "MOV $EAX cx"},
    {kErrOperand,   "ADD $EAX cx"},
    {kErrOperand,   "PUSH cx"},
    {kErrOperand,   "TEST $EAX cx"},
    {kErrOperand,   "SAR $EAX cx"},
    {kErrOperand,   "MOV $EAX c##s20#ZZZZZZZZ$"},
    {kErrOperand,   "CMP $EAX c##s20#0000000G$"},
    {kErrOperand,   "SUB $EBX c##s20#12345678extra$"},
    {kErrOperand,   "MOV $EAX c##s20#000000000000000000000001$"},
    {kErrOperand,   "PUSH c##s20#00000001$junk"},
    {kErrOperand,   "MOV $EAX c4294967296"},
    {kErrOperand,   "MOV $EAX gx1"},
    {kErrOperand,   "JMP L1x"},
    {kErrOperand,   "FLD $ST8"},
    {kErrOperand,   "FLD $ST"},
    {kErrOperand,   "FLD $ST10"},
    {kErrOperand,   "align 257"},
    // -5: beyond the data area or the label table
    {kErrRange,     "MOV $EAX g65567"},
    {kErrRange,     "MOV $EAX g99999999999"},
    {kErrRange,     "MOV $EAX g4294967328"},      // never wraps round to cell 32
    {kErrRange,     "JMP L4294967297"},
    {kErrRange,     "FLD f65791"},
    {kErrRange,     "JMP L32767"},
    {kErrRange,     "label L32767"},
    // -6, -7
    {kErrTwice,     "label L5\nlabel L5"},
    {kErrUndefined, "JE L7"},
    {kErrUndefined, "label L6\nJMP L7"},
    // -888: malformed Q[ operands
    {kErrQ,         "FLD Q[$EBX16]"},
    {kErrQ,         "FLD Q[$EBX+$ECX]"},
    {kErrQ,         "FLD Q[$EBX+]"},
    {kErrQ,         "FLD Q[$EBX+16"},
    {kErrQ,         "FLD Q[$EBP--8]"},
    {kErrQ,         "FLD Q[$EBP-$EAX*8+0]"},
    {kErrQ,         "FLD Q[$EB"},
    {kErrQ,         "FLD Q[12"},
    {kErrQ,         "FLD Q[abc]"},
    {kErrQ,         "FSTP Q[12]x"},
    // -999: forms an encoder does not take
    {kErrForm,      "MOV g001 g002"},
    {kErrForm,      "MOV g001 c5"},
    {kErrForm,      "MOV c5 $EAX"},
    {kErrForm,      "FSTP c##f40#3FF8000000000000$"},   // a store into the constant pool
    {kErrForm,      "FST c1.5"},
    {kErrForm,      "FISTP c5"},
    {kErrForm,      "FNSTCW c5"},
    {kErrOperand,   "MOV $EAX c##str#486$"},     // an odd number of digits
    {kErrOperand,   "MOV $EAX c##str#48"},       // no "$"
    {kErrForm,      "MOV $EAX c##f40#3FF0000000000000$"},
    {kErrForm,      "MOV $EAX Q[5]"},
    {kErrForm,      "MOV $EAX L1"},
    {kErrForm,      "ADD g001 $EAX"},
    {kErrForm,      "ADD $EBX L1"},
    {kErrForm,      "CMP $EAX $AL"},
    {kErrForm,      "PUSH g001"},
    {kErrForm,      "INC c1"},
    {kErrForm,      "POP g001"},
    {kErrForm,      "CALL $EAX"},
    {kErrForm,      "CALL g001"},
    {kErrForm,      "IMUL g001 $EAX"},
    {kErrForm,      "IMUL $EAX L1"},
    {kErrForm,      "IDIV L1"},
    {kErrForm,      "SETL $BL"},
    {kErrForm,      "SETL $ALL"},
    {kErrForm,      "TEST g001 $EAX"},
    {kErrForm,      "TEST $EAX L1"},
    {kErrForm,      "MOVZX $EAX $BL"},
    {kErrForm,      "MOVZX g001 $AL"},
    {kErrForm,      "SHL g001 c1"},
    {kErrForm,      "SHL $EAX $CX"},
    {kErrForm,      "SHL $EAX g001"},
    {kErrForm,      "FILD $ST1"},
    {kErrForm,      "FLD $EAX"},
    {kErrForm,      "FNSTSW $AL"},
    {kErrForm,      "FADDP g001"},
    {kErrQ,         "MOV $EAX M[$EBP-A8]"},
    {kErrQ,         "MOV $EAX M[$EBP+x]"},
    {kErrForm,      "MOV $EAX Mx"},
    {kErrForm,      "FCOMIP c1.0"},
    {kErrForm,      "FXCH $EAX"},
    {kErrOperand,   "FSUBRP $ST8"},
    {kErrForm,      "SHR $EAX g001"},
    // -999: fewer operands than the form uses
    {kErrForm,      "MOV"},
    {kErrForm,      "MOV $EAX"},
    {kErrForm,      "ADD $EAX"},
    {kErrForm,      "INC"},
    {kErrForm,      "PUSH"},
    {kErrForm,      "JMP"},
    {kErrForm,      "JE"},
    {kErrForm,      "label"},
    {kErrForm,      "IDIV"},
    {kErrForm,      "CALL"},
    {kErrForm,      "IMUL"},
    {kErrForm,      "NEG"},
    {kErrForm,      "SETE"},
    {kErrForm,      "TEST $EAX"},
    {kErrForm,      "MOVZX $EAX"},
    {kErrForm,      "SHL $EAX"},
    {kErrForm,      "FLD"},
    {kErrForm,      "FNSTSW"},
    {kErrForm,      "FADDP"},
    {kErrForm,      "align"},
    // the array check and indexed memory
    {kErrOperand,   "BOUND $EAX c0"},
    {kErrOperand,   "BOUND $EAX c-5"},
    {kErrForm,      "BOUND $EAX g032"},
    {kErrForm,      "BOUND g032 c5"},
    {kErrForm,      "BOUND $EAX"},
    {kErrQ,         "MOV $EAX M[$ESP*4+0]"},
    {kErrQ,         "MOV $EAX M[$EAX*3+0]"},
    {kErrQ,         "MOV $EAX M[$EAX*4+]"},
    {kErrQ,         "MOV $EAX M[$EAX*4+8"},
    {kErrQ,         "MOV $EAX M[$EBX+$ESP*2+0]"},
    {kErrQ,         "FLD Q[$EAX*8+A67108864]"},   // past the array area
    {kErrQ,         "FLD Q[$EBX+A8]"},
};
// clang-format on

// The first cell and label number past the data area and the label table.
static_assert(kDataCells == 65567 && kArgSlotCellBias == 224 && kLabelCount == 32767);

TEST(Assembler, FailureCodes) {
  for (const Failure& f : kFailures) {
    // The failing line comes last, behind good code, so errorPos must move on to it.
    std::string text = std::string("CDQ\n") + f.text + "\n";
    SCOPED_TRACE(text);
    Result r = run(text);
    EXPECT_EQ(r.size, f.code);
    const char* lastLine = strrchr(f.text, '\n');
    EXPECT_STREQ(r.errorPos, text.c_str() + text.rfind(lastLine ? lastLine + 1 : f.text));
  }
}

TEST(Assembler, UndefinedLabelPassesTheFirstPass) {
  BackEndState st = freshState();
  EXPECT_EQ(assemble("JE L7\n", code, code + kCodeBlockSize, &st), kErrUndefined);
  EXPECT_EQ(st.pass, 1);
  st = freshState();
  EXPECT_EQ(assemble("label L5\nlabel L5\n", code, code + kCodeBlockSize, &st), kErrTwice);
  EXPECT_EQ(st.pass, 0);
}

// One state assembles again and again, as the driver's does: each assembly starts from no
// label defined, although only what the one before set is cleared, a failed one's included.
TEST(Assembler, ReassemblyForgetsTheLabelsOfTheLastAssembly) {
  memset(labels, 0, sizeof labels);
  BackEndState st = freshState();
  st.labelsKnown = 1;
  auto again = [&st](const char* text) { return assemble(text, code, code + kCodeBlockSize, &st); };
  EXPECT_EQ(again("label L5\nlabel L9000\nRET\n"), 1);
  EXPECT_EQ(again("label L5\nRET\n"), 1);
  EXPECT_EQ(again("JMP L9000\n"), kErrUndefined);
  EXPECT_EQ(again("label L20\nlabel L20\n"), kErrTwice);
  EXPECT_EQ(again("JMP L20\n"), kErrUndefined);
  EXPECT_EQ(again("label L20\nRET\n"), 1);
}

// The register messages end the process; they go to standard output, which the child sends
// to the standard error that the death test reads.
void assembleToDeath(const char* text) {
#ifndef _WIN32
  __fpurge(stdout);  // drop what the parent had buffered, so that only the message shows
#endif  // a Windows death test runs in a fresh process, with nothing buffered
  dup2(2, 1);
  BackEndState st = freshState();
  assemble(text, code, code + kCodeBlockSize, &st);
}

TEST(AssemblerDeath, RegisterMessages) {
  struct Row {
    const char* text;
    const char* message;
  };
  const Row rows[] = {
      {"MOV $EAXX $EBX\n",     "^x86_regNum: error: \\$EAXX\n$"},
      {"MOV $EBX $EAXX\n",     "^x86_regNum: error: \\$EAXX\n$"},
      {"INC $AL\n",            "^x86_regNum: error: \\$AL\n$"},
      {"SHL $EA c1\n",         "^x86_regNum: error: \\$EA\n$"},
      {"MOV $EQX $EBX\n",      "^x86_regNum0: error: \\$EQX\n$"},
      {"ADD $EBX $EQXX\n",     "^x86_regNum0: error: \\$EQXX\n$"},
      // "." for the "]": the Windows build's death tests take only simple expressions.
      {"FLD Q[$EQX+8]\n",      "^x86_regNum0: error: \\$EQX\\+8.\n$"},
      {"ADD $EBX $E",          "^x86_regNum0: error: \\$E\n$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EXIT(assembleToDeath(row.text), testing::ExitedWithCode(1), row.message);
  }
}

}  // namespace
