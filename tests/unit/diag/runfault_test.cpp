// Run faults against the statement whose code faulted, in both tiers: the reproducers of a
// fault blamed on an earlier division, and generated programs of many int divisions and
// remainders (equal operand texts into other destinations, equal statements before and after
// the one at fault, divisions folded at compile time, in macros and in loops), whose generator
// runs each program itself and so knows the line that faults.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/run_util.h"

namespace {

const char kStopped[] = "error: the run stopped here: ";

// The line number of the first located error of err for the file at path, or 0 when the
// first error is not "the run stopped here".
int faultLineOf(const std::string& err, const std::string& path) {
  size_t at = err.find(": error: ");
  if (at == std::string::npos || err.compare(0, path.size() + 1, path + ":") != 0) return 0;
  size_t lineEnd = err.find(':', path.size() + 1);
  if (err.compare(err.find(": ", lineEnd + 1) + 2, sizeof kStopped - 1, kStopped) != 0) return 0;
  return std::stoi(err.substr(path.size() + 1, lineEnd - path.size() - 1));
}

// Runs the program in both tiers: each must stop with the located error at line.
void expectFaultAt(const std::string& source, int line) {
  std::string path = writeTempFile("prog.src", source);
  for (const char* tier : {"", "-O "}) {
    SCOPED_TRACE(std::string("tier ") + tier + "\n" + source);
    RunResult r = runLinejit(std::string("-q -w ") + tier + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(faultLineOf(r.err, path), line) << r.err;
  }
}

TEST(RunFault, TheDivisionThatFaultedNotAnEarlierOne) {
  struct FaultCase {
    const char* what;
    const char* source;
    int line;
  };
  const FaultCase kCases[] = {
      {"after a division folded at compile time", "b = 0\nc = 9 / 3\nd = 9 / b\n", 3},
      {"after a division of the same left operand", "a = 5 b = 0\nc = a / 3\nd = a / b\n", 3},
      {"after the same operands into another destination", "a = 5 b = 1\nc = a / b\nb = 0\nd = a / b\n", 4},
      {"after the same remainder into another destination", "a = 5 b = 1\nc = a % b\nb = 0\nd = a % b\n", 4},
      {"after a compound division of another name", "a = 5 b = 1 c = 4\nc /= b\nb = 0\na /= b\n", 4},
      {"before an equal statement that never runs", "a = 5 b = 0\nc = a / 2\nc = a / b\nc = a / b\n", 3},
      {"after a division by a longer name of the same start", "a = 5 b = 0 bb = 1\nc = a / bb + 1\nc = a / b + 1\n", 3},
      {"after a division of the same operands inside a larger one", "a = 5 b = 1\nc = a / b\nb = 0\nd = a / b + 1\n", 4},
      {"after a division of the same operands as a whole value", "a = 5 b = 1\nc = a / b + 1\nb = 0\nd = a / b\n", 4},
      {"in the test at the end of a loop made from a while",
       "a = 5 b = 1\nwhile ( a / b > 0 ) {\n  b = 0\n}\nc = a / b + 1\nd = a / b + 1\n", 2},
      {"in the test of a do loop inside an if block of the same condition",
       "a = 5 b = 1\nif ( a / b > 0 ) {\n  do { b -- } while ( a / b > 0 )\n}\nc = a / b + 1\n", 3},
      {"after a loop made from a while whose condition divides alike",
       "a = 5 b = 1\nwhile ( a / b > 9 ) { b ++ }\nb = 1\nc = a / b + 1\nb = 0\nd = a / b + 1\n", 6},
  };
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.what);
    expectFaultAt(c.source, c.line);
  }
}

// A program of int divisions and remainders over a few variables, run by the generator as it
// writes it: the first statement that divides by zero is the one at fault.
class DivisionProgram {
 public:
  explicit DivisionProgram(unsigned seed) : rng(seed) {}

  // The source and the line that faults.
  std::pair<std::string, int> make() {
    for (int k = 0; k < 5; k++) value[k] = pick(0, 3) == 0 ? 0 : pick(-9, 9);
    std::string head;
    for (int k = 0; k < 5; k++) head += name(k) + " = " + std::to_string(value[k]) + " ";
    head += "s = 0\n";
    for (int m = 0; m < 2; m++) {
      macroLeft[m] = pick(0, 4), macroRight[m] = pick(0, 4);
      head += "M" + std::to_string(m) + " :== " + name(macroLeft[m]) + " / " + name(macroRight[m]) + "\n";
    }
    lines = 3;  // the values and the two macros
    source = head;
    int faultLine = 0;
    for (int n = 0; n < 40 && faultLine == 0; n++) faultLine = statement();
    if (faultLine == 0) {
      source += "z = 0\nd = a / z\n";
      faultLine = lines + 2;
    }
    for (int n = pick(0, 3); n > 0; n--) statement(false);
    return {source, faultLine};
  }

