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

// A program that stops on an index out of range: the statements after a head (which declares
// the arrays and prints "A"), the located message's place and words.
struct IndexFault {
  const char* name;
  const char* statements;
  const char* message;
};

// Runs head, the case's statements and then tail (which would print what a wild store wrote),
// in both tiers: the run stops with the index run error after "A", and the message is located.
void expectIndexFault(const std::string& head, const IndexFault& c, const char* tail) {
  std::string source = sourceFile(head + c.statements + tail);
  for (const char* tier : {"", "-O "}) {
    SCOPED_TRACE(std::string(c.name) + " " + tier);
    RunResult r = runLinejit(tier + source);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "Arun error: index out of range\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(onlyLocatedMessages(r.err, true)) << r.err;
  }
}

// Every index of an array line is checked: one outside its dimension stops the run after the
// output so far, in both tiers, with the run error and a message at the statement that names
// the index and the bounds. The arrays lie side by side, so an unchecked store one past the
// first would land in the second, which the last line would print.
TEST(RunFaults, AnIndexOutOfRangeStopsTheRun) {
  const std::string head =
      "asm \"n3array a0000 s20 4\" asm \"n4array a0001 f40 3 5\" asm \"n3array a0002 s20 4\"\nprintc ( 65 ) ;\n";
  const IndexFault cases[] = {
      {"-1, load", "$i00 = -1 ;\nasm \"s3ld_s20 i001 a0000 i000\"",
       ":4:1: error: the run stopped here: index -1 is out of range: it must be 0 to 3"},
      {"one past, store", "$i00 = 4 ; $i01 = 7 ;\nasm \"s3st_s20 a0000 i000 i001\"",
       ":4:1: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
      {"one past, store from a cell", "x = 7 ; y = 4 ;\nasm \"s3st_s20 a0000 g033 g032\"",
       ":4:1: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
      {"huge, double store", "$i00 = 2147483647 ; $f00 = 1.5 ;\nasm \"s3st_f40 a0001 i000 f000\"",
       ":4:1: error: the run stopped here: index 2147483647 is out of range: it must be 0 to 14"},
      {"most negative, double load", "$i00 = -2147483648 ;\nasm \"s3ld_f40 f000 a0001 i000\"",
       ":4:1: error: the run stopped here: index -2147483648 is out of range: it must be 0 to 14"},
      {"computed", "$i00 = 3 ; $i01 = $i00 * $i00 - 5 ;\nasm \"s3ld_s20 i002 a0002 i001\"",
       ":4:1: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
      {"constant", "asm \"s3ld_s20 i002 a0002 c##s20#00000004$\"",
       ":3:1: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
      {"row one past", "$i00 = 3 ;\nasm \"s3chk_s20 i001 i000 c##s20#00000003$\"",
       ":4:1: error: the run stopped here: index 3 is out of range: it must be 0 to 2"},
      {"column -1 inside a loop", "$i00 = 2 ;\nwhile ( $i00 > -5 ) { asm \"s3chk_s20 i001 i000 c##s20#00000005$\" $i00 -- ; }",
       ":4:23: error: the run stopped here: index -1 is out of range: it must be 0 to 4"},
  };
  for (const IndexFault& c : cases) expectIndexFault(head, c, "\nasm \"s3ld_s20 i002 a0002 c##s20#00000000$\" printi ( $i02 ) ;\n");
}

// The same for elements of the source: each dimension at both ends, reads, stores, updates
// and indices computed or kept in registers, the message at the element's array name.
TEST(RunFaults, AnElementOutOfRangeStopsTheRunAtItsElement) {
  const std::string head = "int a [ 4 ] ;\ndouble m [ 3 ] [ 5 ] ;\nint after [ 4 ] ;\nprintc ( 65 ) ;\n";
  const IndexFault cases[] = {
      {"-1, read", "i = -1 ;\nx = 2 + a [ i ] ;", ":6:9: error: the run stopped here: index -1 is out of range: it must be 0 to 3"},
      {"one past, store", "i = 4 ;\na [ i ] = 7 ;", ":6:1: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
      {"one past, update", "i = 3 ;\na [ i + 1 ] ++ ;", ":6:1: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
      {"huge, compound", "i = 2147483647 ;\na [ i ] += 1 ;", ":6:1: error: the run stopped here: index 2147483647 is out of range: it must be 0 to 3"},
      {"row -1", "i = -1 ;\nm [ i ] [ 0 ] = 1.5 ;", ":6:1: error: the run stopped here: index -1 is out of range: it must be 0 to 2"},
      {"row one past", "i = 3 ;\nd = m [ i ] [ 4 ] ;", ":6:5: error: the run stopped here: index 3 is out of range: it must be 0 to 2"},
      {"column -1", "$i00 = -1 ;\nm [ 2 ] [ $i00 ] = 1 ;", ":6:1: error: the run stopped here: index -1 is out of range: it must be 0 to 4"},
      {"column one past, computed", "x = 2.5 ;\nd = m [ 0 ] [ int ( x * 2 ) ] ;", ":6:5: error: the run stopped here: index 5 is out of range: it must be 0 to 4"},
      {"second element of a statement", "i = 4 ;\nx = a [ 0 ] + a [ i ] ;", ":6:15: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
      {"in a loop", "for ( int k = 0 ; k <= 4 ; k ++ ) a [ k ] = k ;", ":5:35: error: the run stopped here: index 4 is out of range: it must be 0 to 3"},
  };
  for (const IndexFault& c : cases) expectIndexFault(head, c, "\nprinti ( after [ 0 ] ) ;\n");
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

// Function 1 recursing (f1 n = f1 (n + 1), a frame of frameSlots), function 2 dividing 100 by
// its argument, function 3 calling 2 and function 4 reading element n of the array it is
// given (a0000, 4 ints): lines 2 to 20 of the programs below, which call them from line 21 on.
std::string functionsHead(int frameSlots) {
  return "asm \"n3array a0000 s20 4\"\n"
         "asm \"n1jmp L000000099\"\n"
         "asm \"n4func F0001 s20 1 " + std::to_string(frameSlots) + "\"\n"
         "asm \"s3add_s20 l0001 l0000 c##s20#00000001$\"\n"
         "asm \"s2arg_s20 0 l0001\"\n"
         "asm \"s3call_s20 l0001 F0001 1\"\n"
         "asm \"s1ret_s20 l0001\"\n"
         "asm \"n1fend F0001\"\n"
         "asm \"n4func F0002 s20 1 2\"\n"
         "asm \"s3div_s20 l0001 c##s20#00000064$ l0000\"\n"
         "asm \"s1ret_s20 l0001\"\n"
         "asm \"n1fend F0002\"\n"
         "asm \"n4func F0003 s20 1 2\"\n"
         "asm \"s2arg_s20 0 l0000\"\n"
         "asm \"s3call_s20 l0001 F0002 1\"\n"
         "asm \"s1ret_s20 l0001\"\n"
         "asm \"n1fend F0003\"\n"
         "asm \"n4func F0004 s20 2 3\"\n"
         "asm \"s3ld_s20 l0002 l0001 l0000\"\n"
         "asm \"n1fend F0004\"\n"
         "asm \"n1label L000000099\" printc ( 65 ) ;\n";
}

// Whether the messages come in text in this order, each after the one before.
bool inOrder(const std::string& text, const std::vector<std::string>& messages) {
  size_t at = 0;
  for (const std::string& m : messages) {
    at = text.find(m, at);
    if (at == std::string::npos) return false;
    at += m.size();
  }
  return true;
}

// A run fault inside a function stops the run as in the main program, in both tiers, located
// at its statement and followed by the calls on the way to it, innermost first; recursion past
// the run stack stops with a stack overflow at the call one too deep, its chain cut short.
TEST(RunFaults, AFaultInsideFunctionsIsLocatedWithItsCalls) {
  struct Case {
    const char* name;
    int frameSlots;
    const char* calls;
    const char* runError;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"division in a nested call", 2, "x = 0 ;\nasm \"s2arg_s20 0 g032\"\nasm \"s3call_s20 g033 F0003 1\"\n",
       "arithmetic fault (division by zero or overflow)",
       {":10:1: error: the run stopped here: an int division or remainder by zero", ":15:1: note: called from here",
        ":24:1: note: called from here"}},
      {"index of an array argument", 2, "$i00 = 4 ;\nasm \"n2arg 1 a0000\"\nasm \"s2arg_s20 0 i000\"\nasm \"n2call F0004 2\"\n",
       "index out of range", {":19:1: error: the run stopped here: index 4 is out of range: it must be 0 to 3", ":25:1: note: called from here"}},
      {"endless recursion", 2, "asm \"s2arg_s20 0 c##s20#00000000$\"\nasm \"n2call F0001 1\"\n", "stack overflow",
       {":6:1: error: the run stopped here: a stack overflow", ":6:1: note: called from here", "note: ... and "}},
      {"endless recursion, large frames", 30000, "asm \"s2arg_s20 0 c##s20#00000000$\"\nasm \"n2call F0001 1\"\n", "stack overflow",
       {":6:1: error: the run stopped here: a stack overflow", ":6:1: note: called from here", "note: ... and "}},
  };
  for (const Case& c : cases) {
    std::string source = sourceFile(functionsHead(c.frameSlots) + c.calls + "printc ( 66 ) ;\n");
    for (const char* tier : {"", "-O "}) {
      SCOPED_TRACE(std::string(c.name) + " " + tier);
      RunResult r = runLinejit(tier + source);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.out, std::string("Arun error: ") + c.runError + "\n");
      EXPECT_TRUE(inOrder(r.err, c.messages)) << r.err.substr(0, 2000);
      EXPECT_TRUE(onlyLocatedMessages(r.err, true)) << r.err.substr(0, 2000);
    }
  }
}
