// Declarations end to end: what a declared program prints and warns, the old reading of
// "int x" kept where a program compiled without declarations (its op text, which must not
// change), and the located message of every way to write one wrong.
#include <gtest/gtest.h>

#include <string>

#include "run_util.h"

namespace {

// Passes -q so that standard output holds the program's output alone, without the time and size
// lines, and leaves out -w. A mode goes after the file name, where the command line expects it:
// "va" prints the op text instead of running the program.
RunResult runSource(const std::string& source, const std::string& mode = "") {
  std::string path = writeTempFile("decl.src", source);
  return runLinejit("-q " + path + (mode.empty() ? "" : " " + mode));
}

// One program that must compile and run with status 0. The output is compared whole, the warning
// only as a substring, so a row need not spell out the position in front of it.
struct Reading {
  const char* what;
  const char* source;
  const char* out;      // the whole standard output
  const char* warning;  // a part of the one warning on standard error, or "" for none
};

// Starts after the variable's name, so one text serves rows that declare different names.
constexpr const char* kTruncated = "is declared int: the double assigned to it is truncated toward zero";
// Quotes the declaration with its name, so it fits only rows that declare x; the rows about s
// spell out their own text.
constexpr const char* kNoDeclaration = "is assigned elsewhere, so `int x = ...` is no declaration here";

// Prints follow each other without a separator: "50.000000" is 5 and then 0.000000. The values are
// picked to tell readings apart: 3 * 1.9 is 5.7 and gives 5, where cutting 1.9 to 1 first would
// give 3, and - 2.9 gives -2, where rounding down would give -3. In the last row s reaches 0 + 1 +
// 2 + 3 = 6 on the first pass and goes on from there to 12, hence "612".
const Reading kReadings[] = {
    {"a first value, and 0 without one", "int n = 5 ; double s ; printi ( n ) ; printf ( s )", "50.000000", ""},
    {"a list, left to right", "int a = 1 , b = a + 2 , c ; printi ( a * 100 + b * 10 + c )", "130", ""},
    {"an int into a declared double converts", "double d = 3 ; d = d / 2 ; printf ( d )", "1.500000", ""},
    {"a declaration in a loop starts again each pass",
     "for ( int i = 0 ; i < 3 ; i ++ ) { int acc = 0 ; acc += i ; acc += i ; printi ( acc ) }", "024", ""},
    {"two for loops declare the same counter", "for ( int i = 0 ; i < 2 ; i ++ ) printi ( i ) for ( int i = 5 ; i < 7 ; i ++ ) printi ( i )",
     "0156", ""},
    {"a double into a declared int truncates toward zero", "int n = 7 ; n = - 2.9 ; printi ( n )", "-2", kTruncated},
    {"a compound assignment computes in double", "int n = 3 ; n *= 1.9 ; printi ( n )", "5", kTruncated},
    {"a double result written straight into the int", "double d = 2.5 ; int n ; n = d * 3.0 ; printi ( n )", "7", kTruncated},
    {"a math built-in's double", "int n ; n = sqrt ( 50.0 ) ; printi ( n )", "7", kTruncated},
    {"the initial value truncates too", "int n = 2.75 ; printi ( n )", "2", kTruncated},
    {"int ( ) says the truncation is meant", "double d = 9.5 ; int n = int ( 2.75 ) ; printi ( n ) ; n = int ( d ) ; printi ( n )", "29", ""},
    // the readings from before declarations
    {"int as a variable", "int = 4 ; y = int + 1 ; printi ( y )", "5", ""},
    {"int x of an x assigned elsewhere changes nothing", "x = 1 ; int x ; printi ( x )", "1", ""},
    {"int x = e of an x assigned elsewhere assigns a copy", "x = 1 ; int x = 5 ; printi ( x )", "1", kNoDeclaration},
    {"a name assigned only elsewhere than in declarations, in a program that types so",
     "int s = 0 ; for ( i = 0 ; i < 4 ; i ++ ) s += i ; printi ( s )", "6", "is assigned elsewhere, so `int s = ...`"},
    // the trap the warning is for: nothing sets s again on the second pass
    {"a name assigned elsewhere, in a program that types so: nothing sets it again",
     "for ( j = 0 ; j < 2 ; j ++ ) { int s = 0 ; for ( i = 0 ; i < 4 ; i ++ ) s += i ; printi ( s ) }", "612",
     "is assigned elsewhere, so `int s = ...`"},
};

TEST(Declarations, ProgramsPrintAndWarnAsDeclared) {
  for (const Reading& c : kReadings) {
    RunResult r = runSource(c.source);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    // An empty warning is a strict demand: standard error must then hold nothing at all.
    if (*c.warning) {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.what << "\n" << r.err;
      // The first and the last occurrence coincide when the word appears once. They would also
      // agree if it were absent, as both searches then give npos, so the check above is what
      // demands the warning itself.
      EXPECT_EQ(r.err.find("warning"), r.err.rfind("warning")) << c.what << ": one warning\n" << r.err;
    } else {
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
}

// The op text of the old readings: the whole va text the compiler wrote before declarations.
TEST(Declarations, OldReadingsKeepTheirOpText) {
  // In the first two rows x is g032 and y is g034. The old reading of `int x = 5` copies x into
  // g000:000000 and then puts 5 there, so g032 keeps 1 and y receives 1. In the last row the 0
  // likewise never reaches s in g034, which the loop adds to directly.
  struct Case {
    const char* source;
    const char* ops;
  } const kCases[] = {
      {"x = 1 ; int x ; y = x", "\nn0sysEnt\ns2cp_s20 g032 c##s20#00000001$\ns2cp_s20 g000:000000 g032\ns2cp_s20 g034 g032\nn0sysRet\n\n"},
      {"x = 1 ; int x = 5 ; y = x",
       "\nn0sysEnt\ns2cp_s20 g032 c##s20#00000001$\ns2cp_s20 g000:000000 g032\ns2cp_s20 g000:000000 c##s20#00000005$\n"
       "s2cp_s20 g034 g032\nn0sysRet\n\n"},
      {"x = 2.5 ; double y ; y = 1 ; int x",
       "\nn0sysEnt\ns2cp_f40 g032 c##f40#4004000000000000$\ns2cnv_f40_s20 g000:000000 g034\ns2cp_s20 g034 c##s20#00000001$\n"
       "s2cnv_s20_f40 g000:000001 g032\nn0sysRet\n\n"},
      {"int $i00 ; $i00 = 3", "\nn0sysEnt\ns2cp_s20 g000:000000 i000\ns2cp_s20 i000 c##s20#00000003$\nn0sysRet\n\n"},
      {"int s = 0 ; for ( i = 0 ; i < 2 ; i ++ ) s += i",
       "\nn0sysEnt\ns2cp_s20 g000:000000 g034\ns2cp_s20 g000:000000 c##s20#00000000$\ns2cp_s20 g033 c##s20#00000000$\n"
       "/4cjmp_s20 g033 c##s20#00000002$ 3 L000000000\nn1label L000000001\ns3add_s20 g034 g034 g033\n"
       "s3add_s20 g033 g033 c##s20#00000001$\ns4cjmp_s20 g033 c##s20#00000002$ 2 L000000001\nn1label L000000002\n"
       "n1label L000000000\nn0sysRet\n\n"},
  };
  for (const Case& c : kCases) {
    RunResult r = runSource(c.source, "va");
    EXPECT_EQ(r.status, 0) << c.source << "\n" << r.err;
    EXPECT_EQ(r.out, c.ops) << c.source;
  }
}

// A program that must be refused with status 1. The expected error starts at the colon before the
// line number, because the path in front of it is that of a temporary file.
struct Wrong {
  const char* source;
  const char* error;  // the located error, from the position on
  const char* note;   // a part of the note, or "" for none
};

const Wrong kWrong[] = {
    {"int x , 5 ;\n", ":1:9: error: a declaration needs a name here, but `5` is none", ""},
    {"double a , ;\n", ":1:12: error: a declaration needs a name here, but `;` is none", ""},
    {"int printi ;\n", ":1:5: error: `printi` cannot be declared: it is a word of the language or a built-in", ""},
    {"int n = 1 , goto = 2 ;\n", ":1:13: error: `goto` cannot be declared", ""},
    {"double x = ;\n", ":1:10: error: this `=` has no value after it", ""},
    {"int n = 1 , m ;\ndouble m = 2.5 ;\n", ":2:8: error: `m` is declared double here, but it was declared int before",
     ":1:13: note: the earlier declaration of `m` is here"},
};

TEST(Declarations, WrongDeclarationsAreLocated) {
  for (const Wrong& c : kWrong) {
    RunResult r = runSource(c.source);
    EXPECT_EQ(r.status, 1) << c.source;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.source << "\n" << r.err;
    if (*c.note) {
      EXPECT_NE(r.err.find(c.note), std::string::npos) << c.source << "\n" << r.err;
    }
  }
}

}  // namespace
