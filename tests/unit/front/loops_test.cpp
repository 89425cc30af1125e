// Loop lowering: whilePass and doPass, alone and followed by ifPass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/front.h"
#include "text/text.h"
#include "check.h"

namespace {

using Pass = int (*)(const char*, char*, char*, FrontEndState*);

struct PassRun {
  int result;
  std::string text;       // the output text, or "" on failure
  std::string errorText;  // the output text from errPos on, on failure
  int32_t nextLabel;
};

PassRun run(const std::vector<Pass>& passes, const char* in, int32_t label = 0, size_t size = 4096) {
  FrontEndState st{};
  st.nextLabel = label;
  std::string text = in;
  std::vector<char> out(size);
  for (Pass pass : passes) {
    int r = pass(text.c_str(), out.data(), out.data() + size, &st);
    if (r < 0) return {r, "", st.errPos ? std::string(st.errPos) : "", st.nextLabel};
    EXPECT_EQ(static_cast<size_t>(r), strlen(out.data()));
    text = out.data();
  }
  return {static_cast<int>(text.size()), text, "", st.nextLabel};
}

struct Case {
  const char* in;
  const char* expected;
};

void check(const std::vector<Pass>& passes, const Case* cases, size_t n, int32_t label = 0) {
  for (size_t i = 0; i < n; i++) {
    PassRun r = run(passes, cases[i].in, label);
    EXPECT_EQ(visible(r.text), visible(cases[i].expected)) << "in: [" << cases[i].in << "]";
  }
}

const Case kWhileCases[] = {
    {" while ( c ) { S }", " if    ( c ) { do { S } $whil  ( c )  } "},
    {" do { S } while ( c )", " do { S } $whil ( c )"},
    {" do { S } while ( c ) ;", " do { S } $whil ( c ) ;"},
    // an else after the loop is kept from the if block the loop becomes
    {" while ( c ) { S } else { T }", " if    ( c ) { do { S } $whil  ( c )  }; else { T }"},
    // the condition is copied with its parentheses and blanks
    {" while ( ( a + b ) < c ) { x ++ ; }",
     " if    ( ( a + b ) < c ) { do { x ++ ; } $whil  ( ( a + b ) < c )  } "},
    // a loop inside the body is met after the outer one
    {" while ( a ) { while ( b ) { x } }",
     " if    ( a ) { do { if    ( b ) { do { x } $whil  ( b )  }  } $whil  ( a )  } "},
    {" do { do { x } while ( b ) ; } while ( a )", " do { do { x } $whil ( b ) ; } $whil ( a )"},
    // names that only begin like the keywords
    {" done = whiled ; dox ++ ;", " done = whiled ; dox ++ ;"},
    {"", ""},
};

TEST(Loops, WhilePass) { check({whilePass}, kWhileCases, std::size(kWhileCases)); }

const Case kDoCases[] = {
    {" do { x ++ ; if ( x == 3 ) { break ; } } $whil ( x < 5 ) ;",
     "  $L00000000::  x ++ ; if ( x == 3 ) { goto $L00000002  ; }   if    ( x < 5 ) goto $L00000000 "
     "$L00000002::  ;"},
    // nothing needs to follow the condition
    {" do { S } $whil ( c )", "  $L00000000::  S   if    ( c ) goto $L00000000 $L00000002:: "},
    // a break outside every loop is left for the statement pass
    {" break ; x = 1 ;", " break ; x = 1 ;"},
    // inner loop: numbers 3 and 5; each break leaves its own loop
    {" do { do { break ; } $whil ( b ) ; break ; } $whil ( a )",
     "  $L00000000::   $L00000003::  goto $L00000005  ;   if    ( b ) goto $L00000003 $L00000005::  "
     "; goto $L00000002  ;   if    ( a ) goto $L00000000 $L00000002:: "},
    // two loops in a row: 0, 2 and 3, 5
    {" do { a } $whil ( x ) do { b } $whil ( y )",
     "  $L00000000::  a   if    ( x ) goto $L00000000 $L00000002::   $L00000003::  b   if    ( y ) "
     "goto $L00000003 $L00000005:: "},
};

TEST(Loops, DoPass) { check({doPass}, kDoCases, std::size(kDoCases)); }

TEST(Loops, DoPassCountsLabelsFromNextLabel) {
  PassRun r = run({doPass}, " do { break ; } $whil ( c )", 0x1e);
  EXPECT_EQ(visible(r.text),
            visible("  $L0000001e::  goto $L00000020  ;   if    ( c ) goto $L0000001e $L00000020:: "));
  EXPECT_EQ(r.nextLabel, 0x21);
}

// The while loop with an inner do loop and a break in each: outer labels 0 and 2, inner 3 and
// 5, the guarding if block 6.
TEST(Loops, WhileWithInnerLoopThroughIfPass) {
  PassRun r = run({whilePass, doPass, ifPass},
              " while ( i < n ) { do { i ++ ; break ; } while ( i < 3 ) ; break ; }");
  EXPECT_EQ(visible(r.text),
            visible(" if    !( i < n ) goto $L00000006   $L00000000::   $L00000003::  i ++ ; goto "
                    "$L00000005  ;   if    ( i < 3 ) goto $L00000003 $L00000005::  ; goto "
                    "$L00000002  ;   if     ( i < n ) goto $L00000000 $L00000002::    "
                    "$L00000006::  "));
  EXPECT_EQ(r.nextLabel, 7);
}

// A break inside an if block of the body leaves the loop: if blocks are lowered after loops.
TEST(Loops, BreakInsideIfBlockTargetsTheLoopExit) {
  PassRun r = run({whilePass, doPass, ifPass}, " do { if ( x ) { break ; } } while ( y )");
  EXPECT_EQ(visible(r.text),
            visible("  $L00000000::  if !( x ) goto $L00000003  goto $L00000002  ;  $L00000003::    "
                    "if    ( y ) goto $L00000000 $L00000002:: "));
}

struct ErrorCase {
  Pass pass;
  const char* in;
  int errOffset;  // where errPos points in the input
};

const ErrorCase kErrorCases[] = {
    {whilePass, " x ; while ( c ) x ++ ;", 4},    // no block
    {whilePass, " while ( c { x }", 0},            // condition not closed
    {whilePass, " while c ) { x }", 0},            // no condition
    {whilePass, " while ( c ) { x", 0},            // block not closed
    {whilePass, " do x ++ ; while ( c )", 0},      // do without a block
    {whilePass, " a do { x } b", 2},               // "}" not followed by while
    {whilePass, " do { x", 0},                     // block not closed
    {doPass, " do x } $whil ( c )", 0},            // no "{" after do
    {doPass, " a do { x", 2},                      // body not closed
    {doPass, " do { x } y", 0},                    // no "$whil"
    {doPass, " do { do { x } } $whil ( c )", 0},  // an inner do without its "$whil"
    {doPass, " do { x } $whil c", 0},             // "$whil" without a condition
    // A condition must open right after its while: a later "(" is no condition.
    {whilePass, " x = 0 do { x ++ } while x < 3 printi ( x )", 6},
    {whilePass, " while x < 3 printi ( x ) { x ++ }", 0},
    {whilePass, " while ! x ( c ) { x }", 0},
    {whilePass, " while { x } ( c ) { y }", 0},
    {whilePass, " do { x } while ! c ( d )", 0},
    {whilePass, " do { x } while", 0},
    {doPass, " do { x } $whil c ( d )", 0},
    {doPass, " do { x } $whil ! c ( d )", 0},
};

TEST(Loops, MalformedLoops) {
  for (const ErrorCase& c : kErrorCases) {
    FrontEndState st{};
    char out[256];
    int r = c.pass(c.in, out, out + sizeof out, &st);
    EXPECT_EQ(r, kErrForm) << "in: [" << c.in << "]";
    EXPECT_EQ(st.errPos - out, c.errOffset) << "in: [" << c.in << "]";
  }
}

// errPos shows the loop as it was written.
TEST(Loops, WhileErrorShowsTheKeyword) {
  for (const char* in : {" x ; while ( c ) x ++ ;", " x ; while ( c ) { x ++ ;"}) {
    PassRun r = run({whilePass}, in);
    EXPECT_EQ(r.result, kErrForm);
    EXPECT_EQ(r.errorText, in + 4);
  }
}

TEST(Loops, ConditionLimit) {
  std::string longest = " while (" + std::string(4095 - 5, 'a') + " ) { x }";
  EXPECT_GE(run({whilePass}, longest.c_str(), 0, 16384).result, 0);
  std::string tooLong = " while (" + std::string(4096 - 5, 'a') + " ) { x }";
  EXPECT_EQ(run({whilePass}, tooLong.c_str(), 0, 16384).result, kErrForm);
}

// A text that would grow past the output ends the pass with kErrMargin, never writes past it.
TEST(Loops, OutputBound) {
  struct Bound {
    Pass pass;
    const char* in;
    size_t fits;  // smallest output size that holds the result
  };
  const Bound kBounds[] = {
      {whilePass, " while ( c ) { S }", 41},
      {doPass, " do { S } $whil ( c )", 62},
  };
  for (const Bound& b : kBounds) {
    EXPECT_GE(run({b.pass}, b.in, 0, b.fits).result, 0) << b.in;
    for (size_t size : {b.fits - 1, strlen(b.in) + 1, strlen(b.in), size_t{1}}) {
      std::vector<char> out(size + 8, 'G');
      FrontEndState st{};
      EXPECT_EQ(b.pass(b.in, out.data(), out.data() + size, &st), kErrMargin) << b.in << " " << size;
      for (size_t i = size; i < out.size(); i++) EXPECT_EQ(out[i], 'G') << b.in << " " << size;
    }
  }
}

}  // namespace
