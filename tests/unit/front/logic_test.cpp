// "&&", "||" and "c ? a : b": jump chains in conditions, hidden variables in expressions, the
// test of each operand, postfix updates inside operands, no temporary across a label, and
// the "?" that stays a name.
#include "il_harness.h"

#include "../driver/run_util.h"

namespace {

TEST(Logic, ConditionsBecomeJumpChains) {
  expectIl({
      // "&&" fails at the first operand that fails; when it must hold, a jump past the chain
      {"if ( a < b && c ) goto L", lines({"ifgoto a b 3 $L00000000", "ifgoto c ##s20#00000000$ 1 L", ":: $L00000000"})},
      {"if ! ( a < b && c ) goto L", lines({"ifgoto a b 3 L", "ifgoto c ##s20#00000000$ 0 L"})},
      {"if ( a || b < c ) goto L", lines({"ifgoto a ##s20#00000000$ 1 L", "ifgoto b c 2 L"})},
      {"if ! ( a || b < c ) goto L", lines({"ifgoto a ##s20#00000000$ 1 $L00000000", "ifgoto b c 3 L", ":: $L00000000"})},
      // a chain groups to the left: one label for three operands
      {"if ( a && b && c ) goto L", lines({"ifgoto a ##s20#00000000$ 0 $L00000000", "ifgoto b ##s20#00000000$ 0 $L00000000",
                                           "ifgoto c ##s20#00000000$ 1 L", ":: $L00000000"})},
      // "&&" binds tighter than "||", parentheses group, "!" before an operand or a group negates it
      {"if ( a || b && c ) goto L", lines({"ifgoto a ##s20#00000000$ 1 L", "ifgoto b ##s20#00000000$ 0 $L00000000",
                                           "ifgoto c ##s20#00000000$ 1 L", ":: $L00000000"})},
      {"if ( ( a || b ) && ! c ) goto L",
       lines({"ifgoto a ##s20#00000000$ 1 $L00000001", "ifgoto b ##s20#00000000$ 0 $L00000000", ":: $L00000001",
              "ifgoto c ##s20#00000000$ 0 L", ":: $L00000000"})},
      {"if ( ! ( a && b ) ) goto L", lines({"ifgoto a ##s20#00000000$ 0 L", "ifgoto b ##s20#00000000$ 0 L"})},
      {"if ( ! ( a < b ) || ! n ) goto L", lines({"ifgoto a b 3 L", "ifgoto n ##s20#00000000$ 0 L"})},
      {"if ( ! ! n && ( ! m ) ) goto L", lines({"ifgoto n ##s20#00000000$ 0 $L00000000", "ifgoto m ##s20#00000000$ 0 L",
                                               ":: $L00000000"})},
      // each operand's own lines come before its jump
      {"if ( a + 1 < b && d == 1.5 ) goto L",
       lines({"=3 + $00000000 a ##s20#00000001$", "ifgoto $00000000 b 3 $L00000000", "ifgoto d ##f40#3FF8000000000000$ 0 L",
              ":: $L00000000"})},
      // an update takes effect once its operand is computed, and only then
      {"if ( i ++ < 3 && j ) goto L",
       lines({"=3 < $00000000 i ##s20#00000003$", "=1 ++ i", "ifgoto $00000000 ##s20#00000000$ 0 $L00000000",
              "ifgoto j ##s20#00000000$ 1 L", ":: $L00000000"})},
      // a constant operand is copied, so that the final pass settles its jump
      {"if ( 1 || a ) goto L", lines({"=2 = $00000000 ##s20#00000001$", "ifgoto $00000000 ##s20#00000000$ 1 L",
                                      "ifgoto a ##s20#00000000$ 1 L"})},
  });
}

TEST(Logic, ConditionsWithoutALooseLogicOperatorKeepTheirLines) {
  expectIl({
      // "&&" inside a value: the value's bit 0 decides, as for any value
      {"if ( ( a && b ) + 1 ) goto L",
       lines({"ifgoto a ##s20#00000000$ 0 $L00000000", "ifgoto b ##s20#00000000$ 0 $L00000000",
              "=2 = $C00000001 ##s20#00000001$", "goto $L00000001", ":: $L00000000", "=2 = $C00000001 ##s20#00000000$",
              ":: $L00000001", "=3 + $00000000 $C00000001 ##s20#00000001$", "ifgoto $00000000 ##s20#00000001$ 7 L"})},
      {"if ( ! ( a < b ) ) goto L", lines({"=3 < $00000000 a b", "=2 ! $00001001 $00000000",
                                           "ifgoto $00001001 ##s20#00000001$ 7 L"})},
  });
}

TEST(Logic, ValuesAreOneOrZeroInAHiddenVariable) {
  const std::string andTail = lines({"=2 = $C00000001 ##s20#00000001$", "goto $L00000001", ":: $L00000000",
                                     "=2 = $C00000001 ##s20#00000000$", ":: $L00000001", "=2 = x $C00000001"});
  expectIl({
      {"x = a && b", lines({"ifgoto a ##s20#00000000$ 0 $L00000000", "ifgoto b ##s20#00000000$ 0 $L00000000"}) + andTail},
      {"x = a < b && ! c", lines({"ifgoto a b 3 $L00000000", "ifgoto c ##s20#00000000$ 1 $L00000000"}) + andTail},
      {"x = a < b || c",
       lines({"ifgoto a b 2 $L00000000", "ifgoto c ##s20#00000000$ 1 $L00000000", "=2 = $C00000001 ##s20#00000000$",
              "goto $L00000001", ":: $L00000000", "=2 = $C00000001 ##s20#00000001$", ":: $L00000001", "=2 = x $C00000001"})},
      // the right operand's update happens only when the left holds
      {"x = i ++ < 3 && j ++",
       lines({"=3 < $00000000 i ##s20#00000003$", "=1 ++ i", "ifgoto $00000000 ##s20#00000000$ 0 $L00000000",
              "=2 = $00001001 j", "=1 ++ j", "ifgoto $00001001 ##s20#00000000$ 0 $L00000000"}) + andTail},
      // a temporary waiting below the operator is held in a hidden variable across the labels
      {"y = a * 2 + ( b && c )",
       lines({"=3 * $00000000 a ##s20#00000002$", "=2 = $C00000000 $00000000", "ifgoto b ##s20#00000000$ 0 $L00000001",
              "ifgoto c ##s20#00000000$ 0 $L00000001", "=2 = $C00000002 ##s20#00000001$", "goto $L00000002",
              ":: $L00000001", "=2 = $C00000002 ##s20#00000000$", ":: $L00000002", "=3 + y $C00000000 $C00000002"})},
  });
}

TEST(Logic, TheConditionalComputesOnlyTheSideChosen) {
  expectIl({
      {"y = c ? a : b + 1",
       lines({"ifgoto c ##s20#00000000$ 0 $L00000000", "=2 = $C00000001 a", "goto $L00000001", ":: $L00000000",
              "=3 + $00000000 b ##s20#00000001$", "=2 = $C00000001 $00000000", ":: $L00000001", "=2 = y $C00000001"})},
      {"y = c < 1 ? i ++ : 2.5",
       lines({"ifgoto c ##s20#00000001$ 3 $L00000000", "=2 = $C00000001 i", "=1 ++ i", "goto $L00000001", ":: $L00000000",
              "=2 = $C00000001 ##f40#4004000000000000$", ":: $L00000001", "=2 = y $C00000001"})},
      // a prefix update after "?" makes it the operator
      {"y = c ? ++ i : j",
       lines({"ifgoto c ##s20#00000000$ 0 $L00000000", "=1 ++ i", "=2 = $C00000001 i", "goto $L00000001", ":: $L00000000",
              "=2 = $C00000001 j", ":: $L00000001", "=2 = y $C00000001"})},
      // groups to the right
      {"y = a ? b : c ? d : e",
       lines({"ifgoto a ##s20#00000000$ 0 $L00000000", "=2 = $C00000001 b", "goto $L00000001", ":: $L00000000",
              "ifgoto c ##s20#00000000$ 0 $L00000002", "=2 = $C00000003 d", "goto $L00000003", ":: $L00000002",
              "=2 = $C00000003 e", ":: $L00000003", "=2 = $C00000001 $C00000003", ":: $L00000001", "=2 = y $C00000001"})},
      // an argument already in its slot would live across the labels: the arguments wait in temporaries
      {"setPix ( a , c ? 1 : 2 , 3 )",
       lines({"=2 = $00000000 a", "=2 = $C00000000 $00000000", "ifgoto c ##s20#00000000$ 0 $L00000001",
              "=2 = $C00000002 ##s20#00000001$", "goto $L00000002", ":: $L00000001", "=2 = $C00000002 ##s20#00000002$",
              ":: $L00000002", "=2 = $00001001 $C00000002", "=2 = $00002002 ##s20#00000003$", "=2 = $if0 $C00000000",
              "=2 = $if1 $00001001", "=2 = $if2 $00002002"}) + callLine("setPix") + "\n"},
  });
}

TEST(Logic, AQuestionMarkThatIsNoOperatorStaysAName) {
  expectIl({
      {"? = 5", lines({"=2 = ? ##s20#00000005$"})},
      {"x = a?b", lines({"=2 = x a?b"})},
      {"x = c ?", lines({"=2 = x c"})},  // nothing follows it
      {"x = c ? = 1", lines({"=2 = x c", "=2 = ? ##s20#00000001$"})},
      {"x = c ? ++", lines({"=2 = x c", "=1 ++ ?"})},
      {"x = c ? ++ ; y = 1", lines({"=2 = x c", "=1 ++ ?", "=2 = y ##s20#00000001$"})},
  });
}

// The mistakes a C programmer makes with these operators: the place and the words.
TEST(Logic, MistakesAreLocated) {
  struct MistakeCase {
    const char* program;
    const char* message;  // the start of the located error
  };
  const MistakeCase cases[] = {
      {"c = 1 a = 2 b = 3\nx = c?a:b\n", ":2:5: error: `c?a` is one name: the conditional operator `?` needs a blank"},
      {"c = 1 a = 2\nx = c ? a\nprinti ( x )\n", ":2:7: error: this `?` has no `:` after it"},
      {"a = 1\nif ( a && ) { a = 2 }\n", ":2:8: error: the operator `&&` has no operand after it"},
      {"a = 1\nx = || a\n", ":2:5: error: `||` has no operand before it"},
      {"c = 1 d = 0.5\nprinti ( c ? d : 1.5 )\n", ":2:1: error: argument 1 of `printi` must be an int, but a double value is given"},
      {"a = 1\nx = a && printi ( 1 )\n", ":2:10: error: `printi` gives no value"},
      {"c = 1\nx = c ? printi ( 1 ) : 2\n", ":2:9: error: `printi` gives no value"},
      // The operands of a ?: are one argument of a call, not three.
      {"i = 1 a = 2\nrgb ( i > 5 ? 0 : 1 , a )\n", ":2:1: error: `rgb` takes 3 arguments, but 2 are given"},
  };
  for (const MistakeCase& c : cases) {
    RunResult r = runLinejit("-q " + writeTempFile("mistake.src", c.program));
    EXPECT_EQ(r.status, 1) << c.program;
    EXPECT_NE(r.err.find(std::string("mistake.src") + c.message), std::string::npos) << c.program << "\n" << r.err;
  }
}

// An int side meeting a double side: both are assigned to the one hidden variable, which is
// then a double with the int converted, as any variable assigned both.
TEST(Logic, AnIntSideMeetingADoubleSideIsConverted) {
  struct MixedCase {
    const char* program;
    const char* output;
  };
  const MixedCase cases[] = {
      {"c = 1 y = c ? 2 : 0.5 printf ( y )", "2.000000"},
      {"c = 0 y = c ? 2 : 0.5 printf ( y )", "0.500000"},
      {"c = 1 n = 3 d = 0.25 printf ( c > 0 ? d : n )", "0.250000"},
      {"c = 0 n = 3 d = 0.25 printf ( 1.5 + ( c > 0 ? d : n ) )", "4.500000"},
      {"c = 2 n = 7 y = c == 1 ? 0.5 : c == 2 ? n : 1.5 printf ( y )", "7.000000"},
  };
  for (const MixedCase& c : cases) {
    RunResult r = runLinejit("-q " + writeTempFile("mixed.src", c.program));
    EXPECT_EQ(r.status, 0) << c.program << "\n" << r.err;
    EXPECT_EQ(r.out, c.output) << c.program;
  }
}

}  // namespace
