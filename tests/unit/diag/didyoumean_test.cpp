// "Did you mean": the nearest name a misspelt word gets, only when one name is clearly the
// nearest, and the messages that carry it (a misspelt built-in's warning, a never-assigned
// name's error), through the built binary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/map.h"
#include "driver/run_util.h"
#include "runtime/runtime.h"

namespace {

std::vector<std::string> builtinNames() {
  std::vector<std::string> names;
  for (const BuiltinEntry* e = kBuiltinTable; e->name; e++) names.push_back(e->name);
  return names;
}

// The pick among the candidates, "" for none.
std::string nearest(const std::string& word, const std::vector<std::string>& candidates) {
  DiagNearName near = diagNearStart(word.data(), static_cast<int>(word.size()));
  for (const std::string& c : candidates) diagNearOffer(&near, c.data(), static_cast<int>(c.size()));
  const char* pick = diagNearPick(near);
  return pick ? std::string(pick, near.bestLen) : "";
}

TEST(DidYouMean, EditDistance) {
  struct Row {
    const char* a;
    const char* b;
    int limit;
    int distance;
  };
  const Row kRows[] = {
      {"count", "count", 2, 0},    {"cuont", "count", 2, 1},  // an exchange of neighbours is one edit
      {"pritni", "printi", 2, 1},  {"sqr", "sqrt", 2, 1},     {"prnti", "printi", 2, 1},
      {"abc", "xbz", 2, 2},        {"kitten", "sitting", 5, 3}, {"", "abc", 5, 3},
      {"abcdef", "uvwxyz", 2, 3},  // past the limit: limit + 1
      {"ab", "abcdef", 2, 3},      // lengths too far apart
      {"ab", "ba", 2, 1},          {"abcd", "badc", 3, 2},
  };
  for (const Row& r : kRows) {
    EXPECT_EQ(diagEditDistance(r.a, static_cast<int>(strlen(r.a)), r.b, static_cast<int>(strlen(r.b)), r.limit), r.distance)
        << r.a << " / " << r.b;
    EXPECT_EQ(diagEditDistance(r.b, static_cast<int>(strlen(r.b)), r.a, static_cast<int>(strlen(r.a)), r.limit), r.distance)
        << r.b << " / " << r.a;
  }
}

TEST(DidYouMean, OneClearlyNearest) {
  const std::vector<std::string> kBuiltins = builtinNames();
  struct Row {
    const char* word;
    std::vector<std::string> candidates;
    const char* pick;  // "" for no suggestion
  };
  const std::vector<Row> kRows = {
      {"pritni", kBuiltins, "printi"},
      {"sqr", kBuiltins, "sqrt"},
      {"flor", kBuiltins, "floor"},
      {"leapFlushAl", kBuiltins, "leapFlushAll"},
      {"printd", kBuiltins, ""},  // printi, printf, printc and prints are all one edit away
      {"xyzzy", kBuiltins, ""},
      {"mod", kBuiltins, ""},  // two edits from log: too many for three letters
      {"cuont", {"x", "count", "amount"}, "count"},
      {"coutn", {"count", "counts"}, "count"},  // the nearer of two
      {"countt", {"count", "counts"}, ""},      // a tie
      {"cuont", {"count", "count"}, "count"},   // the same name twice is no tie
      {"count", {"count"}, ""},                 // the word itself
      {"ab", {"abs", "ax"}, ""},                // a name of two letters gets none
      {"abc", {"ab"}, ""},                      // nor is one suggested
      {"cnt", {"count"}, ""},
      {"abcdefgh", {"abcdxyzh"}, ""},
      {"totl", {"total", "totals"}, "total"},
  };
  for (const Row& r : kRows) EXPECT_EQ(nearest(r.word, r.candidates), r.pick) << r.word;
}

// The located messages: each program's standard error holds the line whole, so a row without
// a suggestion shows that none is added.
TEST(DidYouMean, Messages) {
  struct Row {
    const char* source;
    const char* line;  // after the file's folder
  };
  const Row kRows[] = {
      {"x = 1\npritni ( x )\n",
       "prog.src:2:1: warning: `pritni` is not a built-in function: this is the variable `pritni` followed by a parenthesis (did you "
       "mean `printi`?)"},
      {"y = sqr ( 2.0 )\n",
       "prog.src:1:5: warning: `sqr` is not a built-in function: this is the variable `sqr` followed by a parenthesis (did you mean "
       "`sqrt`?)"},
      {"x = 1\nprintI ( x )\n",
       "prog.src:2:1: warning: `printI` is not a built-in function: this is the variable `printI` followed by a parenthesis (did you "
       "mean `printi`?)"},
      // a misspelt keyword that a parenthesis follows, before a built-in as near
      {"x = 0\nwaile ( x < 3 ) { x ++ }\n",
       "prog.src:2:1: warning: `waile` is not a built-in function: this is the variable `waile` followed by a parenthesis (did you "
       "mean `while`?)"},
      {"x = 0\nswtich ( x ) { }\n",
       "prog.src:2:1: warning: `swtich` is not a built-in function: this is the variable `swtich` followed by a parenthesis (did you "
       "mean `switch`?)"},
      {"x = 1\nfoo ( x )\n", "prog.src:2:1: warning: `foo` is not a built-in function: this is the variable `foo` followed by a parenthesis"},
      {"x = 1\nIF ( x ) { }\n",
       "prog.src:2:1: warning: `IF` is not a built-in function: this is the variable `IF` followed by a parenthesis (did you mean "
       "`if`?)"},
      {"x = 1\nprintd ( x )\n",
       "prog.src:2:1: warning: `printd` is not a built-in function: this is the variable `printd` followed by a parenthesis"},
      {"count = 3\nprinti ( cuont )\n", "prog.src:2:10: error: `cuont` is never assigned a value, so it has no type (did you mean `count`?)"},
      {"speed = 1.5\nprintf ( sped )\n", "prog.src:2:10: error: `sped` is never assigned a value, so it has no type (did you mean `speed`?)"},
      {"N :== total\ntotal = 1\nprinti ( totl + N )\n",
       "prog.src:3:10: error: `totl` is never assigned a value, so it has no type (did you mean `total`?)"},
      {"countA = 1\ncountB = 2\nprinti ( countC )\n", "prog.src:3:10: error: `countC` is never assigned a value, so it has no type"},
      {"alpha = 1\nprinti ( omega )\n", "prog.src:2:10: error: `omega` is never assigned a value, so it has no type"},
      {"y = 1\nz = y + q\n", "prog.src:2:9: error: `q` is never assigned a value, so it has no type"},
      // a name read only is no candidate
      {"x = cout + cuont\n", "prog.src:1:5: error: `cout` is never assigned a value, so it has no type"},
  };
  for (const Row& r : kRows) {
    std::string path = writeTempFile("prog.src", r.source);
    RunResult run = runCommand(std::string(LINEJIT_EXE) + " " + path + " va");
    std::string want = path.substr(0, path.rfind('/') + 1) + r.line + "\n";
    EXPECT_NE(("\n" + run.err).find("\n" + want), std::string::npos) << r.source << "\nwanted: " << r.line << "\ngot:\n" << run.err;
  }
}

}  // namespace
