// The program's input and arguments through the built executable: numbers read from a file, a
// pipe and an empty input, the program's words after the file, and every way a word can be no
// number of the kind asked or an argument be missing: a run error with the output kept, the
// message at the call, exit status 1, in both tiers.
#include <gtest/gtest.h>

#include <string>

#include "run_util.h"

namespace {

int sourceCounter = 0;

std::string sourceFile(const std::string& text) {
  return writeTempFile("inputs" + std::to_string(sourceCounter++) + ".src", text);
}

TEST(Inputs, NumbersAndTheEndOfTheInput) {
  // Reads two ints and a double, then shows eof and what a read at the end gives.
  const std::string program =
      "a = readi ( ) ; b = readi ( ) ; d = readd ( ) ; printi ( a + b ) ; printc ( 32 ) ; printf ( d ) ;"
      " printc ( 32 ) ; printi ( eof ( ) ) ; e = readi ( ) ; printi ( e ) ; printi ( eof ( ) ) ;";
  std::string src = sourceFile(program);
  struct Case {
    const char* name;
    std::string feed;   // the shell words that give the input
    const char* out;
  } cases[] = {
      {"blanks of every kind", "printf \" 40\\t\\r\\n+2\\v\\f\\n-1.5e2 \"", "42 -150.000000 001"},
      {"no line end at the end", "printf \"1 1 .5\"", "2 0.500000 001"},
      {"ints read as doubles", "printf \"0 0 7\"", "0 7.000000 001"},
      {"the end before the numbers", "printf 5", "5 0.000000 101"},
      {"an empty input", "true", "0 0.000000 101"},
  };
  for (const char* tier : {"", "-O "}) {
    for (const Case& c : cases) {
      RunResult r = runCommand(c.feed + " | " + LINEJIT_EXE + " -q " + tier + src);
      EXPECT_EQ(r.status, 0) << c.name << tier << ": " << r.out << r.err;
      EXPECT_EQ(r.out, c.out) << c.name << tier;
      EXPECT_EQ(r.err, "") << c.name << tier;
    }
  }
}

// A run stopped by a built-in: the output before it, the run error line, the message at the
// call that stopped (its line and column), exit status 1.
struct Stop {
  const char* name;
  const char* source;
  const char* args;      // the program's arguments
  std::string input;     // its standard input
  const char* out;       // the output before the run error line
  const char* words;     // the words after "run error: " and after "the run stopped here: "
  const char* place;     // ":LINE:COL:" of the call
};

TEST(Inputs, BadWordsAndArgumentsStopTheRunAtTheCall) {
  const char* sum = "printc ( 65 ) ;\nx = readi ( ) + readi ( ) ;\nprinti ( x ) ;";
  const char* real = "printc ( 65 ) ;\nd = readd ( ) ;\nprintf ( d ) ;";
  const char* args = "printi ( argc ( ) ) ;\nprinti ( argi ( 1 ) ) ;\nprintf ( argd ( 2 ) ) ;";
  const Stop cases[] = {
      {"a letter in an int", sum, "", "3 4x", "A", "input: `4x` is not an int", ":2:17:"},
      {"a double for readi", sum, "", "2.5", "A", "input: `2.5` is not an int", ":2:5:"},
      {"an int over the range", sum, "", "2147483648 1", "A",
       "input: `2147483648` is out of the int range (-2147483648 to 2147483647)", ":2:5:"},
      {"a word for readd", real, "", "nan", "A", "input: `nan` is not a number", ":2:5:"},
      {"two points", real, "", "1.2.3", "A", "input: `1.2.3` is not a number", ":2:5:"},
      {"an exponent without digits", real, "", "\n\n 1e\n", "A", "input: `1e` is not a number", ":2:5:"},
      {"a long word is cut", real, "", std::string(600, 'x'), "A",
       "input: `xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...` is not a number", ":2:5:"},
      {"no arguments", args, "", "", "0", "argument 1: the program was given no arguments", ":2:10:"},
      {"one argument too few", args, "5", "", "15", "argument 2: the program was given 1 argument, argument 1", ":3:10:"},
      {"argi of a double", args, "1.5 2", "", "2", "argument 1: `1.5` is not an int", ":2:10:"},
      {"argi over the range", args, "-2147483649 2", "", "2",
       "argument 1: `-2147483649` is out of the int range (-2147483648 to 2147483647)", ":2:10:"},
      {"argd of a word", args, "1 x", "", "21", "argument 2: `x` is not a number", ":3:10:"},
      {"argument 0", "printi ( argi ( 0 ) ) ;", "1 2", "", "", "argument 0: the program was given 2 arguments, numbered 1 to 2",
       ":1:10:"},
  };
  for (const char* tier : {"", "-O "}) {
    for (const Stop& c : cases) {
      std::string src = sourceFile(c.source);
      std::string in = writeTempFile("inputs.in", c.input);
      RunResult r = runLinejit(std::string("-q ") + tier + src + " " + c.args + " < " + in);
      EXPECT_EQ(r.status, 1) << c.name << tier << ": " << r.out << r.err;
      EXPECT_EQ(r.out, std::string(c.out) + "run error: " + c.words + "\n") << c.name << tier;
      EXPECT_NE(r.err.find(src + c.place + " error: the run stopped here: " + c.words + "\n"), std::string::npos)
          << c.name << tier << ":\n" << r.err;
      EXPECT_TRUE(onlyLocatedMessages(r.err, true)) << c.name << tier << ":\n" << r.err;
    }
  }
}

TEST(Inputs, ArgumentsOfEachKind) {
  std::string src = sourceFile(
      "k = 1 ; while ( k <= argc ( ) ) { printi ( argi ( k ) ) ; printc ( 32 ) ; k ++ ; }"
      " printf ( argd ( 1 ) + argd ( argc ( ) ) ) ;");
  struct Case {
    const char* args;
    const char* out;
  } cases[] = {
      {"7", "7 14.000000"},
      {"-5 +3 0", "-5 3 0 -5.000000"},
      {"2147483647 -2147483648", "2147483647 -2147483648 -1.000000"},
      // After "--" every word is the program's, even one spelt like a switch.
      {"-- 1 -2", "1 -2 -1.000000"},
  };
  for (const char* tier : {"", "-O "}) {
    for (const Case& c : cases) {
      RunResult r = runLinejit(std::string("-q ") + tier + src + " " + c.args);
      EXPECT_EQ(r.status, 0) << c.args << ": " << r.out << r.err;
      EXPECT_EQ(r.out, c.out) << c.args;
    }
  }
  // A mode word before the arguments still prints its text.
  RunResult va = runLinejit(src + " va 1 2");
  EXPECT_EQ(va.status, 0);
  EXPECT_EQ(va.out, runLinejit(src + " va").out);
}

}  // namespace
