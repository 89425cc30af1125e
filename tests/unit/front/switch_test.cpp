// Switch lowering: switchPass alone, its refusals and its output bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/front.h"
#include "text/text.h"
#include "check.h"

namespace {

struct Lowered {
  int result;
  std::string text;  // the output, or the input from errPos on after a refusal
  Reason reason;
  int32_t nextLabel;
};

Lowered lower(const char* in, int32_t label = 0, size_t size = 4096) {
  FrontEndState st{};
  st.nextLabel = label;
  std::vector<char> out(size);
  int r = switchPass(in, out.data(), out.data() + size, &st);
  if (r < 0) return {r, st.errPos ? std::string(st.errPos) : "", st.reason, st.nextLabel};
  EXPECT_EQ(static_cast<size_t>(r), strlen(out.data()));
  return {r, out.data(), st.reason, st.nextLabel};
}

struct Case {
  const char* in;
  const char* expected;
};

const Case kLowerings[] = {
    // fall-through, a default in the middle, the break of the switch
    {" switch ( x ) { case 1 : a = 1 break ; default : b = 2 case 2 : c = 3 }",
     " $S00000000 = ( x ) ; if ( $S00000000 == 0x1 ) goto $L00000000 if ( $S00000000 == 0x2 ) goto $L00000001 goto "
     "$L00000002 $L00000000:: a = 1 goto $L00000003 ; $L00000002:: b = 2 $L00000001:: c = 3 $L00000003::"},
    // an inner switch has its own value, labels and breaks
    {" switch ( x ) { case 1 : switch ( y ) { case 1 : break ; } break ; }",
     " $S00000000 = ( x ) ; if ( $S00000000 == 0x1 ) goto $L00000000 goto $L00000001 $L00000000:: $S00000001 = ( y ) ; "
     "if ( $S00000001 == 0x1 ) goto $L00000002 goto $L00000003 $L00000002:: goto $L00000003 ; $L00000003:: goto "
     "$L00000001 ; $L00000001::"},
    // the breaks of loops inside the switch, and of the loop around it, stay for the loop passes
    {" while ( c ) { switch ( x ) { case 0 : while ( d ) { break ; } do { break ; } while ( e ) break ; } break ; }",
     " while ( c ) { $S00000000 = ( x ) ; if ( $S00000000 == 0x0 ) goto $L00000000 goto $L00000001 $L00000000:: while "
     "( d ) { break ; } do { break ; } while ( e ) goto $L00000001 ; $L00000001:: break ; }"},
    // an if block is no loop: its break leaves the switch; after the do loop, break is the loop's
    {" do { switch ( x ) { default : if ( y ) { break ; } } } while ( c ) break ;",
     " do { $S00000000 = ( x ) ; goto $L00000000 $L00000000:: if ( y ) { goto $L00000001 ; } $L00000001:: } while ( c "
     ") break ;"},
    // the words as names, outside every switch, and a text without a switch: copied
    {" switch = 1 ; case + default ; y = case ;", " switch = 1 ; case + default ; y = case ;"},
    {" switch x { case = 2 ; }", " switch x { case = 2 ; }"},
    {" x = 1 ; while ( x ) { break ; }", " x = 1 ; while ( x ) { break ; }"},
    // the hidden name is numbered above the text's own
    {" $S00000004 = 1 ; switch ( x ) { }", " $S00000004 = 1 ; $S00000005 = ( x ) ; goto $L00000000 $L00000000::"},
    // constants folded as the language folds them, with the 32-bit wrap
    {" switch ( x ) { case - 1 : case 2 * 3 : case ( 1 << 4 ) | 1 : case ~ 0x10 : case - 7 / 2 : case 7 % - 3 : "
     "case 1 << 33 : case 2147483647 + 1 : }",
     " $S00000000 = ( x ) ; if ( $S00000000 == 0xffffffff ) goto $L00000000 if ( $S00000000 == 0x6 ) goto $L00000001 "
     "if ( $S00000000 == 0x11 ) goto $L00000002 if ( $S00000000 == 0xffffffef ) goto $L00000003 if ( $S00000000 == "
     "0xfffffffd ) goto $L00000004 if ( $S00000000 == 0x1 ) goto $L00000005 if ( $S00000000 == 0x2 ) goto $L00000006 "
     "if ( $S00000000 == 0x80000000 ) goto $L00000007 goto $L00000008 $L00000000:: $L00000001:: $L00000002:: "
     "$L00000003:: $L00000004:: $L00000005:: $L00000006:: $L00000007:: $L00000008::"},
    // statements before the first case are never reached
    {" switch ( x ) { y = 1 }", " $S00000000 = ( x ) ; goto $L00000000 y = 1 $L00000000::"},
    // a case inside a loop of the switch is still the switch's
    {" switch ( x ) { case 1 : while ( c ) { case 2 : y ++ } }",
     " $S00000000 = ( x ) ; if ( $S00000000 == 0x1 ) goto $L00000000 if ( $S00000000 == 0x2 ) goto $L00000001 goto "
     "$L00000002 $L00000000:: while ( c ) { $L00000001:: y ++ } $L00000002::"},
};

TEST(Switch, Lowering) {
  for (const Case& c : kLowerings) {
    Lowered r = lower(c.in);
    EXPECT_EQ(visible(r.text), visible(c.expected)) << "in: [" << c.in << "]";
  }
}

TEST(Switch, LabelsCountFromNextLabel) {
  Lowered r = lower(" switch ( x ) { case 1 : default : }", 0x1e);
  EXPECT_EQ(r.text, " $S00000000 = ( x ) ; if ( $S00000000 == 0x1 ) goto $L0000001e goto $L0000001f $L0000001e:: "
                    "$L0000001f:: $L00000020::");
  EXPECT_EQ(r.nextLabel, 0x21);
}

struct Refusal {
  const char* in;
  Reason reason;
  const char* rest;  // the input from errPos on: the token at fault and what follows it
};

const Refusal kRefusals[] = {
    {" x = 1 switch x { case 1 : y }", Reason::kSwitchNoParen, "switch x { case 1 : y }"},
    {" switch { default : y }", Reason::kSwitchNoParen, "switch { default : y }"},
    {" switch ( x { case 1 : y }", Reason::kSwitchValueNoClose, "switch ( x { case 1 : y }"},
    {" switch ( x case 1 : y", Reason::kSwitchValueNoClose, "switch ( x case 1 : y"},
    {" switch ( x ) case 1 : y", Reason::kSwitchNoBlock, "switch ( x ) case 1 : y"},
    {" switch ( x ) { case 1 : y", Reason::kSwitchNoClose, "switch ( x ) { case 1 : y"},
    {" x = 1 case 1 : y", Reason::kCaseOutsideSwitch, "case 1 : y"},
    {" switch ( x ) { } default : y", Reason::kCaseOutsideSwitch, "default : y"},
    {" switch ( x ) { case 1 y = 2 }", Reason::kCaseNoColon, "case 1 y = 2 }"},
    {" switch ( x ) { case 1 ; }", Reason::kCaseNoColon, "case 1 ; }"},
    {" switch ( x ) { default y }", Reason::kCaseNoColon, "default y }"},
    {" switch ( x ) { case : }", Reason::kCaseNotConstant, "case : }"},
    {" switch ( x ) { case y : }", Reason::kCaseNotConstant, "case y : }"},
    {" switch ( x ) { case 1.5 : }", Reason::kCaseNotConstant, "case 1.5 : }"},
    {" switch ( x ) { case 1 < 2 : }", Reason::kCaseNotConstant, "case 1 < 2 : }"},
    {" switch ( x ) { case 1 / 0 : }", Reason::kCaseNotConstant, "case 1 / 0 : }"},
    {" switch ( x ) { case - 2147483648 / - 1 : }", Reason::kCaseNotConstant, "case - 2147483648 / - 1 : }"},
    {" switch ( x ) { case ( 1 : }", Reason::kCaseNotConstant, "case ( 1 : }"},
    {" switch ( x ) { case 3 : case 1 + 2 : }", Reason::kCaseTwice, "case 1 + 2 : }"},
    {" switch ( x ) { default : case 1 : default : }", Reason::kDefaultTwice, "default : }"},
    // a fault inside an inner switch, and an inner switch written wrong
    {" switch ( x ) { case 1 : switch ( y ) { case 1 : case 1 : } }", Reason::kCaseTwice, "case 1 : } }"},
    {" switch ( x ) { case 1 : switch ( y ) case 2 : }", Reason::kSwitchNoBlock, "switch ( y ) case 2 : }"},
};

TEST(Switch, Refusals) {
  for (const Refusal& c : kRefusals) {
    FrontEndState st{};
    char out[256];
    EXPECT_EQ(switchPass(c.in, out, out + sizeof out, &st), kErrForm) << "in: [" << c.in << "]";
    EXPECT_EQ(static_cast<int>(st.reason), static_cast<int>(c.reason)) << "in: [" << c.in << "]";
    EXPECT_STREQ(st.errPos, c.rest) << "in: [" << c.in << "]";
    // the diagnostics find the same fault in the text as written
    const char* at;
    const char* first;
    int32_t value;
    EXPECT_EQ(static_cast<int>(switchFault(c.in, &at, &first, &value)), static_cast<int>(c.reason)) << c.in;
    EXPECT_EQ(at, st.errPos) << c.in;
  }
}

// A repeated label names the earlier one too.
TEST(Switch, RepeatedLabelNamesTheEarlierOne) {
  const char* in = " switch ( x ) { case 3 : case 4 : case 1 + 2 : }";
  const char* at;
  const char* first;
  int32_t value;
  EXPECT_EQ(switchFault(in, &at, &first, &value), Reason::kCaseTwice);
  EXPECT_STREQ(at, "case 1 + 2 : }");
  EXPECT_STREQ(first, "case 3 : case 4 : case 1 + 2 : }");
  EXPECT_EQ(value, 3);
}

TEST(Switch, CaseLabelColon) {
  // keywords before the ":" of a label, names elsewhere
  EXPECT_STREQ(caseLabelColon(" case N + 1 : x"), ": x");
  EXPECT_STREQ(caseLabelColon(" default : y"), ": y");
  EXPECT_EQ(caseLabelColon(" case = 2 ;"), nullptr);
  EXPECT_EQ(caseLabelColon(" case 1 ; x : y"), nullptr);
  EXPECT_EQ(caseLabelColon(" default ;"), nullptr);
  EXPECT_EQ(caseLabelColon(" x :: y"), nullptr);
}

// The hidden value's name leads back to its switch, numbered above the text's own names.
TEST(Switch, SwitchOfName) {
  const char* in = " $S00000002 = 1 switch ( x ) { case 1 : switch ( y ) { } } switch ( z ) { }";
  Lowered r = lower(in);
  EXPECT_NE(r.text.find("$S00000003 = ( x )"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("$S00000005 = ( z )"), std::string::npos) << r.text;
  EXPECT_STREQ(switchOfName(in, "$S00000004 "), "switch ( y ) { } } switch ( z ) { }");
  EXPECT_STREQ(switchOfName(in, "$S00000005 "), "switch ( z ) { }");
  EXPECT_EQ(switchOfName(in, "$S00000002 "), nullptr);
}

// A text that would grow past the output ends the pass with kErrMargin, never writes past it.
TEST(Switch, OutputBound) {
  const char* in = " switch ( x ) { case 1 : break ; }";
  size_t fits = strlen(lower(in).text.c_str()) + 1;
  EXPECT_GE(lower(in, 0, fits).result, 0);
  for (size_t size : {fits - 1, strlen(in) + 1, strlen(in), size_t{1}}) {
    std::vector<char> out(size + 8, 'G');
    FrontEndState st{};
    EXPECT_EQ(switchPass(in, out.data(), out.data() + size, &st), kErrMargin) << size;
    EXPECT_EQ(st.reason, Reason::kSwitchMargin) << size;
    for (size_t i = size; i < out.size(); i++) EXPECT_EQ(out[i], 'G') << size;
  }
}

}  // namespace
