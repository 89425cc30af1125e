// Whole programs through "linejit prog.src va": the op text worked out from the lowering,
// statement, typing and final-pass rules. Built-in addresses are masked.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../driver/run_util.h"

namespace {

// Runs complete source programs through the linejit command line and compares its standard output
// and exit status with tables. runMode writes the source to a temporary file, starts the program
// on it and masks the addresses in the output; one test then expects op text with status 0, the
// other a fatal message with status 1. Unlike a direct call of the typing pass, this shows all
// passes together, including the changes the final pass makes to finished lines.
struct VaRun {
  std::string out;
  int status;
};

// Runs linejit on source in the given mode and returns its standard output and exit status.
VaRun runMode(const std::string& source, const char* mode) {
  // Counts across all calls, so each program in a test run gets a file name of its own.
  static int counter = 0;
  std::string path = writeTempFile("va" + std::to_string(counter++) + ".src", source);
  RunResult run = runLinejit(path + " " + mode);
  VaRun r{run.out, run.status};
  // Call addresses are not fixed values a table could hold. Only c0x followed by eight lowercase
  // hex digits is replaced, and the mask has the same length, so the rest of the line stays
  // comparable.
  r.out = std::regex_replace(r.out, std::regex("c0x[0-9a-f]{8}"), "c0x########");
  return r;
}

// One program that must succeed. Its ops include the frame lines, unlike a table of bare op
// bodies.
struct VaCase {
  const char* what;
  const char* source;
  const char* ops;  // the op text between the leading empty line and the final line break
};

// The digit in a jump is its condition: 0 equal, 1 not equal, 2 less, 3 greater or equal, 4 less
// or equal, 5 greater. A block is skipped on the opposite condition, so i == 3 before a break
// gives 1 and i > 7 gives 4. Jumps settled beforehand keep their line: the loop entry test with x
// at 0 can't reach 3, so its first character becomes a slash, and the jump on the constant 1
// becomes n1jmp padded with blanks. In the long product, the 17th temporary has name number 17 and
// so cell 32 + 17 = 49.
const VaCase kVaCases[] = {
    {"empty program", "// nothing\n", "n0sysEnt\nn0sysRet\n"},
    {"a while loop: the entry test is settled, the loop labels are numbered by first use",
     "x = 0 ; while ( x < 3 ) { printi ( x ) ; x ++ ; }\n",
     "n0sysEnt\n"
     "s2cp_s20 g032 c##s20#00000000$\n"
     "/4cjmp_s20 g032 c##s20#00000003$ 3 L000000000\n"
     "n1label L000000001\n"
     "s2cp_s20 i240 g032\n"
     "n1call_ext c0x########\n"
     "s3add_s20 g032 g032 c##s20#00000001$\n"
     "s4cjmp_s20 g032 c##s20#00000003$ 2 L000000001\n"
     "n1label L000000002\n"
     "n1label L000000000\n"
     "n0sysRet\n"},
    {"break in nested loops leaves only its own loop",
     "i = 0 ;\n"
     "while ( i < 10 ) {\n"
     "  do {\n"
     "    i ++ ;\n"
     "    if ( i == 3 ) { break ; }\n"
     "  } while ( i < 5 ) ;\n"
     "  if ( i > 7 ) { break ; }\n"
     "}\n"
     "printi ( i ) ;\n",
     "n0sysEnt\n"
     "s2cp_s20 g032 c##s20#00000000$\n"
     "/4cjmp_s20 g032 c##s20#0000000A$ 3 L000000000\n"
     "n1label L000000001\n"
     "n1label L000000002\n"
     "s3add_s20 g032 g032 c##s20#00000001$\n"
     "s4cjmp_s20 g032 c##s20#00000003$ 1 L000000003\n"
     "n1jmp L000000004\n"
     "n1label L000000003\n"
     "s4cjmp_s20 g032 c##s20#00000005$ 2 L000000002\n"
     "n1label L000000004\n"
     "s4cjmp_s20 g032 c##s20#00000007$ 4 L000000005\n"
     "n1jmp L000000006\n"
     "n1label L000000005\n"
     "s4cjmp_s20 g032 c##s20#0000000A$ 2 L000000001\n"
     "n1label L000000006\n"
     "n1label L000000000\n"
     "s2cp_s20 i240 g032\n"
     "n1call_ext c0x########\n"
     "n0sysRet\n"},
    {"ints, doubles, conversions, compound assignments; temporaries take numbers too",
     "a = 5 ;\n"
     "b = a * 3 + 1 ;\n"
     "d = double b / 2.0 ;\n"
     "d += 0.5 ;\n"
     "c = d < 9.5 ;\n"
     "m = b % 4 ;\n"
     "m <<= 2 ;\n"
     "n = - a ;\n"
     "printf ( d ) ;\n"
     "printi ( c + m ) ;\n",
     "n0sysEnt\n"
     "s2cp_s20 g032 c##s20#00000005$\n"
     "s3mul_s20 g000:000000 g032 c##s20#00000003$\n"
     "s3add_s20 g034 g000:000000 c##s20#00000001$\n"
     "s2cnv_f40_s20 g000:000001 g034\n"
     "s3div_f40 g036 g000:000001 c##f40#4000000000000000$\n"
     "s3add_f40 g036 g036 c##f40#3FE0000000000000$\n"
     "s4cset_s20_f40 g037 g036 c##f40#4023000000000000$ 2\n"
     "s3mod_s20 g038 g034 c##s20#00000004$\n"
     "s3shl_s20 g038 g038 c##s20#00000002$\n"
     "s3mul_s20 g039 g032 c##s20#ffffffff$\n"
     "s2cp_f40 f240 g036\n"
     "n1call_ext c0x########\n"
     "s3add_s20 g000:000002 g037 g038\n"
     "s2cp_s20 i240 g000:000002\n"
     "n1call_ext c0x########\n"
     "n0sysRet\n"},
    {"asm statement, labels, an always-taken jump, a programmer's $L label",
     "x = 1 ;\n"
     "asm \"n1align 16\" y = 2 ;\n"
     "top ::\n"
     "if ( x >= 4 ) goto out ;\n"
     "x <<= 1 ;\n"
     "if ( 1 ) goto top ;\n"
     "out ::\n"
     "$L00000007 ::\n"
     "if ( x > 2 ) { x = 0 ; }\n"
     "printi ( x ) ;\n",
     "n0sysEnt\n"
     "s2cp_s20 g032 c##s20#00000001$\n"
     "n1align 16\n"
     "s2cp_s20 g033 c##s20#00000002$\n"
     "n1label L000000000\n"
     "s4cjmp_s20 g032 c##s20#00000004$ 3 L000000001\n"
     "s3shl_s20 g032 g032 c##s20#00000001$\n"
     "s2cp_s20 g000:000000 c##s20#00000001$\n"
     "n1jmp                                     L000000000\n"
     "n1label L000000001\n"
     "n1label L000000002\n"
     "s4cjmp_s20 g032 c##s20#00000002$ 4 L000000003\n"
     "s2cp_s20 g032 c##s20#00000000$\n"
     "n1label L000000003\n"
     "s2cp_s20 i240 g032\n"
     "n1call_ext c0x########\n"
     "n0sysRet\n"},
    {"a truth test of a bit other than bit 0 is a test of bit 0",
     "x = 4 ;\nif ( x & 4 ) goto out ;\nx = 1 ;\nout ::\n",
     "n0sysEnt\n"
     "s2cp_s20 g032 c##s20#00000004$\n"
     "s3and_s20 g000:000000 g032 c##s20#00000004$\n"
     "s4cjmp_s20 g000:000000 c##s20#00000001$ 7 L000000000\n"
     "s2cp_s20 g032 c##s20#00000001$\n"
     "n1label L000000000\n"
     "n0sysRet\n"},
    {"the 17th temporary of a statement takes the cell of its name number (a is 0, the temporaries"
     " 1 to 17, b 18); the first 16 keep cells 0 to 15",
     "a = 2 ; b = a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a ;\n",
     "n0sysEnt\n"
     "s2cp_s20 g032 c##s20#00000002$\n"
     "s3mul_s20 g000:000000 g032 g032\n"
     "s3mul_s20 g001:000001 g000:000000 g032\n"
     "s3mul_s20 g002:000002 g001:000001 g032\n"
     "s3mul_s20 g003:000003 g002:000002 g032\n"
     "s3mul_s20 g004:000004 g003:000003 g032\n"
     "s3mul_s20 g005:000005 g004:000004 g032\n"
     "s3mul_s20 g006:000006 g005:000005 g032\n"
     "s3mul_s20 g007:000007 g006:000006 g032\n"
     "s3mul_s20 g008:000008 g007:000007 g032\n"
     "s3mul_s20 g009:000009 g008:000008 g032\n"
     "s3mul_s20 g010:000010 g009:000009 g032\n"
     "s3mul_s20 g011:000011 g010:000010 g032\n"
     "s3mul_s20 g012:000012 g011:000011 g032\n"
     "s3mul_s20 g013:000013 g012:000012 g032\n"
     "s3mul_s20 g014:000014 g013:000013 g032\n"
     "s3mul_s20 g015:000015 g014:000014 g032\n"
     "s3mul_s20 g049:000016 g015:000015 g032\n"
     "s3mul_s20 g050 g049:000016 g032\n"
     "n0sysRet\n"},
};

// A difference in one program does not stop the others, and the trace prints the source, which the
// op text alone would not reveal.
TEST(VaMode, WholePrograms) {
  for (const VaCase& c : kVaCases) {
    SCOPED_TRACE(std::string(c.what) + "\nsource:\n" + c.source);
    VaRun r = runMode(c.source, "va");
    EXPECT_EQ(r.status, 0);
    // Compares the whole output, so extra text before or after the op lines fails as well.
    EXPECT_EQ(r.out, std::string("\n") + c.ops + "\n");
  }
}

// One program that passes the earlier stages but must fail in typing. Here out is the entire
// standard output.
struct VaFailure {
  const char* what;
  const char* source;
  const char* out;
};

// In the first row x counts as a double everywhere, although its first assignment is an int, so
// the shift finds no pattern. In the second the message shows 40 characters from the failing line
// on: 33 of the line, its line break and the first 6 of the asm line, cut off before the call
// address.
const VaFailure kVaFailures[] = {
    {"a variable assigned an int and a double, under an int-only operator", "x = 1 ; x = 2.5 ; k = x >> 1 ;\n",
     "norik_ph0: error: =3 >> k x ##s20#00000001$\n\n"},
    {"a double into an int argument", "printi ( 1.5 ) ;\n",
     "norik_ph0: error: =2 = $if0 ##f40#3FF8000000000000$\nasm \"n\n"},
};

// The exact comparison also shows that no op text is printed before the message, even for
// statements ahead of the failing one.
TEST(VaMode, TypingFailures) {
  for (const VaFailure& c : kVaFailures) {
    SCOPED_TRACE(std::string(c.what) + "\nsource:\n" + c.source);
    VaRun r = runMode(c.source, "va");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
