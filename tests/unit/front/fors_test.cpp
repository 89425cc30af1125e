// forPass: for loops into while loops, continue into jumps, bodies without braces braced;
// alone, and followed by the loop and if passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/front.h"
#include "text/text.h"
#include "check.h"

namespace {

using Pass = int (*)(const char*, char*, char*, FrontEndState*);

// The state as the driver hands it over: the expression compiler, which measures a body,
// needs scratch and tempNames.
struct Fixture {
  std::vector<char> scratch = std::vector<char>(65536);
  std::vector<char> tempNames = std::vector<char>(65536);
  FrontEndState st{};
  int result = 0;
  std::string text;  // the last pass's input, where errPos points after a failure

  // The text after the passes, or "" with result < 0.
  std::string run(const std::vector<Pass>& passes, const char* in, int32_t label = 0, size_t size = 8192) {
    st = {};
    st.scratch = scratch.data();
    st.scratchEnd = scratch.data() + scratch.size();
    st.tempNames = tempNames.data();
    st.nextLabel = label;
    text = in;
    std::vector<char> out(size);
    for (Pass pass : passes) {
      result = pass(text.c_str(), out.data(), out.data() + size, &st);
      if (result < 0) return "";
      EXPECT_EQ(static_cast<size_t>(result), strlen(out.data()));
      text = out.data();
    }
    return text;
  }
};

// Blanks squeezed to one, so that a case shows the tokens and not the pass's spacing.
std::string squeezed(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Case {
  const char* in;
  const char* expected;  // tokens, one blank between them
};

const Case kForCases[] = {
    {" for ( i = 0 ; i < 3 ; i ++ ) { s += i }", "i = 0 ; while ( i < 3 ) { s += i i ++ }"},
    // an empty condition holds; empty init and step write nothing
    {" for ( ; ; ) { break }", "; while ( 1 ) { break }"},
    // a comma list in the init and the step, not inside a call's parentheses
    {" for ( i = 0 , j = f ( 1 , 2 ) ; i < j ; i ++ , j -- ) { }", "i = 0 ; j = f ( 1 , 2 ) ; while ( i < j ) { i ++ ; j -- }"},
    // a continue jumps to the label before the step, which only a loop with one gets
    {" for ( ; i < 3 ; i ++ ) { if ( c ) { continue } x ++ }",
     "; while ( i < 3 ) { if ( c ) { goto $L00000000 } x ++ $L00000000:: i ++ }"},
    // a continue of a while or do loop is left to the do pass, the inner loop's own first
    {" while ( a ) { continue for ( ; b ; ) { continue } do { continue } while ( c ) continue }",
     "while ( a ) { $cont ; while ( b ) { goto $L00000000 $L00000000:: } do { $cont } while ( c ) $cont }"},
    {" for ( ; a ; ) for ( ; b ; ) continue ;", "; while ( a ) { ; while ( b ) { goto $L00000000 ; $L00000000:: } }"},
};

const Case kBodyCases[] = {
    {" if ( c ) x = 1 ; y = 2", "if ( c ) { x = 1 ; } y = 2"},
    {" if ( c ) x = 1 ; else x = 2 ;", "if ( c ) { x = 1 ; } else { x = 2 ; }"},
    {" if ! ( c ) printi ( x ) else { y = 1 }", "if ! ( c ) { printi ( x ) } else { y = 1 }"},
    // an expression statement ends where the compiler stops: two statements without ";"
    {" while ( i < 3 ) i ++ j ++", "while ( i < 3 ) { i ++ } j ++"},
    {" do x ++ ; while ( x < 3 ) y = 1", "do { x ++ ; } while ( x < 3 ) y = 1"},
    // the else belongs to the nearest if, as in C
    {" if ( a ) if ( b ) x = 1 ; else x = 2 ; y = 3", "if ( a ) { if ( b ) { x = 1 ; } else { x = 2 ; } } y = 3"},
    {" if ( a ) { } else if ( b ) x = 1 ; else x = 2 ;", "if ( a ) { } else if ( b ) { x = 1 ; } else { x = 2 ; }"},
    // a body may be a loop, a block, a jump or a labelled statement
    {" while ( a ) while ( b ) { x ++ }", "while ( a ) { while ( b ) { x ++ } }"},
    {" while ( a ) do x ++ ; while ( b ) ; y = 1", "while ( a ) { do { x ++ ; } while ( b ) ; } y = 1"},
    {" while ( a ) if ( b ) break ; else continue ;", "while ( a ) { if ( b ) { break ; } else { $cont ; } }"},
    {" if ( a ) goto L ; else goto M ;", "if ( a ) goto L ; else goto M ;"},
    {" if ( a ) { } else goto M ;", "if ( a ) { } else { goto M ; }"},
    {" if ( a ) { } else if ( b ) goto L x = 1", "if ( a ) { } else { if ( b ) goto L } x = 1"},
    {" if ( a ) L :: x = 1", "if ( a ) { L :: x = 1 }"},
    {" if ( a ) ; x = 1", "if ( a ) { ; } x = 1"},
    {" if ( a ) asm \"n1align 16\" x = 1", "if ( a ) { asm \"n1align 16\" } x = 1"},
    // what stays as it is: an else after a loop, names written like the words
    {" while ( a ) { } else x = 1", "while ( a ) { } else x = 1"},
    {" continue = 1 x = continue + 1 continue ++ goto continue continue ::",
     "continue = 1 x = continue + 1 continue ++ goto continue continue ::"},
    {" for = 2 x = for * 2 printi ( for )", "for = 2 x = for * 2 printi ( for )"},
};

TEST(Fors, ForLoopsBecomeWhileLoops) {
  Fixture f;
  for (const Case& c : kForCases) EXPECT_EQ(squeezed(f.run({forPass}, c.in)), c.expected) << c.in;
}

TEST(Fors, BodiesWithoutBracesGetThem) {
  Fixture f;
  for (const Case& c : kBodyCases) EXPECT_EQ(squeezed(f.run({forPass}, c.in)), c.expected) << c.in;
}

// A program without the new forms leaves the pass byte for byte, blanks included.
TEST(Fors, OtherTextsStayAsTheyAre) {
  Fixture f;
  for (const char* in : {" x = 1  y = 2 ;", " while ( a ) {  if ( b ) { break } } else { }", " if ( a ) goto L  L ::",
                         " do { x ++ } while ( x < 3 ) ;", " } } {", ""})
    EXPECT_EQ(f.run({forPass}, in), in);
}

// Label numbers: one a for loop that has a continue, from nextLabel; none for one without.
TEST(Fors, ContinueTakesTheNextLabel) {
  Fixture f;
  EXPECT_EQ(squeezed(f.run({forPass}, " for ( ; a ; ) { continue continue }", 0x2a)),
            "; while ( a ) { goto $L0000002a goto $L0000002a $L0000002a:: }");
  EXPECT_EQ(f.st.nextLabel, 0x2b);
  f.run({forPass}, " for ( ; a ; ) { x ++ }", 7);
  EXPECT_EQ(f.st.nextLabel, 7);
}

// Through the do pass: a while or do loop's continue jumps to the label N+1 in front of its
// end test, written only in a loop that has one.
TEST(Fors, ContinueOfWhileAndDoThroughTheLoopPasses) {
  Fixture f;
  EXPECT_EQ(squeezed(f.run({forPass, whilePass, doPass}, " do { if ( c ) { continue } x ++ } while ( x < 3 )")),
            "$L00000000:: if ( c ) { goto $L00000001 } x ++ $L00000001:: if ( x < 3 ) goto $L00000000 $L00000002::");
  EXPECT_EQ(squeezed(f.run({forPass, whilePass, doPass}, " while ( a ) { while ( b ) { continue } continue }")),
            "if ( a ) { $L00000000:: if ( b ) { $L00000003:: goto $L00000004 $L00000004:: if ( b ) goto $L00000003 "
            "$L00000005:: } goto $L00000001 $L00000001:: if ( a ) goto $L00000000 $L00000002:: }");
  EXPECT_EQ(squeezed(f.run({forPass, whilePass, doPass}, " do { x ++ } while ( x < 3 )")),
            "$L00000000:: x ++ if ( x < 3 ) goto $L00000000 $L00000002::");
}

struct ErrorCase {
  const char* in;
  Reason reason;
  const char* at;  // the text from errPos on
};

const ErrorCase kErrorCases[] = {
    {" x = 1 for ( i = 0 ; i < 3 ) { }", Reason::kForSemicolons, " for ( i = 0 ; i < 3 ) { }"},
    {" for ( ; ; ; ) { }", Reason::kForSemicolons, " for ( ; ; ; ) { }"},
    {" for ( ; f ( ; ) ) { }", Reason::kForSemicolons, " for ( ; f ( ; ) ) { }"},
    {" for ( ; ; { }", Reason::kForNoParenClose, " for ( ; ; { }"},
    {" for ( ; ; ) { x", Reason::kForNoClose, " for ( ; ; ) { x"},
    {" for ( ; ; )", Reason::kBodyMissing, " for ( ; ; )"},
    {" x = 1 continue", Reason::kContinueOutsideLoop, " continue"},
    {" if ( a ) { continue ; }", Reason::kContinueOutsideLoop, " continue ; }"},
    {" while ( a ) { } continue", Reason::kContinueOutsideLoop, " continue"},
    {" x = 1 if ( a )", Reason::kBodyMissing, " if ( a )"},
    {" if ( a ) }", Reason::kBodyMissing, " if ( a ) }"},
    {" if ( a ) { } else", Reason::kBodyMissing, " else"},
    {" if ( a ) x = 1 ; else }", Reason::kBodyMissing, " else }"},
    {" while ( a )", Reason::kWhileNoBlock, " while ( a )"},
    {" if ( a ) while ( b ) { x", Reason::kBlockNoClose, " { x"},
    {" if ( a ) if x", Reason::kIfNoParen, " if x"},
    {" if ( a ) do x ++ ; y ++", Reason::kDoNoWhile, " do x ++ ; y ++"},
    {" if ( a ) do x ++ ; while", Reason::kDoWhileNoParen, " do x ++ ; while"},
    {" if ( a ) do x ++ ; while ( b", Reason::kDoCondNoClose, " do x ++ ; while ( b"},
};

TEST(Fors, MalformedFormsAreRefusedAtTheirToken) {
  Fixture f;
  for (const ErrorCase& c : kErrorCases) {
    EXPECT_EQ(f.run({forPass}, c.in), "") << c.in;
    EXPECT_EQ(f.result, kErrForm) << c.in;
    EXPECT_EQ(static_cast<int>(f.st.reason), static_cast<int>(c.reason)) << c.in;
    EXPECT_STREQ(f.st.errPos, c.at) << c.in;
  }
}

// Bodies without braces nest up to the bound, and one past it is refused, not a deep recursion.
TEST(Fors, NestingBound) {
  Fixture f;
  std::string in;
  for (int i = 0; i < kMaxBodyNesting; i++) in += " if ( a )";
  EXPECT_NE(f.run({forPass}, (in + " x = 1").c_str(), 0, 1 << 20), "");
  EXPECT_EQ(f.run({forPass}, (in + " if ( a ) x = 1").c_str(), 0, 1 << 20), "");
  EXPECT_EQ(f.st.reason, Reason::kBodyNestedTooDeeply);
}

// A text that outgrows the output fails with the pass's margin reason.
TEST(Fors, OutputBound) {
  Fixture f;
  std::string in;
  for (int i = 0; i < 20; i++) in += " for ( ; a ; ) { continue }";
  EXPECT_EQ(f.run({forPass}, in.c_str(), 0, 600), "");
  EXPECT_EQ(f.result, kErrMargin);
  EXPECT_EQ(f.st.reason, Reason::kForMargin);
  EXPECT_NE(f.run({forPass}, in.c_str(), 0, 4096), "");
}

}  // namespace
