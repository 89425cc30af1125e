// Token normalisation and macro expansion: macroPass. Bodies are measured by the expression
// compiler, so these cases hold with the real compiler in the chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "front/front.h"
#include "text/text.h"
#include "check.h"

namespace {

// The state as the driver hands it over: scratch and tempNames set.
struct Fixture {
  std::vector<char> scratch = std::vector<char>(65536);
  std::vector<char> tempNames = std::vector<char>(65536);
  FrontEndState st{};
  Fixture() {
    st.scratch = scratch.data();
    st.scratchEnd = scratch.data() + scratch.size();
    st.tempNames = tempNames.data();
  }
  int run(const char* in, std::vector<char>* out) {
    return macroPass(in, out->data(), out->data() + out->size(), &st);
  }
};

struct Case {
  const char* in;
  const char* expected;
};

const Case kCases[] = {
    // normalisation: one blank before every token, comments and line breaks gone
    {"", ""},
    {"// only a comment\n/* and another */\n", ""},
    {"x/*c*/=1//d", " x = 1"},
    {"f(a,b);\n  y  =\t2 ;", " f ( a , b ) ; y = 2 ;"},
    {"do{x++;}while(x<5)", " do { x ++ ; } while ( x < 5 )"},
    // expansion
    {"N :== 10  x = N ;", " x =  10 ;"},
    {"N :== 3 x = N N ;", " x =  3  3 ;"},
    {"SQ :== a * a  y = SQ + 1 ;", " y = ( a * a ) + 1 ;"},
    {"N :== 1  N :== 2  x = N", " x =  1 "},
    {"A :== 1  B :== A + 1  x = B", " x = (  1  + 1 )"},
    {"x = M M :== 5 y = M", " x = M y =  5 "},
    {"M :== x ; y = M", " ; y =  x "},
    // a body may name a macro defined after it
    {"A :== B + 1  B :== 2  x = A", " x = (  2  + 1 )"},
    // whole tokens only
    {"N :== 1  x = NN + N", " x = NN +  1 "},
    {"N :== 5 asm \" N \"", " asm \"  5 \""},
    // blanks and a comment between a body and the next token stay out of the body
    {"N :== 10 // ten\nx = N ;", " x =  10 ;"},
    {"N :== a + b /* sum */ ;\nx = N ;", " ; x = ( a + b ) ;"},
    // a definition at the end of the text
    {"x = 1 N :== 2", " x = 1"},
    // a quoted text after "prints (" is one literal of its bytes, escapes resolved, no macro
    // expanded and no comment or operator run taken out of it
    {"N :== 1 prints ( \"N+1 // \\\"x\\\"\\n\\t\\\\\" )", " prints ( ##str#4E2B31202F2F202278220A095C$ )"},
    {"prints(\"\")", " prints ( ##str#$ )"},
    // elsewhere the double quote stays a name character
    {"asm \"a+b\" print ( \"x y\" )", " asm \"a + b\" print ( \"x y\" )"},
};

TEST(Macros, Expansion) {
  for (const Case& c : kCases) {
    Fixture f;
    std::vector<char> out(4096);
    int r = f.run(c.in, &out);
    EXPECT_EQ(visible(out.data()), visible(c.expected)) << "in: [" << c.in << "]";
    EXPECT_EQ(r, static_cast<int>(strlen(c.expected))) << "in: [" << c.in << "]";
  }
}

struct ErrorCase {
  const char* in;
  int result;
  const char* errText;  // the source from errPos on: a quoted text's own quote or escape
};

const ErrorCase kErrors[] = {
    // a macro met inside its own expansion would expand without end
    {"A :== A + 1  x = A ;", kErrForm, " A ;"},
    {"A :== B  B :== A  x = A ;", kErrForm, " A ;"},
    {"A :== ( B )  B :== C * 2  C :== A  y = 1 ; x = B", kErrForm, " B"},
    // a quoted text without its closing quote, or with an escape C has not got
    {"x = 1 prints ( \"ab", kErrForm, "\"ab"},
    {"prints ( \"a\\qb\" )", kErrForm, "\\qb\" )"},
    {"prints ( \"a\\n\\0\" )", kErrForm, "\\0\" )"},
    {"prints ( \"a\\", kErrForm, "\\"},
};

TEST(Macros, Failures) {
  for (const ErrorCase& c : kErrors) {
    Fixture f;
    std::vector<char> out(65536);
    EXPECT_EQ(f.run(c.in, &out), c.result) << "in: [" << c.in << "]";
    EXPECT_STREQ(f.st.errPos, c.errText) << "in: [" << c.in << "]";
  }
}

// 256 macros are allowed; the 257th definition fails with errPos just before its name.
TEST(Macros, TableCapacity) {
  std::string src;
  for (int i = 0; i < 256; i++) src += "m" + std::to_string(i) + " :== " + std::to_string(i) + " ";
  std::string full = src + "x = m255";
  Fixture f;
  std::vector<char> out(65536);
  EXPECT_EQ(f.run(full.c_str(), &out), static_cast<int>(strlen(" x =  255 ")));
  EXPECT_STREQ(out.data(), " x =  255 ");
  std::string over = src + "extra :== 1 x = extra";
  EXPECT_EQ(f.run(over.c_str(), &out), kErrForm);
  EXPECT_STREQ(nextToken(f.st.errPos, nullptr), "extra :== 1 x = extra");
}

// The output never grows past its end: kErrMargin, nothing written beyond it.
TEST(Macros, OutputBound) {
  struct Bound {
    const char* in;
    size_t fits;  // smallest output that holds the result
  };
  const Bound kBounds[] = {
      {"x = 1 ;", 9},
      {"N :== 1 + 2  x = N", 15},
      {"N :== 1 + 2", 3},  // the body is measured in the free part behind the NUL
      {"A :== x + x  B :== A * A  C :== B - B  y = C", 63},
  };
  for (const Bound& b : kBounds) {
    for (size_t size : {b.fits, b.fits - 1, size_t{0}}) {
      Fixture f;
      std::vector<char> out(size + 8, 'G');
      int r = macroPass(b.in, out.data(), out.data() + size, &f.st);
      if (size == b.fits) {
        EXPECT_GE(r, 0) << b.in;
      } else {
        EXPECT_EQ(r, kErrMargin) << b.in << " " << size;
      }
      for (size_t i = size; i < out.size(); i++) EXPECT_EQ(out[i], 'G') << b.in << " " << size;
    }
  }
}

// Doubling macros outgrow any buffer; that is an output overflow, not a malformed structure.
TEST(Macros, ExponentialGrowthIsAnOverflow) {
  std::string src = "m0 :== x ";
  for (int i = 1; i < 20; i++) {
    src += "m" + std::to_string(i) + " :== m" + std::to_string(i - 1) + " + m" + std::to_string(i - 1) + " ";
  }
  src += "y = m19";
  Fixture f;
  std::vector<char> out(65536);
  EXPECT_EQ(f.run(src.c_str(), &out), kErrMargin);
}

}  // namespace
