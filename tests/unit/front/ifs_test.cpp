// Conditional block lowering: ifPass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "front/front.h"
#include "text/text.h"
#include "check.h"

namespace {

struct Case {
  const char* in;
  const char* expected;
  int32_t nextLabelAfter;
};

// Inputs as the loop passes leave them: one line, every token after one blank. nextLabel is 0.
const Case kCases[] = {
    {" if ( c ) { S }", " if !( c ) goto $L00000000  S  $L00000000:: ", 1},
    {" if ! ( c ) { S }", " if   ( c ) goto $L00000000  S  $L00000000:: ", 1},
    // the outer block takes the lower number
    {" if ( a ) { if ( b ) { x = 1 ; } }",
     " if !( a ) goto $L00000000  if !( b ) goto $L00000001  x = 1 ;  $L00000001::   $L00000000:: ", 2},
    {" if ( a ) { x } if ( b ) { y }",
     " if !( a ) goto $L00000000  x  $L00000000::  if !( b ) goto $L00000001  y  $L00000001:: ", 2},
    // the balanced search finds the condition's own ")"
    {" if ( ( a + b ) < c ) { x }", " if !( ( a + b ) < c ) goto $L00000000  x  $L00000000:: ", 1},
    // braces of an inner block do not close the outer one
    {" if ( a ) { { x } y }", " if !( a ) goto $L00000000  { x } y  $L00000000:: ", 1},
    {" if ( a ) { }", " if !( a ) goto $L00000000   $L00000000:: ", 1},
    // not blocks: left as they stand
    {" if ( d ) goto L ;", " if ( d ) goto L ;", 0},
    {" if ( a ) x = 1 ;", " if ( a ) x = 1 ;", 0},
    {" if ( a ) goto L ; if ( b ) { y }", " if ( a ) goto L ; if !( b ) goto $L00000000  y  $L00000000:: ", 1},
    // else: a jump over its block and one more label; else if: the inner if stays for the scan
    {" if ( a ) { x } else { y }",
     " if !( a ) goto $L00000000  x  goto $L00000001 $L00000000::         y  $L00000001:: ", 2},
    {" if ( a ) { x } else if ( b ) { y } else { z }",
     " if !( a ) goto $L00000000  x  goto $L00000001 $L00000000::       if !( b ) goto $L00000002"
     "  y  goto $L00000003 $L00000002::         z  $L00000003::  $L00000001:: ", 4},
    {" if ! ( a ) { if ( b ) { x } else { y } } else { z }",
     " if   ( a ) goto $L00000000  if !( b ) goto $L00000002  x  goto $L00000003 $L00000002::"
     "         y  $L00000003::   goto $L00000001 $L00000000::         z  $L00000001:: ", 4},
    // "else" counts only after an if block and before a block or an if block
    {" if ( a ) { x } else y", " if !( a ) goto $L00000000  x  $L00000000::  else y", 1},
    {" if ( a ) { x } else if ( b ) goto L", " if !( a ) goto $L00000000  x  $L00000000::  else if ( b ) goto L", 1},
    {" else { y }", " else { y }", 0},
    {" iffy ( a ) { x }", " iffy ( a ) { x }", 0},
    {"", "", 0},
};

TEST(Ifs, Blocks) {
  for (const Case& c : kCases) {
    FrontEndState st{};
    std::vector<char> out(4096);
    int r = ifPass(c.in, out.data(), out.data() + out.size(), &st);
    EXPECT_EQ(visible(out.data()), visible(c.expected)) << "in: [" << c.in << "]";
    EXPECT_EQ(r, static_cast<int>(strlen(c.expected))) << "in: [" << c.in << "]";
    EXPECT_EQ(st.nextLabel, c.nextLabelAfter) << "in: [" << c.in << "]";
  }
}

TEST(Ifs, LabelsFollowNextLabel) {
  FrontEndState st{};
  st.nextLabel = 10;
  char out[128];
  ifPass(" if ( c ) { S }", out, out + sizeof out, &st);
  EXPECT_STREQ(out, " if !( c ) goto $L0000000a  S  $L0000000a:: ");
  EXPECT_EQ(st.nextLabel, 11);
}

struct ErrorCase {
  const char* in;
  int errOffset;  // errPos, right before the "if"
};

const ErrorCase kErrors[] = {
    {" x ; if ( a ) { y", 4},     // block never closed
    {" if ( a ) { if ( b ) { y }", 0},
    {" if ( a { y }", 0},          // condition never closed
    {" x if a { y }", 2},          // no condition at all
};

TEST(Ifs, Malformed) {
  for (const ErrorCase& c : kErrors) {
    FrontEndState st{};
    char out[256];
    EXPECT_EQ(ifPass(c.in, out, out + sizeof out, &st), kErrForm) << "in: [" << c.in << "]";
    EXPECT_EQ(st.errPos - out, c.errOffset) << "in: [" << c.in << "]";
  }
}

// Growth past the output ends the pass with kErrMargin and writes nothing past the end.
TEST(Ifs, OutputBound) {
  const char* in = " if ( c ) { S }";
  const size_t fits = strlen(" if !( c ) goto $L00000000  S  $L00000000:: ") + 1;
  for (size_t size : {fits, fits - 1, strlen(in) + 2, strlen(in) + 1, strlen(in), size_t{0}}) {
    std::vector<char> out(size + 8, 'G');
    FrontEndState st{};
    int r = ifPass(in, out.data(), out.data() + size, &st);
    EXPECT_EQ(r, size == fits ? static_cast<int>(fits - 1) : kErrMargin) << size;
    for (size_t i = size; i < out.size(); i++) EXPECT_EQ(out[i], 'G') << size;
  }
}

}  // namespace
