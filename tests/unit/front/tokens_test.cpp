// The source tokenizer and the token routines of the structural passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "front/front.h"

namespace {

// All tokens of a text, joined by "|".
std::string tokens(const char* text) {
  std::string s;
  int len;
  for (const char* p = nextToken(text, &len); len > 0; p = nextToken(p + len, &len)) {
    if (!s.empty()) s += "|";
    s.append(p, len);
  }
  return s;
}

struct TokenCase {
  const char* text;
  const char* expected;
};

// keep one row per rule of the tokenizer
const TokenCase kTokenCases[] = {
    {"", ""},
    {"  \r\n\t ", ""},
    {"x = 1 ;", "x|=|1|;"},
    {"f(a,b);", "f|(|a|,|b|)|;"},
    {"((", "(|("},
    {"x =-1", "x|=-|1"},
    {"a+=b<<=c", "a|+=|b|<<=|c"},
    // comments
    {"a/*x*/b", "a|b"},
    {"a /*/ b", "a|b"},
    {"a // rest\nb", "a|b"},
    {"a // rest\rb // more\rc", "a|b|c"},   // a lone CR ends the comment's line
    {"a // rest\r\nb", "a|b"},
    {"a //", "a"},
    {"a /* never closed\nb", "a"},
    {"a+/*x*/b", "a|+/*|x|*/|b"},
    {"/* one */ /* two */ x", "x"},
    // numbers
    {"1.5e-3", "1.5e-3"},
    {"1e5 1e+5", "1e5|1e+5"},
    // a capital E takes its sign in a decimal number only: a hexadecimal one has no exponent
    {"1E+3 2.5E-7 6E5", "1E+3|2.5E-7|6E5"},
    {"0x1E+3 0X1E-3", "0x1E|+|3|0X1E|-|3"},
    {"0x1F 1_000 12abc", "0x1F|1_000|12abc"},
    {"3.14 1..2", "3.14|1..2"},
    {"5-3", "5|-|3"},
    {"7*x", "7|*|x"},
    {"2)", "2|)"},
    {"x1.5", "x1|.|5"},
    // constant literals and name characters
    {"##f40#-1$", "##f40#-1$"},
    {"#f40#-1", "#f40#|-|1"},
    {"##s20#0000000A$x+1", "##s20#0000000A$x|+|1"},
    {"##s20 x", "##s20|x"},
    {"$L0000001a::", "$L0000001a|::"},
    {"\"txt\" 'q' a@b?c\\d", "\"txt\"|'q'|a@b?c\\d"},
    {"a`b `c", "a`b|`c"},
    {"\xc3\xa9t\xc3\xa9 = 1", "\xc3\xa9t\xc3\xa9|=|1"},
    {"a\x01" "b", "a\x01" "b"},
};

TEST(Tokens, Table) {
  for (const TokenCase& c : kTokenCases) {
    EXPECT_EQ(tokens(c.text), c.expected) << "text: [" << c.text << "]";
  }
}

TEST(Tokens, EndOfTextPointsAtTheNul) {
  const char* text = "a /* open";
  int len = -1;
  const char* p = nextToken(text + 1, &len);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(p, text + 9);
  const char* y = "  y";
  EXPECT_EQ(nextToken(y, nullptr), y + 2);  // the length out may be omitted
}

TEST(Tokens, TokenIsIsExact) {
  const char* t = "done (( do";
  EXPECT_FALSE(tokenIs(t, 4, "do"));
  EXPECT_TRUE(tokenIs(t, 4, "done"));
  EXPECT_FALSE(tokenIs(t + 5, 2, "("));
  EXPECT_TRUE(tokenIs(t + 8, 2, "do"));
  EXPECT_FALSE(tokenIs(t + 8, 0, "do"));
}

struct ClosingCase {
  const char* text;
  const char* opener;
  const char* closer;
  int depth;
  int expected;  // offset of the closer, -1 for none
};

const ClosingCase kClosingCases[] = {
    {" ( a ( b ) c ) d )", "(", ")", 0, 13},
    {" a ( b ) c ) d", "(", ")", 1, 11},
    {" a ) b", "(", ")", 0, -1},   // depth goes negative first
    {" ( a ( b )", "(", ")", 0, -1},  // the text ends first
    {" x } }", "{", "}", 1, 3},
    {" << a > >", "<", ">", 0, -1},  // "<<" is no opener
    {" ( /* ) */ )", "(", ")", 0, 11},
};

TEST(Tokens, FindClosing) {
  for (const ClosingCase& c : kClosingCases) {
    const char* r = findClosing(c.text, c.opener, c.closer, c.depth);
    EXPECT_EQ(r ? r - c.text : -1, c.expected) << "text: [" << c.text << "]";
  }
}

TEST(Tokens, ShiftText) {
  char buf[32] = "abcdef";
  shiftText(buf + 2, 3);
  EXPECT_STREQ(buf + 5, "cdef");
  memcpy(buf + 2, "XYZ", 3);
  EXPECT_STREQ(buf, "abXYZcdef");
  shiftText(buf + 5, -3);  // deletes "XYZ"
  EXPECT_STREQ(buf, "abcdef");
  shiftText(buf + 6, -6);  // deletes everything before the NUL
  EXPECT_STREQ(buf, "");
  char one[4] = "ab";
  shiftText(one + 2, 1);  // only the NUL moves
  EXPECT_EQ(one[3], 0);
}

}  // namespace
