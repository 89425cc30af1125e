// Every reason a pass gives for a refusal, tied to its located message: a failing program, a
// part of the message its standard error must hold ("LINE:COL: error: words"), and the check
// that the failing stage's record ends with a reason whose words open that message.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "diag/map.h"
#include "driver/run_util.h"
#include "driver/setup.h"
#include "text/text.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// The words of a reason up to their first conversion: what its message starts with.
std::string wordsOpening(Reason r) {
  std::string words = reasonWords(r);
  return words.substr(0, words.find('%'));
}

// ---- code generator, peephole pass, assembler ----

struct BackCase {
  std::string program;
  const char* message;
  Reason reason;               // what the refusing stage records
  Reason shown = Reason::kNone;  // the words the message shows, where they are another row's
};

// One row a reason, in the enum's order. The margin of the texts (kBackTooLarge) takes a
// program of megabytes: limits_test.cpp has them.
const std::vector<BackCase>& backCases() {
  static const std::vector<BackCase> kCases = {
      {"asm \"s3add_s20" + repeat(" i000", 16) + "\"", "1:1: error: `s3add_s20 i000 i000 i000 i000 i000 i000 ", Reason::kBackLineTooLong},
      {"asm \"n1bogus g032\"", "1:1: error: the code generator does not know the operation `n1bogus`", Reason::kUnknownOperation},
      {"x = 1 ; asm \"s3add_s20 g032 g032\"", "1:9: error: the operands of `s3add_s20 g032 g032` are malformed", Reason::kOperandsMalformed},
      {"x = 1 ; asm \"s4cjmp_s20 g032 g032 8 L000000001\"", "1:9: error: the operands of `s4cjmp_s20 g032 g032 8 L000000001` are malformed",
       Reason::kOperandsMalformed},
      {"asm \"s3div_s20 i000 i000 $EDX\"", "1:1: error: the code generator cannot compile `s3div_s20 i000 i000 $EDX`: it does not take this form",
       Reason::kOperandForm},
      {"asm \"s3add_s20 c##s20#00000001$ i000 i001\"",
       "1:1: error: the assembler cannot compile `MOV c##s20#00000001$ $EAX`: a constant (`c##s20#00000001$`) cannot be its destination",
       Reason::kConstantDestination},
      {"asm \"n1jmp i000\"", "1:1: error: the assembler cannot compile `JMP i000`: the operand `i000` (a register variable of the op text)",
       Reason::kRegisterInAsm},
      {"asm \"s2cp_s20 g032 L000000001\"", "1:1: error: the assembler cannot compile `MOV $EAX L000000001`: the operand `L000000001` (a label)",
       Reason::kLabelOperand},
      {"asm \"s3add_s20 g032 g033 c##f40#4000000000000000$\"",
       "1:1: error: the code generator cannot compile `s3add_s20 g032 g033 c##f40#4000000000000`: the operand `c##f40#4000000000000000$` "
       "(a double constant, in an int operation)",
       Reason::kDoubleInIntOp},
      {"asm \"s3add_f40 g032 c##s20#00000001$\"", "1:1: error: the code generator cannot compile `s3add_f40 g032 c##s20#00000001$`: the operand",
       Reason::kIntInDoubleOp},
      {"x = 1\na = x + $i06", "2:9: error: `$i06` is not a register variable: there are `$i00` to `$i05`", Reason::kNoSuchRegister},
      // A register variable past the six is named before any other fault of its line.
      {"asm \"s3add_s20 i007 i001\"", "1:1: error: `$i07` is not a register variable", Reason::kNoSuchRegister},
      {"$i05 = 3 ; a = 7 / $i05", "1:18: error: a division by `$i05` is refused", Reason::kDivisionByEdx},
      // ... before any other fault of its line, a double division's fatal load included.
      {"asm \"s3div_f40 g033 i006 i005\"", "1:1: error: a division by `$i05` is refused", Reason::kDivisionByEdx},
      {"x = 1\ngoto L2", "2:6: error: label `L2` is never defined", Reason::kLabelUndefined},
      {"asm \"n1jmp L00000099\"", "1:1: error: `JMP L00000099` jumps to a label that is never defined", Reason::kLabelUndefined,
       Reason::kLabelUndefinedLine},
      {"L1 :: x = 1\nL1 :: x = 2", "2:1: error: label `L1` is defined twice", Reason::kLabelTwice},
      {"L1 :: x = 1\nL1 :: x = 2", "1:1: note: label `L1` is first defined here", Reason::kLabelTwice, Reason::kLabelTwiceFirst},
      {"asm \"n1label L000000001\" asm \"n1label L000000001\"", "1:1: error: `label L000000001` defines a label that is defined twice",
       Reason::kLabelTwice, Reason::kLabelTwiceLine},
      {"asm \"n1jmp L0x7FFFF\"", "1:1: error: `JMP L0x7FFFF` names a cell or label out of range", Reason::kOutOfRange},
      {"asm \"s2cp_s20 g99999 i000\"", "1:1: error: too many variables: a name needs cell 99999", Reason::kCellRange},
      {"asm \"n1label L99999999\"", "1:1: error: too many labels: the program may use 32767\n", Reason::kLabelRange, Reason::kLabelRangeUnplaced},
      {"asm \"s2cp_s20 g032 $EXX\"", "1:1: error: the assembler does not know a register of `MOV g032 $EXX`", Reason::kUnknownRegister},
      {"asm \"s2sqrt_f40 g032 x\"", "1:1: error: a double operation of `s2sqrt_f40 g032 x` got an operand that is not a double",
       Reason::kNotADouble},
  };
  return kCases;
}

