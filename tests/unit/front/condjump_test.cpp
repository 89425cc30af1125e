// Conditional jumps: comparisons absorbed into "ifgoto", other conditions tested on bit 0,
// negation, declined forms and the condition buffer's bound.
#include "il_harness.h"

#include <string>

namespace {

using ::testing::ExitedWithCode;

TEST(CondGoto, ComparisonsBecomeTheJump) {
  expectIl({
      {"if ( a == b ) goto L", lines({"ifgoto a b 0 L"})},
      {"if ( a != b ) goto L", lines({"ifgoto a b 1 L"})},
      {"if ( a < b ) goto L", lines({"ifgoto a b 2 L"})},
      {"if ( a >= b ) goto L", lines({"ifgoto a b 3 L"})},
      {"if ( a <= b ) goto L", lines({"ifgoto a b 4 L"})},
      {"if ( a > b ) goto L", lines({"ifgoto a b 5 L"})},
      // negation is XOR 1 of the code
      {"if ! ( x < y ) goto L", lines({"ifgoto x y 3 L"})},
      {"if ! ( x == y ) goto L", lines({"ifgoto x y 1 L"})},
      {"if ! ( x > y ) goto L", lines({"ifgoto x y 4 L"})},
      {"if !( x < y ) goto L", lines({"ifgoto x y 3 L"})},
      {"if ( x == 1.5 ) goto L", lines({"ifgoto x ##f40#3FF8000000000000$ 0 L"})},
      {"if ( a + b < c * 2 ) goto L",
       lines({"=3 + $00000000 a b", "=3 * $00001001 c ##s20#00000002$", "ifgoto $00000000 $00001001 2 L"})},
      {"if ( ( ( a ) < ( b ) ) ) goto L", lines({"ifgoto a b 2 L"})},
  });
}

TEST(CondGoto, OtherConditionsTestBitZero) {
  expectIl({
      {"if ( x ) goto L", lines({"=2 = $00000000 x", "ifgoto $00000000 ##s20#00000001$ 7 L"})},
      {"if ! ( x ) goto L", lines({"=2 = $00000000 x", "ifgoto $00000000 ##s20#00000001$ 6 L"})},
      {"if ( 5 + x ) goto L", lines({"=3 + $00000000 ##s20#00000005$ x", "ifgoto $00000000 ##s20#00000001$ 7 L"})},
      {"if ! ( x & 4 ) goto L", lines({"=3 & $00000000 x ##s20#00000004$", "ifgoto $00000000 ##s20#00000001$ 6 L"})},
      {"if ( 3 < 5 ) goto L", lines({"=2 = $00000000 ##s20#FFFFFFFF$", "ifgoto $00000000 ##s20#00000001$ 7 L"})},
      {"if ( ! ( a < b ) ) goto L", lines({"=3 < $00000000 a b", "=2 ! $00001001 $00000000",
                                           "ifgoto $00001001 ##s20#00000001$ 7 L"})},
      // the update follows the comparison, which is then no longer the last line
      {"if ( x ++ < 5 ) goto L",
       lines({"=3 < $00000000 x ##s20#00000005$", "=1 ++ x", "ifgoto $00000000 ##s20#00000001$ 7 L"})},
      {"if ( rgb ( 1 2 3 ) ) goto L",
       lines({"=2 = $if0 ##s20#00000001$", "=2 = $if1 ##s20#00000002$", "=2 = $if2 ##s20#00000003$",
              callLine("rgb").c_str(), "=2 = $00000000 $if0", "ifgoto $00000000 ##s20#00000001$ 7 L"})},
      // behind an asm item on the same text line
      {"asm \"n0nop\" if ( x ) goto L",
       "asm \"n0nop\" =2 = $00000000 x\nifgoto $00000000 ##s20#00000001$ 7 L\n"},
      {"asm \"n0nop\" if ( x < y ) goto L", "asm \"n0nop\" ifgoto x y 2 L\n"},
  });
}

TEST(CondGoto, DeclinedFormsAreExpressionStatements) {
  expectIl({
      // without goto, with the "!" apart from "(", or without a label: compiled as expressions
      {"if ( x = 1 ) y = 2", lines({"=2 = x ##s20#00000001$", "=2 = y ##s20#00000002$"})},
      {"if ! x goto L", lines({"=2 ! $00000000 x", "goto L"})},
      {"if ( x ) goto", ""},
  });
}

class CondGotoDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CondGotoDeath, SyntaxErrorsShowTheStatement) {
  EXPECT_EXIT(runToDeath("x = 1 if ( a b ) goto L"), ExitedWithCode(1), "^norik: syntax error : if \\( a b \\) goto L\n$");
  EXPECT_EXIT(runToDeath("if ( ) goto L"), ExitedWithCode(1), "^norik: syntax error : if \\( \\) goto L\n$");
}

// A condition of n bytes from "(" to ")" inclusive.
std::string condition(int n) {
  std::string c = "( ";
  while (static_cast<int>(c.size()) < n - 2) c += "a";
  return c + " )";
}

TEST_F(CondGotoDeath, ConditionBuffer) {
  // "$=", the condition, "\n" and the NUL fill the buffer exactly.
  std::string fits = "if " + condition(kCondBufferSize - 4) + " goto L";
  IlHarness h;
  EXPECT_EQ(h.run(fits).substr(0, 14), "=2 = $00000000");
  EXPECT_EXIT(runToDeath("if " + condition(kCondBufferSize - 3) + " goto L"), ExitedWithCode(1),
              "^norik: syntax error : if \\( a");
}

}  // namespace
