// Every reason a pass gives for a refusal, tied to its located message: a failing program, a
// part of the message its standard error must hold ("LINE:COL: error: words"), and the check
// that the front end's record ends with a reason whose words open that message.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "diag/map.h"
#include "driver/frontend.h"
#include "driver/run_util.h"
#include "text/text.h"

namespace {

struct ReasonCase {
  std::string program;
  const char* message;
  bool recorded = true;  // the message gives the reason the front end recorded
};

std::string joined(const char* piece, int n, const char* between) {
  std::string s;
  for (int i = 0; i < n; i++) s += (i ? between : "") + std::string(piece);
  return s;
}

std::string numbered(const char* format, int n, const char* between) {
  std::string s;
  char buf[32];
  for (int i = 0; i < n; i++) {
    snprintf(buf, sizeof buf, format, i % 50);
    s += (i ? between : "") + std::string(buf);
  }
  return s;
}

// One row a reason, in the enum's order.
const std::vector<ReasonCase>& cases() {
  static const std::vector<ReasonCase> kCases = {
      // ---- statement pass and expression compiler ----
      {"if ( " + numbered("a%d", 900, " + ") + " ) goto L\nL ::", "1:1: error: the condition of this `if` is too long: the compiler takes 4092 bytes of it"},
      {"x = " + joined("(", 1001, " ") + " 1 " + joined(")", 1001, " "), "1:1: error: this expression is nested too deeply: the compiler takes about 1000 levels of parentheses or 2000 prefix operators"},
      {"x = ( 1 + 2", "1:5: error: this `(` is never closed"},
      {"x = ( * 2 )", "1:7: error: the operator `*` has no operand before it"},
      {"x = ( 1 + ) y = 2", "1:9: error: the operator `+` has no operand after it"},
      {"x = ( 1 + goto + )", "1:11: error: `goto` stands where an operand is expected: the expression before it is not finished"},
      {"x = $0 + 1", "1:5: error: `$0` is not a name a program may use"},
      {"printi x", "1:1: error: the built-in `printi` must be followed by its arguments in parentheses"},
      {"printi ( 1 , 2 )", "1:1: error: `printi` takes 1 argument, but 2 are given"},
      {"x = ( a b )", "1:9: error: an operator is missing between `a` and `b`"},
      {"x = ( ) + 1", "1:5: error: an operand is missing between `(` and `)`"},
      {"x = " + joined("a", 4097, " + "), "1:1: error: this statement needs more intermediate results than the compiler can name (4095)"},
      {"x = " + joined("a ++", 101, " + "), "1:1: error: this statement has more `++`/`--` updates than the compiler can hold (100)"},
      {numbered("v%d", 101, " = ") + " = 1", "1:1: error: this expression is too large for the compiler's tables: at most 100 operands may wait"},
      {"prints ( 1 )", "1:1: error: this statement cannot be compiled: an operand is missing"},
      // A macro's body is measured with the expression compiler.
      {"M :== ( 1 +\nx = M", "1:7: error: this `(` is never closed"},
      // A body that runs on into the next definition leaves "printf :== ..." to the statement
      // pass, where it is a statement like any other.
      {"MAC0 :== +\nMAC1 :== printf\nMAC3 :== ++\nTWICE :== ( MAC0 + MAC0 )",
       "2:10: error: the built-in `printf` must be followed by its arguments in parentheses"},
      // The condition of a loop is refused as the jump the loop became.
      {"do { b = 1 } while ( a * )", "1:24: error: the operator `*` has no operand after it"},
      {"b = 1\nwhile ( a < 3 ) { x = ( a +\na = a + 1 }", "2:23: error: this `(` is never closed"},
      // The position map places a refused statement at the first one with its first six tokens,
      // and the words are those of the statement found there: here it runs on into the refused
      // one, which needs no ";" before it; with the ";" the words are about the first one alone
      // (the message names the wrong line, as it did before the reasons were recorded).
      {"x = a + b + c + d\nx = a + b + c + ( d", "2:17: error: this `(` is never closed"},
      {"x = a + b + c ;\nx = a + b + c + ( d", "1:1: error: this statement cannot be compiled: an operand is missing", false},
  };
  return kCases;
}

// The front end over the program in this process, a fatal message turned into a jump back.
jmp_buf fatalJump;
void jumpBack() { longjmp(fatalJump, 1); }

struct Front {
  std::vector<char> scratch = std::vector<char>(kScratchSize);
  std::vector<char> tempNames = std::vector<char>(kTempNamesSize);
  std::vector<char> out = std::vector<char>(kOpTextSize + 1);
  std::vector<char> workA = std::vector<char>(kWorkTextSize), workB = std::vector<char>(kWorkTextSize);
  FrontEndState st{};
  Front() {
    st.scratch = scratch.data();
    st.scratchEnd = scratch.data() + scratch.size();
    st.tempNames = tempNames.data();
    st.workA = workA.data();
    st.workB = workB.data();
    st.workSize = kWorkTextSize;
  }
  // True when the front end refused the program, by a code or a fatal message.
  bool refuses(const std::string& source) {
    testing::internal::CaptureStdout();
    setFatalHook(jumpBack);
    bool refused = setjmp(fatalJump) != 0 || frontEnd(source.c_str(), out.data(), out.data() + kOpTextSize, &st) < 0;
    setFatalHook(nullptr);
    testing::internal::GetCapturedStdout();
    return refused;
  }
};

// The words of a reason up to their first conversion: what its message starts with.
std::string wordsOpening(Reason r) {
  std::string words = reasonWords(r);
  return words.substr(0, words.find('%'));
}

TEST(Reasons, EveryRefusalHasAReasonAndItsMessage) {
  for (const ReasonCase& c : cases()) {
    SCOPED_TRACE(c.program.substr(0, 60));
    Front f;
    ASSERT_TRUE(f.refuses(c.program));
    EXPECT_NE(f.st.reason, Reason::kNone);
    std::string path = writeTempFile("prog.src", c.program);
    RunResult r = runCommand(std::string(LINEJIT_EXE) + " -q " + path + " va");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("prog.src:" + std::string(c.message)), std::string::npos) << r.err.substr(0, 300);
    std::string message = c.message;
    if (c.recorded) {
      EXPECT_NE(message.find("error: " + wordsOpening(f.st.reason)), std::string::npos) << reasonWords(f.st.reason);
    }
  }
}

}  // namespace