// The back end over the program in this process, a fatal message turned into a jump back.
jmp_buf backJump;
void jumpBackFromBack() { longjmp(backJump, 1); }

// The buffers of one compilation, taken once: the back end's texts are megabytes.
Compiler& world() {
  static Compiler c;
  static bool ready = false;
  if (!ready) {
    setUpFrontEnd(&c);
    ready = setUpBackEnd(&c, RunPlace::kHeap);
  }
  return c;
}

// The reason the back end recorded for the program, which the front end compiles; kNone when
// the back end took it too.
Reason backReason(const std::string& source) {
  Compiler& c = world();
  resetCompiler(&c);
  memcpy(c.source, source.c_str(), source.size() + 1);
  testing::internal::CaptureStdout();
  setFatalHook(jumpBackFromBack);
  bool refused = true;
  if (setjmp(backJump) == 0) {
    int r = frontEnd(c.source, c.opText, c.opText + kOpTextSize, &c.fe);
    EXPECT_GE(r, 0);
    if (r >= 0) r = genCode_ph2(c.opText, c.be.asmBuf, c.be.asmEnd, &c.be);
    if (r >= 0) r = peepholePass(c.be.asmBuf, c.be.optBuf, c.be.optEnd, &c.be);
    if (r >= 0) r = assembleCode(&c);
    refused = r < 0;
  }
  setFatalHook(nullptr);
  testing::internal::GetCapturedStdout();
  return refused ? c.be.reason : Reason::kNone;
}

TEST(Reasons, EveryBackEndRefusalHasAReasonAndItsMessage) {
  for (const BackCase& c : backCases()) {
    SCOPED_TRACE(c.program.substr(0, 60));
    Reason r = backReason(c.program);
    EXPECT_EQ(r, c.reason) << reasonWords(r);
    std::string path = writeTempFile("prog.src", c.program);
    RunResult run = runCommand(std::string(LINEJIT_EXE) + " -q " + path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("prog.src:" + std::string(c.message)), std::string::npos) << run.err.substr(0, 300);
    Reason shown = c.shown != Reason::kNone ? c.shown : c.reason;
    EXPECT_NE(run.err.find(wordsOpening(shown)), std::string::npos) << reasonWords(shown);
  }
}

}  // namespace
