// Hostile input through the built executable: texts that once compiled into something nobody
// wrote, code that traps or breaks the C library's thread register, signals that end a run
// while its output waits in a buffer, and nesting under a small stack limit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "run_util.h"

namespace {

int fileCounter = 0;

std::string sourceFile(const std::string& text) {
  return writeTempFile("hostile" + std::to_string(fileCounter++) + ".src", text);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// Each one failed to be refused, ran something nobody wrote, or could not be written at all.
TEST(Hostile, CompileTimeRefusalsAndReadings) {
  struct Case {
    const char* name;
    std::string source;
    int status;
    std::string out;  // the start of standard output
  } cases[] = {
      // A store into a constant, of either type: the typing pass refuses the IL line (the
      // double form once stored into the sealed constant pool and faulted at run time).
      {"int constant", "N :== 1 N = 2", 1, "norik error : i=-999, p0:=2 = ##s20#00000001$"},
      {"double literal", "1.5 = 2.0", 1, "norik error : i=-999, p0:=2 = ##f40#3FF800000"},
      {"double macro", "PI :== 3.14159 PI = 3.0", 1, "norik error : i=-999, p0:=2 = ##f40#400921F9F"},
      {"double macro from a variable", "d = 2.0 PI :== 3.14159 PI = d", 1, "norik error : i=-999, p0:=2 = ##f40#400921F9F"},
      {"compound store into a double", "1.5 += 1.0", 1, "norik error : i=-999, p0:=2 += ##f40#3FF80000"},
      // A loop whose while is not followed by its parenthesis took the next one in the program.
      {"do without (", "x = 0 do { x ++ } while x < 3 printi ( x )", 1, "norik error : i=-999, p0: do { x ++ } while x"},
      {"while without (", "x = 0 while x < 3 printi ( x ) { x ++ } printi ( x )", 1, "norik error : i=-999, p0: while x < 3"},
      {"while ! without (", "x = 0 while ! x { x ++ } printi ( ( x ) )", 1, "norik error : i=-999"},
      {"do while ! without (", "x = 0 do { x ++ } while ! x printi ( x )", 1, "norik error : i=-999"},
      {"while with (", "x = 0 while ( x < 3 ) { x ++ } printi ( x )", 0, "3"},
      {"while ! with (", "x = 0 while ! ( x > 3 ) { x ++ } printi ( x )", 0, "4"},
      {"do while ! with (", "x = 0 do { x ++ } while ! ( x > 3 ) printi ( x )", 0, "4"},
      // An int constant of an asm line that is no number is refused, not read as a made-up value.
      {"letters", "x = 0 asm \"s2cp_s20 g032 c##s20#ZZZZZZZZ$\" printi ( x )", 1, "pelta error : i=-4, p0:MOV $EAX c##s20#ZZZZZZZZ$"},
      {"one letter", "x = 0 asm \"s2cp_s20 g032 c##s20#0000000G$\" printi ( x )", 1, "pelta error : i=-4"},
      {"trailing junk", "x = 0 asm \"s2cp_s20 g032 c##s20#12345678extra$\" printi ( x )", 1, "pelta error : i=-4"},
      {"junk after $", "x = 0 asm \"s2cp_s20 g032 c##s20#00000001$junk\" printi ( x )", 1, "pelta error : i=-4"},
      {"24 digits", "x = 0 asm \"s2cp_s20 g032 c##s20#000000000000000000000001$\" printi ( x )", 1, "pelta error : i=-4"},
      {"operand of an add", "x = 0 asm \"s3add_s20 g032 g032 c##s20#0000000G$\" printi ( x )", 1, "pelta error : i=-4"},
      {"shift count", "x = 1 asm \"s3shl_s20 g032 g032 c##s20#0000000G$\" printi ( x )", 1, "pelta error : i=-4"},
      {"well-formed", "x = 0 asm \"s2cp_s20 g032 c##s20#0000002A$\" printi ( x )", 0, "42"},
      // A double literal of 512 characters or more stayed a name, a type error.
      {"512-character literal", "x = 1." + repeat("0", 510) + " printf ( x )", 0, "1.000000"},
      {"600-character literal", "x = 2." + repeat("5", 598) + " printf ( x )", 0, "2.555556"},
      {"long exponent form", "x = 1." + repeat("0", 5000) + "e-3 printf ( x )", 0, "0.001000"},
      {"leading zeros", "x = " + repeat("0", 4000) + "1.25 printf ( x )", 0, "1.250000"},
  };
  for (const Case& c : cases) {
    RunResult r = runLinejit(sourceFile(c.source));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out.substr(0, 200);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.name;
    EXPECT_TRUE(onlyLocatedMessages(r.err, c.status != 0)) << c.name << ":\n" << r.err;
  }
}

// A program that prints "7\n", then runs up to sixteen bytes of machine code of our own
// choosing: they sit in the constant pool as one or two double constants (the pool is the last
// thing in the read-execute block, so their address follows from the size line of a run that
// calls the "wait" built-in there instead), and n1call_ext calls them. The code is written in
// memory order, as hexadecimal digits.
std::string payloadProgram(std::string bytes) {
  int constants = bytes.size() <= 16 ? 1 : 2;
  while (static_cast<int>(bytes.size()) < 16 * constants) bytes += "90";  // NOPs behind it
  std::string load;
  for (int k = 0; k < constants; k++) {
    // The double's digits are its bytes from the highest down.
    std::string digits;
    for (int i = 14; i >= 0; i -= 2) digits += bytes.substr(16 * k + i, 2);
    load += "asm \"s2cp_f40 f00" + std::to_string(k) + " c##f40#" + digits + "$\" ";
  }
  auto program = [&](const std::string& target) {
    return "printi ( 7 ) printc ( 10 ) " + load + "asm \"n1call_ext c" + target + "\" printi ( 8 )";
  };
  RunResult wait = runLinejit(sourceFile("wait ( 0 )") + " na");
  size_t at = wait.out.find("CALL c");
  if (at == std::string::npos) return "";
  std::string waitAddress = wait.out.substr(at + 6, wait.out.find('\n', at) - at - 6);
  RunResult sized = runLinejit(sourceFile(program(waitAddress)));
  size_t s = sized.out.find("size: ");
  if (s == std::string::npos) return "";
  unsigned size = std::stoul(sized.out.substr(s + 6));
  char target[16];
  snprintf(target, sizeof target, "0x%08x", 0x01000000u + size - 8 * constants);
  return program(target);
}

// The address of the executable's stdout pointer, as eight hexadecimal digits in memory order.
std::string stdoutPointer() {
  RunResult r = runCommand("nm " + std::string(LINEJIT_EXE));
  size_t at = r.out.find(" B stdout@");
  if (at == std::string::npos || at < 8) return "";
  std::string hex = r.out.substr(at - 8, 8);
  return hex.substr(6, 2) + hex.substr(4, 2) + hex.substr(2, 2) + hex.substr(0, 2);
}

TEST(Hostile, TrapsAndBrokenThreadRegisterEndInARunError) {
  const std::string trap = "7\nrun error: trap\n";
  struct Case {
    const char* name;
    std::string code;
    int status;
    std::string out;  // the program's output
  } cases[] = {
      {"INT3", "CCC3", 1, trap},
      {"INT1", "F1C3", 1, trap},
      // pushfd; or byte [esp+1], 1; popfd: the trap flag, which traps after the next instruction
      {"trap flag", "9C804C2401019DC3", 1, trap},
      // xor eax, eax; mov gs, ax; mov eax, [0]: a fault handler that kept GS as the program left
      // it would fault itself, and jump back into the same report for ever.
      {"GS cleared, then a fault", "31C08EE8A1000000", 1, "7\nrun error: bad memory access\n"},
      // ... and back into the program: its printi needs no GS, and the run puts GS back before
      // the C library needs it again.
      {"GS cleared, then a return", "31C08EE8C3", 0, "7\n8"},
      // xor eax, eax; mov [stdout], eax; mov eax, [eax]: the report itself faults on the null
      // stream. That second fault ends the process by its signal, after the program's output.
      {"a fault while reporting", "31C0A3" + stdoutPointer() + "8B00", 128 + SIGSEGV, "7\n"},
  };
  ASSERT_NE(stdoutPointer(), "");
  for (const Case& c : cases) {
    std::string program = payloadProgram(c.code);
    ASSERT_NE(program, "") << c.name;
    RunResult r = runLinejit(sourceFile(program), 10);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(programOutput(r.out), c.out) << c.name;
    // A process ended by a signal has the shell name it on standard error.
    if (c.status < 128) {
      EXPECT_TRUE(onlyLocatedMessages(r.err, c.status != 0)) << c.name << ":\n" << r.err;
    }
  }
}

// An endless program ended from outside: what it printed reaches the file or the pipe, and the
// process still ends by the signal. A shell starts background jobs with SIGINT ignored, so env
// restores its default action first.
TEST(Hostile, AnEndSignalKeepsTheOutputPrinted) {
  std::string loop = sourceFile("printi ( 7 ) printc ( 10 ) top :: if ( 1 ) goto top");
  std::string log = loop + ".log";
  std::string fifo = loop + ".fifo";
  std::string start = "env --default-signal=INT " + std::string(LINEJIT_EXE) + " " + loop;
  struct Case {
    const char* signal;
    int number;
  } cases[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
  for (const Case& c : cases) {
    std::string toFile = start + " >" + log + " & pid=$!; sleep 0.5; kill -" + c.signal +
                         " $pid; wait $pid; echo \"ended $?\"; cat " + log;
    RunResult r = runCommand(toFile, 10);
    EXPECT_EQ(r.out, "ended " + std::to_string(128 + c.number) + "\n7\n") << c.signal << " to a file";

    std::string toPipe = "rm -f " + fifo + "; mkfifo " + fifo + "; cat " + fifo + " >" + log +
                         " & reader=$!; " + start + " >" + fifo + " & pid=$!; sleep 0.5; kill -" +
                         c.signal + " $pid; wait $pid; echo \"ended $?\"; wait $reader; cat " + log;
    r = runCommand(toPipe, 10);
    EXPECT_EQ(r.out, "ended " + std::to_string(128 + c.number) + "\n7\n") << c.signal << " to a pipe";
  }
  // A signal the process was started to ignore stays ignored.
  std::string ignored = "trap \"\" HUP; " + start + " >" + log +
                        " & pid=$!; sleep 0.5; kill -HUP $pid; sleep 0.2; kill -TERM $pid; wait $pid;"
                        " echo \"ended $?\"; cat " + log;
  RunResult r = runCommand(ignored, 10);
  EXPECT_EQ(r.out, "ended 143\n7\n");
}

// The nesting limit holds under any stack limit the system can start a process with: the
// compiler does not run out of stack before it reaches the limit.
TEST(Hostile, NestingLimitUnderSmallStacks) {
  std::string nested = sourceFile("x = " + repeat("( ", 990) + "1" + repeat(" )", 990) + " printi ( x )");
  std::string prefixed = sourceFile("x = " + repeat("- ", 1990) + "1 printi ( x )");
  std::string tooDeep = sourceFile("x = " + repeat("( ", 1000) + "1" + repeat(" )", 1000));
  for (const char* kib : {"256", "64", "32"}) {
    std::string limit = std::string("ulimit -s ") + kib + "; " + LINEJIT_EXE + " ";
    RunResult r = runCommand(limit + nested);
    EXPECT_EQ(r.status, 0) << kib << " KiB: " << r.out.substr(0, 100) << r.err;
    EXPECT_EQ(programOutput(r.out), "1") << kib << " KiB";
    r = runCommand(limit + prefixed);
    EXPECT_EQ(r.status, 0) << kib << " KiB: " << r.out.substr(0, 100) << r.err;
    EXPECT_EQ(programOutput(r.out), "1") << kib << " KiB";
    r = runCommand(limit + tooDeep);
    EXPECT_EQ(r.status, 1) << kib << " KiB";
    EXPECT_EQ(r.out.substr(0, 20), "norik: syntax error ") << kib << " KiB";
  }
}

// Under the smallest stacks a process starts with, every stage runs or refuses as it does
// under the default one: the warnings and located errors of deep input, the passes diag runs
// again for a located error, and a run fault's report, in both tiers and the text modes. Each
// runs a few times, since where the stack starts moves from run to run.
TEST(Hostile, EveryStageUnderTheSmallestStacks) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitized linejit's redzones and run-time need more stack than these limits";
#endif
  std::string ifs = sourceFile("x = 1\n" + repeat("if ( x ) { ", 5000) + "printi ( x ) " + repeat("} ", 5000));
  std::string minus = sourceFile("x = " + repeat("- ", 10000) + "1 ;\nprinti ( x ) ;\n");
  std::string fault = sourceFile("a = 0 ;\nb = 7 / a ;\nprinti ( b ) ;\n");
  std::string refused = sourceFile("x = 1 ;\nprinti ( x ) ;\ny = 3 +* ;\n");
  for (const std::string& file : {ifs, minus, fault, refused}) {
    for (const char* args : {"", "-O", "va", "na", "-O va", "-O na"}) {
      std::string tier = args[0] == '-' ? "-O " : "";
      std::string mode = args[0] == '-' ? std::string(args).substr(2) : args;
      std::string command = std::string(LINEJIT_EXE) + " -q " + tier + file + " " + mode;
      RunResult plain = runCommand(command);
      ASSERT_LE(plain.status, 1) << command;
      for (const char* kib : {"16", "20"}) {
        for (int i = 0; i < 2; i++) {
          RunResult r = runCommand(std::string("ulimit -s ") + kib + "; " + command);
          EXPECT_EQ(r.status, plain.status) << kib << " KiB: " << command;
          EXPECT_EQ(r.err, plain.err) << kib << " KiB: " << command;
          EXPECT_EQ(r.out.substr(0, 200), plain.out.substr(0, 200)) << kib << " KiB: " << command;
        }
      }
    }
  }
}

}  // namespace
