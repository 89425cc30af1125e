// Built-in call lowering: argument moves into the slots, the call line, the call's value, and
// calls nested in later arguments.
#include "il_harness.h"

#include <string>

namespace {

using ::testing::ExitedWithCode;

TEST(Calls, ArgumentsMovesAndValue) {
  std::string printi = callLine("printi"), rgb = callLine("rgb"), printf = callLine("printf");
  expectIl({
      {"printi ( x * 2 )", lines({"=3 * $00000000 x ##s20#00000002$", "=2 = $if0 $00000000", printi.c_str()})},
      {"x = rgb ( 1 , a + 1 , 3 )",
       lines({"=2 = $if0 ##s20#00000001$", "=3 + $00000000 a ##s20#00000001$", "=2 = $if1 $00000000",
              "=2 = $if2 ##s20#00000003$", rgb.c_str(), "=2 = x $if0"})},
      // the commas may be left out
      {"x = rgb ( 1 2 3 )",
       lines({"=2 = $if0 ##s20#00000001$", "=2 = $if1 ##s20#00000002$", "=2 = $if2 ##s20#00000003$",
              rgb.c_str(), "=2 = x $if0"})},
      {"printf ( 2.5 )", lines({"=2 = $ff0 ##f40#4004000000000000$", printf.c_str()})},
      // every call numbers its slots from 0
      {"printi ( a ) printi ( b )", lines({"=2 = $if0 a", printi.c_str(), "=2 = $if0 b", printi.c_str()})},
      // the value of a call without result is "$nul"; a result takes part in expressions
      {"x = printi ( a )", lines({"=2 = $if0 a", printi.c_str(), "=2 = x $nul"})},
      {"x = rgb ( r g b ) + 1",
       lines({"=2 = $if0 r", "=2 = $if1 g", "=2 = $if2 b", rgb.c_str(), "=3 + x $if0 ##s20#00000001$"})},
  });
}

TEST(Calls, AnEarlierCallsResultIsSavedBeforeTheNextCall) {
  std::string rgb = callLine("rgb"), printi = callLine("printi");
  expectIl({
      {"x = rgb ( 1 2 3 ) + rgb ( 4 5 6 )",
       lines({"=2 = $if0 ##s20#00000001$", "=2 = $if1 ##s20#00000002$", "=2 = $if2 ##s20#00000003$", rgb.c_str(),
              "=2 = $00000000 $if0", "=2 = $if0 ##s20#00000004$", "=2 = $if1 ##s20#00000005$",
              "=2 = $if2 ##s20#00000006$", rgb.c_str(), "=3 + x $00000000 $if0"})},
      {"printi ( rgb ( 0 0 1 ) - a )",
       lines({"=2 = $if0 ##s20#00000000$", "=2 = $if1 ##s20#00000000$", "=2 = $if2 ##s20#00000001$", rgb.c_str(),
              "=3 - $00000000 $if0 a", "=2 = $if0 $00000000", printi.c_str()})},
  });
}

TEST(Calls, CallInTheFirstArgumentKeepsThePlainForm) {
  std::string rgb = callLine("rgb"), setPix = callLine("setPix");
  expectIl({
      {"setPix ( rgb ( r , g , b ) , y , c )",
       lines({"=2 = $if0 r", "=2 = $if1 g", "=2 = $if2 b", rgb.c_str(), "=2 = $if0 $if0", "=2 = $if1 y",
              "=2 = $if2 c", setPix.c_str()})},
  });
}

TEST(Calls, CallInALaterArgumentHoldsTheArgumentsInTemporaries) {
  std::string rgb = callLine("rgb"), setPix = callLine("setPix"), printi = callLine("printi"),
              openWin = callLine("openWin");
  expectIl({
      {"setPix ( x , y , rgb ( r , g , b ) )",
       lines({"=2 = $00000000 x", "=2 = $00001001 y", "=2 = $if0 r", "=2 = $if1 g", "=2 = $if2 b", rgb.c_str(),
              "=2 = $00002002 $if0", "=2 = $if0 $00000000", "=2 = $if1 $00001001", "=2 = $if2 $00002002",
              setPix.c_str()})},
      // constants are held too; an argument that is a temporary already stays in it
      {"setPix ( 10 , y + 1 , rgb ( 1 , 2 , 3 ) )",
       lines({"=2 = $00000000 ##s20#0000000A$", "=3 + $00001001 y ##s20#00000001$", "=2 = $if0 ##s20#00000001$",
              "=2 = $if1 ##s20#00000002$", "=2 = $if2 ##s20#00000003$", rgb.c_str(), "=2 = $00002002 $if0",
              "=2 = $if0 $00000000", "=2 = $if1 $00001001", "=2 = $if2 $00002002", setPix.c_str()})},
      // a call deeper in an expression of a later argument counts as well
      {"openWin ( w ( h + printi ( 1 ) ) )",
       lines({"=2 = $00000000 w", "=2 = $if0 ##s20#00000001$", printi.c_str(), "=3 + $00001001 h $nul",
              "=2 = $if0 $00000000", "=2 = $if1 $00001001", openWin.c_str()})},
      // a first argument that is a call result is held before the later call overwrites it
      {"setPix ( rgb ( 1 2 3 ) 0 rgb ( 4 5 6 ) )",
       lines({"=2 = $if0 ##s20#00000001$", "=2 = $if1 ##s20#00000002$", "=2 = $if2 ##s20#00000003$", rgb.c_str(),
              "=2 = $00000000 $if0", "=2 = $00001001 ##s20#00000000$", "=2 = $if0 ##s20#00000004$",
              "=2 = $if1 ##s20#00000005$", "=2 = $if2 ##s20#00000006$", rgb.c_str(), "=2 = $00002002 $if0",
              "=2 = $if0 $00000000", "=2 = $if1 $00001001", "=2 = $if2 $00002002", setPix.c_str()})},
  });
}

class CallDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CallDeath, MalformedCalls) {
  struct Case {
    const char* source;
    const char* shown;
  } cases[] = {
      {"printi x", "printi x"},
      {"printi", "printi"},
      {"printi ( 1 2 )", "printi \\( 1 2 \\)"},   // too many arguments
      {"x = rgb ( 1 )", "x = rgb \\( 1 \\)"},     // too few: ")" is taken as an argument
      {"printi (", "printi \\("},                // the text ends where the argument should be
      {"printi ( 1", "printi \\( 1"},
  };
  for (const Case& c : cases) {
    std::string message = std::string("^norik: syntax error : ") + c.shown + "\n$";
    EXPECT_EXIT(runToDeath(c.source), ExitedWithCode(1), message) << c.source;
  }
}

void callWithResultKind(const char* kind) {
  fflush(stdout);
  dup2(2, 1);
  IlHarness h;
  h.input = "f ( 1 )";
  h.st.src = h.input.data();
  h.st.errPos = h.st.src;
  h.st.out = h.output.data() + 1;
  h.output[0] = '\n';
  h.st.outEnd = h.output.data() + kHarnessBuffer;
  norik_params(&h.st, 1, "(", ")", "i", kBuiltinTable[0].entry, kind);
}

TEST_F(CallDeath, UnknownResultKind) {
  EXPECT_EXIT(callWithResultKind("x"), ExitedWithCode(1), "^norik_params: error: q='x'\n$");
}

}  // namespace
