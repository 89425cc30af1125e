// Faults of the compiled program: the driver turns them into one "run error: ..." line and
// exit status 1; a program that never ends can be ended from outside like any process.
#include <gtest/gtest.h>

#include <string>

#include "run_util.h"

namespace {

int sourceCounter = 0;

std::string sourceFile(const std::string& text) {
  return writeTempFile("fault" + std::to_string(sourceCounter++) + ".src", text);
}

TEST(RunFaults, FaultsPrintTheirRunErrorLine) {
  const std::string arithmetic = "run error: arithmetic fault (division by zero or overflow)\n";
  const std::string memory = "run error: bad memory access\n";
  struct Case {
    const char* name;
    const char* source;
    std::string expected;   // the whole standard output
  } cases[] = {
      // Output the program printed before the fault comes first.
      {"division by zero", "printi ( 5 ) a = 7 b = 0 c = a / b printi ( c )", "5" + arithmetic},
      {"remainder by zero", "a = 7 b = 0 c = a % b printi ( c )", arithmetic},
      {"quotient overflow", "a = -2147483648 b = -1 c = a / b printi ( c )", arithmetic},
      {"remainder overflow", "a = -2147483648 b = -1 c = a % b printi ( c )", arithmetic},
      // Constant operands are left unfolded, so the fault happens when the program runs.
      {"constant division by zero", "x = 7 / 0 printi ( x )", arithmetic},
      {"constant quotient overflow", "x = -2147483648 / -1 printi ( x )", arithmetic},
      {"compound assignment", "x = -2147483648 x /= -1 printi ( x )", arithmetic},
      {"divisor in a register variable",
       "asm \"s2cp_s20 i000 c##s20#00000000$\" x = 5 asm \"s3div_s20 g032 g032 i000\"", arithmetic},
      {"call of an unmapped address", "printc ( 65 ) asm \"n1call_ext c0x00000010\" printi ( 1 )",
       "A" + memory},
      // The data area lies right behind the code block and is never executable.
      {"call into the data area", "asm \"n1call_ext c0x01010040\"", memory},
      // A call of the code's own start recurses until the stack is gone; the handler still
      // has a stack to run on.
      {"stack overflow", "asm \"n1call_ext c0x01000000\" printc ( 66 )", memory},
  };
  for (const Case& c : cases) {
    RunResult r = runLinejit(sourceFile(c.source));
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(r.out, c.expected) << c.name;
    EXPECT_TRUE(onlyLocatedMessages(r.err, true)) << c.name << ":\n" << r.err;
  }
}

TEST(RunFaults, AnEndlessProgramEndsByItsSignal) {
  // The shell starts the program, lets it loop, signals it and reports how it ended, then
  // shows whatever the program wrote on either stream (nothing is expected).
  struct Case {
    const char* signal;
    int status;
  } cases[] = {{"TERM", 128 + 15}, {"KILL", 128 + 9}, {"HUP", 128 + 1}};
  std::string loop = sourceFile("x = 0 top :: x ++ if ( 1 ) goto top");
  std::string log = loop + ".log";
  for (const Case& c : cases) {
    std::string script = std::string(LINEJIT_EXE) + " " + loop + " >" + log +
                         " 2>&1 & pid=$!; sleep 0.3; kill -" + c.signal +
                         " $pid; wait $pid 2>/dev/null; echo \"ended $?\"; cat " + log;
    RunResult r = runCommand(script, 10);
    EXPECT_EQ(r.status, 0) << c.signal;
    EXPECT_EQ(r.out, "ended " + std::to_string(c.status) + "\n") << c.signal;
  }
}

}  // namespace