 private:
  std::mt19937 rng;
  int value[5];
  int macroLeft[2], macroRight[2];
  std::string source;
  int lines;

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  static std::string name(int k) { return std::string(1, "abcdz"[k]); }

  // An operand: a variable, or a literal from 1 to 9 (which folds with another literal).
  std::string operand(int* v) {
    if (pick(0, 3) == 0) {
      *v = pick(1, 9);
      return std::to_string(*v);
    }
    int k = pick(0, 4);
    *v = value[k];
    return name(k);
  }

  // One statement's text, and whether running it divides by zero (its effect on the values
  // made only when run is true and it does not).
  struct Statement {
    std::string text;
    bool faults;
    int faultOffset;  // lines from its first line to the one that faults
  };

  // "d = l / r", "d = l % r" or "d = ( l / r ) + 1".
  Statement binary(int dest, int kind, bool run) {
    int left, right;
    const char* op = kind <= 2 ? " / " : " % ";
    std::string l = operand(&left), r = operand(&right);
    std::string text = name(dest) + " =" + (kind == 4 ? " ( " + l + op + r + " ) + 1" : " " + l + op + r);
    if (run && right != 0) value[dest] = (kind <= 2 ? left / right : left % right) + (kind == 4 ? 1 : 0);
    return {text, right == 0, 0};
  }

  // "d /= r" or "d %= r".
  Statement compound(int dest, bool run) {
    int right;
    bool divide = pick(0, 1);
    std::string text = name(dest) + (divide ? " /= " : " %= ") + operand(&right);
    if (run && right != 0) value[dest] = divide ? value[dest] / right : value[dest] % right;
    return {text, right == 0, 0};
  }

  // "d = M0": a macro's division.
  Statement macro(int dest, bool run) {
    int m = pick(0, 1);
    bool faults = value[macroRight[m]] == 0;
    if (run && !faults) value[dest] = value[macroLeft[m]] / value[macroRight[m]];
    return {name(dest) + " = M" + std::to_string(m), faults, 0};
  }

  // i counts down from start past stop, dividing by i in the body (on one line or three), or
  // in the condition: the loop faults when i reaches 0 on the way.
  Statement loop(bool split, bool inCondition) {
    int start = pick(-2, 4), stop = pick(-3, 2);
    std::string head = "i = " + std::to_string(start) + " while ( ";
    if (inCondition) {
      // 60 / i > stop: the test runs for i = start, start - 1, ... while it holds.
      std::string text = head + "60 / i > " + std::to_string(stop) + " ) { s = s + 1 ; i -- ; if ( i < -3 ) { break } }";
      bool faults = false;
      for (int i = start; i >= -3 && !faults; i--) {
        if (i == 0) faults = true;
        else if (60 / i <= stop) break;
      }
      return {text, faults, 0};
    }
    std::string text = head + std::to_string(stop) + " < i ) {" + (split ? "\n  " : " ") + "s = s + 60 / i" +
                       (split ? "\n  i --\n}" : " ; i -- }");
    return {text, start > stop && start >= 0 && stop < 0, split ? 1 : 0};
  }

  // Appends one statement (its lines); returns the line of a division by zero it ran into,
  // or 0. A statement after the fault is only written (run false).
  int statement(bool run = true) {
    int kind = pick(0, 10);
    int dest = pick(0, 4);
    Statement st;
    if (kind <= 4) st = binary(dest, kind, run);
    else if (kind == 5) st = compound(dest, run);
    else if (kind == 6) st = macro(dest, run);
    else if (kind == 7) {
      st = {name(dest) + " = " + std::to_string(value[dest] == 0 ? 1 : 0), false, 0};
      if (run) value[dest] = value[dest] == 0 ? 1 : 0;
    } else {
      st = loop(kind == 9, kind == 10);
    }
    int first = lines + 1;
    source += st.text + "\n";
    for (char ch : st.text) lines += ch == '\n';
    lines++;
    return run && st.faults ? first + st.faultOffset : 0;
  }
};

TEST(RunFault, GeneratedDivisionsAreLocatedAtTheirStatement) {
  for (unsigned seed = 1; seed <= 120; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto [source, line] = DivisionProgram(seed).make();
    expectFaultAt(source, line);
  }
}

}  // namespace
