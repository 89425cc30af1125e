// The expression compiler: IL of operators, temporaries, postfix updates, folding, literals,
// and its syntax errors.
#include "il_harness.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using ::testing::ExitedWithCode;

class ExpressionDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(Expressions, Operators) {
  expectIl({
      {"a - - b", lines({"=2 - $00000000 b", "=3 - $00001001 a $00000000"})},
      {"x = y = 3", lines({"=2 = y ##s20#00000003$", "=2 = x y"})},
      {"x = a + b", lines({"=3 + x a b"})},
      {"x = a * ( b + c ) - d", lines({"=3 + $00000000 b c", "=3 * $00001001 a $00000000", "=3 - x $00001001 d"})},
      // left associativity, and prefix operators bind to the operand that follows
      {"x = a - b - c", lines({"=3 - $00000000 a b", "=3 - x $00000000 c"})},
      {"x = - a * b", lines({"=2 - $00000000 a", "=3 * x $00000000 b"})},
      {"x = a << b < c == d & e ^ f | g",
       lines({"=3 << $00000000 a b", "=3 < $00001001 $00000000 c", "=3 == $00002002 $00001001 d",
              "=3 & $00003003 $00002002 e", "=3 ^ $00004004 $00003003 f", "=3 | x $00004004 g"})},
      {"x = ! ( a < b )", lines({"=3 < $00000000 a b", "=2 ! x $00000000"})},
      {"x = ~ a", lines({"=2 ~ x a"})},
      {"x = double n", lines({"=2 double x n"})},
      // int is the prefix operator where an operand follows it, a name elsewhere
      {"x = int d * 2", lines({"=2 int $00000000 d", "=3 * x $00000000 ##s20#00000002$"})},
      {"x = int ( d )", lines({"=2 int x d"})},
      {"x = int + 1", lines({"=3 + x int ##s20#00000001$"})},
      {"int = 3", lines({"=2 = int ##s20#00000003$"})},
      {"x = int 2.9 + int - 1.5 + int ( - 7.9 )",
       lines({"=3 + $00000000 ##s20#00000002$ int", "=3 - $00001001 $00000000 ##f40#3FF8000000000000$",
              "=3 + x $00001001 ##s20#FFFFFFF9$"})},
      // a math built-in is a call only before "("; the inline ones write one line
      {"x = sqrt ( d ) + atan2 ( y , 2.0 )",
       lines({"=2 sqrt $00000000 d", "=3 atan2 $00001001 y ##f40#4000000000000000$",
              "=3 + x $00000000 $00001001"})},
      {"x = sqrt + abs", lines({"=3 + x sqrt abs"})},
      {"x = . a", lines({"=2 . x a"})},
      {"x = + a", lines({"=2 + x a"})},
      // only "=" takes over the destination of the line before it
      {"x += a * b", lines({"=3 * $00000000 a b", "=2 += x $00000000"})},
      {"x <<= 2 y >>= z w %= 3", lines({"=2 <<= x ##s20#00000002$", "=2 >>= y z", "=2 %= w ##s20#00000003$"})},
      // assignments bind to the right, and the assigned variable is the value
      {"x = y += 2", lines({"=2 += y ##s20#00000002$", "=2 = x y"})},
      // a lone operand writes nothing
      {"x", ""},
      {"( ( x ) )", ""},
  });
}

TEST(Expressions, IncrementAndDecrement) {
  expectIl({
      {"y = x ++ + x", lines({"=3 + y x x", "=1 ++ x"})},
      {"x = ++ y", lines({"=1 ++ y", "=2 = x y"})},
      {"x = -- y", lines({"=1 -- y", "=2 = x y"})},
      {"x ++ y --", lines({"=1 ++ x", "=1 -- y"})},
      // updates of one statement in order, after all its lines
      {"a = b ++ * c --", lines({"=3 * a b c", "=1 ++ b", "=1 -- c"})},
      // a temporary is not updated
      {"x = ( a + b ) ++", lines({"=3 + x a b"})},
      {"x = ++ ( a + b )", lines({"=3 + x a b"})},
  });
}

