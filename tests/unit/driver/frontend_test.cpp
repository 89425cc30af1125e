// The front end's driver: the label numbers it starts from and what frontEnd hands back on
// failure.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "driver/frontend.h"
#include "text/text.h"

namespace {

// An output of size bytes and work buffers of kWorkFactor times that, or of workSize bytes.
struct Fixture {
  std::vector<char> scratch = std::vector<char>(65536);
  std::vector<char> tempNames = std::vector<char>(65536);
  std::vector<char> out, workA, workB;
  FrontEndState st{};
  explicit Fixture(size_t size = 65536, size_t workSize = 0)
      : out(size + 1), workA(workSize ? workSize : size * kWorkFactor), workB(workA.size()) {
    st.scratch = scratch.data();
    st.scratchEnd = scratch.data() + scratch.size();
    st.tempNames = tempNames.data();
    st.workA = workA.data();
    st.workB = workB.data();
    st.workSize = static_cast<int32_t>(workA.size());
  }
  int run(const char* source) {
    return frontEnd(source, out.data(), out.data() + out.size() - 1, &st);
  }
  bool errPosInWork() const {
    auto in = [this](const std::vector<char>& v) {
      return st.errPos >= v.data() && st.errPos < v.data() + v.size();
    };
    return in(workA) || in(workB);
  }
};

// Generated labels start above the hand-written ones: one do loop (3 numbers) and its guard.
TEST(FrontEnd, HandWrittenLabelsPushGeneratedNumbersUp) {
  Fixture f;
  f.run("a = 1 ; $L0000000f :: while ( a < 2 ) { a ++ ; }");
  EXPECT_EQ(f.st.nextLabel, 0x14);
}

// A structural pass fails inside a work buffer, which outlives the call: errPos points there,
// at the rest of the work text, for the driver's message.
struct FailureCase {
  const char* source;
  int result;
  const char* errText;
};

const FailureCase kFailures[] = {
    {"x = 1 ; while ( c )", kErrForm, " while ( c )"},
    {"do x ++ ; x --", kErrForm, " do x ++ ; x --"},
    {"x = 1 ; for ( ; x ) { }", kErrForm, " for ( ; x ) { }"},
    {"if ( a ) { b = 1 ;", kErrForm, " if ( a ) { b = 1 ;"},
};

TEST(FrontEnd, StructuralFailuresPointIntoTheWorkText) {
  for (const FailureCase& c : kFailures) {
    Fixture f;
    EXPECT_EQ(f.run(c.source), c.result) << c.source;
    ASSERT_TRUE(f.errPosInWork()) << c.source;
    EXPECT_STREQ(f.st.errPos, c.errText) << c.source;
  }
}

// Work buffers missing, or smaller than kWorkFactor times the output, fail before any pass
// runs, as a refused allocation of them would.
TEST(FrontEnd, WorkBuffersTooSmallAreAMarginFailure) {
  const char* source = "x = 1 ;";
  Fixture small(1024, 4 * 1024 - 1);
  EXPECT_EQ(small.run(source), kErrMargin);
  EXPECT_EQ(small.st.errPos, source);
  Fixture exact(1024, 4 * 1024);
  EXPECT_GT(exact.run(source), 0);
  Fixture none;
  none.st.workA = nullptr;
  EXPECT_EQ(none.run(source), kErrMargin);
  EXPECT_EQ(none.st.errPos, source);
}

// The macro pass reads the source, which outlives the call: errPos stays there.
TEST(FrontEnd, MacroFailurePointsIntoTheSource) {
  Fixture f;
  const char* source = "A :== A + 1  x = A ;";
  EXPECT_EQ(f.run(source), kErrForm);
  EXPECT_STREQ(f.st.errPos, " A ;");
}

// Work buffers of four times a tiny output cannot hold the normalised text.
TEST(FrontEnd, TinyOutputIsAMarginFailure) {
  Fixture f(1);
  EXPECT_EQ(f.run("x = 1 ;"), kErrMargin);
}

// A fatal message that a harness turns into a jump leaves frontEnd in mid-call: nothing is
// left to give back, and the next call on the same buffers starts afresh.
jmp_buf fatalJump;
void jumpBack() { longjmp(fatalJump, 1); }

// Runs source and reports whether it ended in a fatal message.
bool endsFatally(Fixture* f, const char* source) {
  setFatalHook(jumpBack);
  bool jumped = setjmp(fatalJump) != 0;
  if (!jumped) f->run(source);
  setFatalHook(nullptr);
  return jumped;
}

TEST(FrontEnd, FatalJumpLeavesNothingBehind) {
  const char* program = "x = 1 ; while ( x < 3 ) { x ++ ; }";
  Fixture fresh;
  ASSERT_GT(fresh.run(program), 0);
  std::string expected = fresh.out.data();

  const char* fatalSources[] = {"x = ( 1 + 2", "x = ( ( ( a ; y = b ) ) ) (", "y = printi ( 1 2 ) ;"};
  for (const char* source : fatalSources) {
    Fixture f;
    EXPECT_TRUE(endsFatally(&f, source)) << source;
    ASSERT_GT(f.run(program), 0) << source;
    EXPECT_EQ(std::string(f.out.data()), expected) << source;
  }
}

}  // namespace
