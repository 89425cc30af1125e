// The pass loop of the code generator: splitting, lookup, the margin, the error codes, and the
// operand model of register variables.
#include <cstring>

#include "codegen/ph2.h"
#include "gen_fixture.h"

namespace {

using gentest::generate;

TEST(GenDispatch, EmptyTextIsOneNewline) {
  gentest::GenResult r = generate("\n");
  EXPECT_EQ(r.result, 1);
  EXPECT_STREQ(gentest::outputBuffer(), "\n");
  EXPECT_EQ(generate("").result, 1);
}

TEST(GenDispatch, EntryAndExitOfAnEmptyProgram) {
  gentest::GenResult r = generate("\nn0sysEnt\nn0sysRet\n");
  const char* expected =
      "\nPUSHAD\nFLDZ\nFLDZ\nFLDZ\nFLDZ\nFLDZ\nFLDZ\n"
      "FSTP $ST0\nFSTP $ST0\nFSTP $ST0\nFSTP $ST0\nFSTP $ST0\nFSTP $ST0\nPOPAD\nRET\n";
  EXPECT_STREQ(gentest::outputBuffer(), expected);
  EXPECT_EQ(r.result, static_cast<int>(strlen(expected)));
}

TEST(GenDispatch, BlanksSeparateTokensAndDeadLinesAreSkipped) {
  const gentest::GenCase rows[] = {
    { "   s2cp_s20\tg032  g033",          "MOV $EAX g033 | MOV g032 $EAX" },
    { "s2cp_s20 g032\r g033\r",           "MOV $EAX g033 | MOV g032 $EAX" },
    { "/3add_s20 g032 g033 g034",         "" },
    { "   ",                               "" },
    { "s2cp_s20 g032 g033\n\ns2cp_s20 g034 g035",
      "MOV $EAX g033 | MOV g032 $EAX | MOV $EAX g035 | MOV g034 $EAX" },
  };
  gentest::expectListings(rows);
  // The last line may end in the NUL instead of a newline.
  EXPECT_EQ(generate("n1label L000000001").listing, "label L000000001");
}

// The smallest op text behind each code of the pass, and the op line errorPos points at.
struct FailureCase {
  const char* ops;
  int code;
  int errorLine;
};

TEST(GenDispatch, FailureCodes) {
  const FailureCase rows[] = {
    { "n1label L1\ns3add_s20 g032 g033\n",                 kErrOperand,  1 },
    { "s3add g032 g033 g034\n",                            kErrUnknown,  0 },
    { "s3add_s20x g032 g033 g034\n",                       kErrUnknown,  0 },
    { "s3add_s20_s20_s20 g032 g033 g034\n",                kErrUnknown,  0 },  // first 15 bytes
    { "S3add_s20 g032 g033 g034\n",                        kErrUnknown,  0 },
    { "n0sysEnt x\n",                                      kErrOperand,  0 },
    { "s2cp_s20 a b c d e f g h i j k l m n o\n",          kErrOperand,  0 },  // 16 tokens
    { "s2cp_s20 a b c d e f g h i j k l m n o p\n",        kErrTokens,   0 },  // 17 tokens
    { "nosuchop a b c d e f g h i j k l m n o p\n",        kErrTokens,   0 },
    { "n1label L1\ns3add_s20 g034 g032 c##f40#3FF0000000000000$\n", kErrOperand, 1 },
    { "s3div_s20 g034 g032 i005\n",                        kErrForm,     0 },
    { "s3mod_s20 g034 g032 i5\n",                          kErrForm,     0 },
    { "s4cjmp_s20 g032 g033 8 L000000002\n",               kErrOperand,  0 },
    { "s4cset_s20_s20 g034 g032 g033 6\n",                 kErrOperand,  0 },
  };
  for (const FailureCase& c : rows) {
    gentest::GenResult r = generate(c.ops);
    EXPECT_EQ(r.result, c.code) << "ops: " << c.ops;
    EXPECT_EQ(r.errorLine, c.errorLine) << "ops: " << c.ops;
  }
}

TEST(GenDispatch, FailureKeepsTheTextBeforeTheLine) {
  gentest::GenResult r = generate("s2cp_s20 g032 g033\nbogus\ns2cp_s20 g034 g035\n");
  EXPECT_EQ(r.result, kErrUnknown);
  EXPECT_EQ(r.listing, "MOV $EAX g033 | MOV g032 $EAX");
  // A division by EDX writes no IDIV but finishes its sequence before the pass fails.
  r = generate("s3div_s20 g034 g032 i005\n");
  EXPECT_EQ(r.result, kErrForm);
  EXPECT_EQ(r.listing, "MOV $EAX g032 | CDQ | MOV g034 $EAX");
}

TEST(GenDispatch, MarginOf256BytesPerLine) {
  // The first newline takes one byte; then 257 bytes left translate, 256 fail.
  EXPECT_EQ(generate("n1label L000000001\n", gentest::kRuntimeAt, 1 + 257).result, 18);
  EXPECT_EQ(generate("n1label L000000001\n", gentest::kRuntimeAt, 1 + 256).result, kErrMargin);
  // The test comes before the lookup, and blank and dead lines skip it.
  EXPECT_EQ(generate("bogus\n", gentest::kRuntimeAt, 1 + 256).result, kErrMargin);
  EXPECT_EQ(generate("  \n/dead\n\n", gentest::kRuntimeAt, 1 + 10).result, 1);
  EXPECT_EQ(generate("n1label L1\n", gentest::kRuntimeAt, 1).result, kErrMargin);
  // A full line's room is checked again at every line.
  std::string ops;
  for (int i = 0; i < 20; i++) ops += "n1label L000000001\n";
  gentest::GenResult r = generate(ops, gentest::kRuntimeAt, 1 + 256 + 5 * 17);
  EXPECT_EQ(r.result, kErrMargin);
  EXPECT_EQ(r.errorLine, 5);
}

TEST(GenDispatch, TableRowsStateTheirOperandCount) {
  int rows = 0;
  for (const Ph2Op* op = kPh2OpTable; op->name[0]; op++, rows++) {
    int digit = op->name[1] - '0';
    EXPECT_TRUE(digit >= 0 && digit <= 4) << op->name;
    EXPECT_NE(op->handler, nullptr) << op->name;
    EXPECT_LE(strlen(op->name), 14u) << op->name;
  }
  EXPECT_EQ(rows, kPh2OpCount);
}

TEST(GenDispatch, IntRegisterNames) {
  struct {
    const char* operand;
    const char* name;
  } rows[] = {
    { "i000", "$EBX" }, { "i001", "$ESI" }, { "i002", "$EDI" },
    { "i003", "$EBP" }, { "i004", "$ECX" }, { "i005", "$EDX" },
    { "i5",   "$EDX" }, { "i0005 rest", "$EDX" },
    { "i006", "i006" }, { "i240", "i240" }, { "i", "i" }, { "ix", "ix" },
    { "f000", "f000" }, { "g000", "g000" }, { "c0", "c0" }, { "$EAX", "$EAX" },
  };
  for (const auto& row : rows) {
    const char* name = intRegName(row.operand);
    EXPECT_TRUE(tokenEquals(name, row.name)) << row.operand << " -> " << name;
  }
  EXPECT_EQ(regVarNumber("f003", 'f'), 3);
  EXPECT_EQ(regVarNumber("f006", 'f'), -1);
  EXPECT_EQ(regVarNumber("f99999999999", 'f'), -1);
  EXPECT_EQ(regVarNumber("i-1", 'i'), -1);
}

}  // namespace