TEST(Expressions, Folding) {
  expectIl({
      {"x = -5", lines({"=2 = x ##s20#FFFFFFFB$"})},
      {"x = 1 + 2 * 3", lines({"=2 = x ##s20#00000007$"})},
      {"x = -7 / 2", lines({"=2 = x ##s20#FFFFFFFD$"})},
      {"x = -7 % 2", lines({"=2 = x ##s20#FFFFFFFF$"})},
      {"x = 1 << 33", lines({"=2 = x ##s20#00000002$"})},
      {"x = -8 >> 1", lines({"=2 = x ##s20#FFFFFFFC$"})},
      {"x = 2147483647 + 1", lines({"=2 = x ##s20#80000000$"})},
      {"x = 65536 * 65536", lines({"=2 = x ##s20#00000000$"})},
      {"x = 12 & 10 | 1 ^ 3", lines({"=2 = x ##s20#0000000A$"})},
      {"x = 3 < 5", lines({"=2 = x ##s20#FFFFFFFF$"})},
      {"x = 3 >= 5", lines({"=2 = x ##s20#00000000$"})},
      {"x = ~ 0", lines({"=2 = x ##s20#FFFFFFFF$"})},
      {"x = ! 1", lines({"=2 = x ##s20#FFFFFFFE$"})},
      {"x = - -2147483648", lines({"=2 = x ##s20#80000000$"})},
      {"x = 0x10 + 0b11 + 0o7 + 1_000", lines({"=2 = x ##s20#00000402$"})},
      {"x = 0XFF + 0B1 + 0O10", lines({"=2 = x ##s20#00000108$"})},
      {"x = 1.5 + 2.5", lines({"=2 = x ##f40#4010000000000000$"})},
      {"x = - 2.5", lines({"=2 = x ##f40#C004000000000000$"})},
      {"x = - 0.0", lines({"=2 = x ##f40#8000000000000000$"})},
      {"x = double 3", lines({"=2 = x ##f40#4008000000000000$"})},
      {"x = 1.0 / 4.0", lines({"=2 = x ##f40#3FD0000000000000$"})},
      {"x = 1.5 < 2.5", lines({"=2 = x ##s20#FFFFFFFF$"})},
      // double and int do not fold together; "double" of a double is not folded
      {"x = 1.5 < 2", lines({"=3 < x ##f40#3FF8000000000000$ ##s20#00000002$"})},
      {"x = double 1.5", lines({"=2 double x ##f40#3FF8000000000000$"})},
      // folded constants fold again
      {"x = ##s20#00000010$ + 1", lines({"=2 = x ##s20#00000011$"})},
      // a variable stops folding: the constants to its left fold, the rest is computed
      {"x = 2 * 3 + a + 4", lines({"=3 + $00000000 ##s20#00000006$ a", "=3 + x $00000000 ##s20#00000004$"})},
  });
}

TEST(Expressions, DivisionsThatWouldFaultAreLeftUnfolded) {
  expectIl({
      {"x = 7 / 0", lines({"=3 / x ##s20#00000007$ ##s20#00000000$"})},
      {"x = 7 % 0", lines({"=3 % x ##s20#00000007$ ##s20#00000000$"})},
      {"x = -2147483648 / -1", lines({"=3 / x ##s20#80000000$ ##s20#FFFFFFFF$"})},
      {"x = -2147483648 % -1", lines({"=3 % x ##s20#80000000$ ##s20#FFFFFFFF$"})},
      {"x = -2147483648 / 1", lines({"=2 = x ##s20#80000000$"})},
  });
}

TEST(Expressions, LiteralsAndNames) {
  expectIl({
      // exponent literals are doubles, with or without a "."
      {"x = 1e5", lines({"=2 = x ##f40#40F86A0000000000$"})},
      {"x = 1E+3 * 2.0", lines({"=2 = x ##f40#409F400000000000$"})},
      {"x = - 1e-2", lines({"=2 = x ##f40#BF847AE147AE147B$"})},
      // not literals: variable names as written
      {"x = 1e5x", lines({"=2 = x 1e5x"})},
      {"x = 1e+", lines({"=2 = x 1e+"})},
      {"x = 12abc", lines({"=2 = x 12abc"})},
      {"x = 0b12", lines({"=2 = x 0b12"})},
      {"x = 1.5e3", lines({"=2 = x ##f40#4097700000000000$"})},
      {"x = 1..2", lines({"=2 = x ##f40#3FF0000000000000$"})},
  });
}

struct IntLiteral {
  const char* text;
  bool accepted;
  int32_t value;
};

TEST(Expressions, ParseIntLiteral) {
  const IntLiteral cases[] = {
      {"0", true, 0},
      {"42 ", true, 42},
      {"-42", true, -42},
      {"4294967297", true, 1},  // wraps to 32 bits
      {"0x7fffFFFF", true, 0x7FFFFFFF},
      {"0o777", true, 0777},
      {"0b1010_1010", true, 0xAA},
      {"1_000_000)", true, 1000000},
      {"##s20#FFFFFFFB$ ", true, -5},
      {"##s20#0000000A$", true, 10},
      {"1.5", false, 0},
      {"1e5", false, 0},
      {"1E3", false, 0},
      {"0x1G", false, 0},
      {"0o8", false, 0},
      {"x1", false, 0},
      {"-x", false, 0},
      {"##f40#3FF0000000000000$", false, 0},
  };
  for (const IntLiteral& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(parseIntLiteral(c.text, &v), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

struct DoubleLiteral {
  const char* text;
  bool accepted;
  double value;
};

TEST(Expressions, ParseDoubleLiteral) {
  const DoubleLiteral cases[] = {
      {"1.5", true, 1.5},
      {"-2.25", true, -2.25},
      {"3.", true, 3.0},
      {"1.5e-3", true, 1.5e-3},
      {"2.5)", true, 2.5},
      {"##f40#4004000000000000$", true, 2.5},
      {"##f40#C004000000000000$ ", true, -2.5},
      // an exponent without a ".": C's reading, digit for digit as strtod rounds it
      {"1e5", true, 1e5},
      {"2E10", true, 2e10},
      {"1e-12", true, 1e-12},
      {"-1E+3)", true, -1e3},
      {"6.02e23", true, 6.02e23},
      {"2E-308", true, 2e-308},
      {"1e400", true, HUGE_VAL},
      {"123456789012345678901e-3", true, 123456789012345678901e-3},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1e5x", false, 0},
      {"1_0e5", false, 0},
      {"0x1e5", false, 0},
      {"15", false, 0},
      {"x.5", false, 0},
      {"##s20#00000001$", false, 0},
  };
  for (const DoubleLiteral& c : cases) {
    double v = 0;
    EXPECT_EQ(parseDoubleLiteral(c.text, &v), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Expressions, NormalizeConstant) {
  char buf[kConstTextSize];
  EXPECT_STREQ(normalizeConstant("10 ;", buf), "##s20#0000000A$ ");
  EXPECT_STREQ(normalizeConstant("0.5", buf), "##f40#3FE0000000000000$ ");
  const char* name = "count = 1";
  EXPECT_EQ(normalizeConstant(name, buf), name);
}

// The smallest input for each syntax error of the expression compiler.
struct SyntaxErrorCase {
  const char* source;
  const char* shown;  // the message shows 30 bytes from the statement's first token
};

TEST_F(ExpressionDeath, SyntaxErrors) {
  const SyntaxErrorCase cases[] = {
      {"x = ( a", "x = \\( a"},
      {"y = 1 ; ( a b )", "\\( a b \\)"},
      {"x = ( )", "x = \\( \\)"},
      {"x = 1 +", "x = 1 \\+"},           // the operand is missing at the end of the text
      {"x = -", "x = -"},
      {"x = ( 1 + ", "x = \\( 1 \\+ "},
      // names of the temporaries' form: the first statement of the text (whose last line the
      // takeover of "=" once searched for past the output's start), a later one, a destination
      {"x = $00000000 p", "x = \\$00000000 p"},
      {"y = 1 ; x = $00001000 ;", "x = \\$00001000 ;"},
      {"$0abc = 1", "\\$0abc = 1"},
      // prints takes a quoted text only; a math built-in needs its closing parenthesis
      {"prints ( 5 )", "prints \\( 5 \\)"},
      {"x = sqrt ( d", "x = sqrt \\( d"},
      // 30 bytes: "z = " and 13 times "( "
      {"  z = ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( ( (", "z = \\( \\( \\( \\( \\( \\( \\( \\( \\( \\( \\( \\( \\( "},
  };
  for (const SyntaxErrorCase& c : cases) {
    std::string message = std::string("^norik: syntax error : ") + c.shown + "\n$";
    EXPECT_EXIT(runToDeath(c.source), ExitedWithCode(1), message) << c.source;
  }
}

std::string repeat(const std::string& first, const std::string& each, int n) {
  std::string s = first;
  for (int i = 0; i < n; i++) s += each;
  return s;
}

TEST_F(ExpressionDeath, OperandStackCapacity) {
  // Each right-associative "=" keeps one operand on the stack: 100 fit, the 101st does not.
  std::string fits = repeat("a", " = a", kOperandStackSize - 1);
  IlHarness h;
  h.run(fits);
  EXPECT_EQ(h.result, static_cast<int>(1 + (kOperandStackSize - 1) * strlen("=2 = a a\n")));
  EXPECT_EXIT(runToDeath(fits + " = a"), ExitedWithCode(1), "^norik: syntax error : a = a = a");
}

TEST_F(ExpressionDeath, PendingCapacity) {
  std::string fits = repeat("a ++", " + a ++", kPendingSize - 1);
  IlHarness h;
  h.run(fits);
  EXPECT_GT(h.result, 0);
  EXPECT_EXIT(runToDeath(fits + " + a ++"), ExitedWithCode(1), "^norik: syntax error : a \\+\\+ \\+");
}

TEST_F(ExpressionDeath, TemporaryCapacity) {
  // 4095 temporaries in one statement; the slot 0xFFF is never given out.
  std::string fits = repeat("x = a", " + a", kTempSlots - 1);
  IlHarness h(4 * kHarnessBuffer);
  h.run(fits);
  EXPECT_GT(h.result, 0);
  EXPECT_EXIT(runToDeath(fits + " + a", 4 * kHarnessBuffer), ExitedWithCode(1), "^norik: syntax error : x = a \\+ a");
}

TEST_F(ExpressionDeath, NestingCapacity) {
  // "x =" and the innermost operand take three levels, each parenthesis adds two, each prefix
  // operator one: 998 parentheses or 1997 prefix operators fit, one more ends with the syntax
  // error, long before the compiler's own stack would run out.
  int parens = (kMaxNesting - 2) / 2 - 1;
  std::string fits = repeat("x =", " (", parens) + " 1" + repeat("", " )", parens);
  IlHarness h;
  EXPECT_EQ(h.run(fits), lines({"=2 = x ##s20#00000001$"}));
  std::string deeper = repeat("x =", " (", parens + 1) + " 1" + repeat("", " )", parens + 1);
  EXPECT_EXIT(runToDeath(deeper), ExitedWithCode(1), "^norik: syntax error : x = \\( \\(");
  std::string prefixes = repeat("x =", " ~", kMaxNesting - 3) + " y";
  EXPECT_GT(IlHarness().run(prefixes).size(), 0u);
  std::string morePrefixes = repeat("x =", " ~", kMaxNesting - 2) + " y";
  EXPECT_EXIT(runToDeath(morePrefixes), ExitedWithCode(1), "^norik: syntax error : x = ~ ~");
}

TEST_F(ExpressionDeath, ScratchCapacity) {
  // Four int folds need 4 * 16 bytes and the terminating NUL of the last one.
  IlHarness h(kHarnessBuffer, 4 * kIntConstSize + 1);
  EXPECT_EQ(h.run("x = 1 + 2 + 3 + 4 + 5"), lines({"=2 = x ##s20#0000000F$"}));
  EXPECT_EXIT(runToDeath("x = 1 + 2 + 3 + 4 + 5 + 6", kHarnessBuffer, 4 * kIntConstSize + 1),
              ExitedWithCode(1), "^norik: syntax error : x = 1");
}

}  // namespace
