// The final op pass: op text in, op text out behind one empty line, with int jumps on known
// constants settled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/text.h"
#include "typing/typing.h"

namespace {

// Jump on g032 against 1 with condition k, and its two settled forms (same length, label kept
// in its column).
#define JMP(k) "s4cjmp_s20 g032 c##s20#00000001$ " #k " L000000000\n"
// Five letters and 30 blanks put the label at offset 35, the column it has in JMP: 11 characters
// of op name, 5 of g032, 17 of constant and 2 of condition, each with its blank.
#define TAKEN "n1jmp                              L000000000\n"
// A jump that is never taken differs from JMP only in its first character, '/' for 's', so the
// line keeps its length and its operands stay readable.
#define NEVER(k) "/4cjmp_s20 g032 c##s20#00000001$ " #k " L000000000\n"
// v must be a string literal, since it is joined to its neighbours, while JMP takes a bare digit
// and turns it into text itself.
#define CP(v) "s2cp_s20 g032 c##s20#" v "$\n"
// Both sizes include the NUL, so they compare as line lengths. The check holds for one-character
// conditions; a longer one would shift the label column of JMP and NEVER.
static_assert(sizeof(TAKEN) == sizeof(JMP(7)), "a settled jump keeps its length");

struct FoldCase {
  const char* what;
  const char* in;
  const char* out;  // without the leading empty line
};

// Each jump is judged by the nearest write of its first operand above it. With 1 in g032 and 1 in
// the jump, conditions 0, 4 and 7 are taken and 1 and 6 are not; FFFFFFFF counts as -1, so it is
// below 0 and also at most 1. A jump that must be kept appears unchanged in both texts. The cases
// that stop the scan place the constant copy above the stopping line, so a scan that ran too far
// would settle the jump and fail the comparison.
const FoldCase kFoldCases[] = {
    {"framing only", "n0sysEnt\nn0sysRet\n", "n0sysEnt\nn0sysRet\n"},
    {"1 & 1 is not 0: taken",
     "s2cp_s20 g001:000004 c##s20#00000001$\ns4cjmp_s20 g001:000004 c##s20#00000001$ 7 L000000002\n",
     "s2cp_s20 g001:000004 c##s20#00000001$\n"
     "n1jmp                                     L000000002\n"},
    {"1 & 1 is not 0: condition 6 is never taken",
     "s2cp_s20 g001:000004 c##s20#00000001$\ns4cjmp_s20 g001:000004 c##s20#00000001$ 6 L000000002\n",
     "s2cp_s20 g001:000004 c##s20#00000001$\n/4cjmp_s20 g001:000004 c##s20#00000001$ 6 L000000002\n"},
    {"signed comparison: -1 < 0",
     "n0sysEnt\ns2cp_s20 g032 c##s20#FFFFFFFF$\ns4cjmp_s20 g032 c##s20#00000000$ 2 L000000000\n",
     "n0sysEnt\ns2cp_s20 g032 c##s20#FFFFFFFF$\nn1jmp                              L000000000\n"},
    {"lower-case constants", "n0sysEnt\n" CP("ffffffff") JMP(4), "n0sysEnt\n" CP("ffffffff") TAKEN},
    {"a condition outside 0..7 is never taken", "n0sysEnt\n" CP("00000001") JMP(9),
     "n0sysEnt\n" CP("00000001") NEVER(9)},
    // where the backward scan stops
    {"a label in between keeps the jump", "n0sysEnt\n" CP("00000001") "n1label L000000001\n" JMP(7),
     "n0sysEnt\n" CP("00000001") "n1label L000000001\n" JMP(7)},
    {"a call in between keeps the jump",
     "n0sysEnt\n" CP("00000001") "n1call_ext c0x0804a1b0\n" JMP(7),
     "n0sysEnt\n" CP("00000001") "n1call_ext c0x0804a1b0\n" JMP(7)},
    {"an arithmetic write of the operand keeps the jump",
     "n0sysEnt\n" CP("00000001") "s3add_s20 g032 g032 c##s20#00000001$\n" JMP(7),
     "n0sysEnt\n" CP("00000001") "s3add_s20 g032 g032 c##s20#00000001$\n" JMP(7)},
    {"a comparison written into the operand keeps the jump",
     "n0sysEnt\n" CP("00000001") "s4cset_s20_s20 g032 g033 g034 2\n" JMP(7),
     "n0sysEnt\n" CP("00000001") "s4cset_s20_s20 g032 g033 g034 2\n" JMP(7)},
    {"a copy of a variable keeps the jump", "n0sysEnt\ns2cp_s20 g032 g033\n" JMP(7),
     "n0sysEnt\ns2cp_s20 g032 g033\n" JMP(7)},
    {"the entry line ends the scan", "s2cp_s20 g032 c##s20#00000001$\nn0sysEnt\n" JMP(7),
     "s2cp_s20 g032 c##s20#00000001$\nn0sysEnt\n" JMP(7)},
    {"the text's start ends the scan", JMP(7) "\n  \n" JMP(6), JMP(7) "\n  \n" JMP(6)},
    // what the backward scan passes over
    {"writes of other slots, other jumps, n1jmp, comments, n1align",
     "n0sysEnt\n" CP("00000001") "s3add_s20 g033 g032 g032\ns4cset_s20_f40 g034 g040 g041 0\n"
     "s2cnv_f40_s20 g001:000002 g032\ns4cjmp_s20 g033 g035 2 L000000004\nn1jmp L000000005\n"
     "/4cjmp_s20 g032 c##s20#00000001$ 2 L000000003\nn1align 16\n" JMP(0),
     "n0sysEnt\n" CP("00000001") "s3add_s20 g033 g032 g032\ns4cset_s20_f40 g034 g040 g041 0\n"
     "s2cnv_f40_s20 g001:000002 g032\ns4cjmp_s20 g033 g035 2 L000000004\nn1jmp L000000005\n"
     "/4cjmp_s20 g032 c##s20#00000001$ 2 L000000003\nn1align 16\n" TAKEN},
    {"empty and blank lines", "n0sysEnt\n" CP("00000001") "\n \t \n" JMP(1),
     "n0sysEnt\n" CP("00000001") "\n \t \n" NEVER(1)},
    {"a jump settled earlier is passed over", "n0sysEnt\n" CP("00000001") JMP(7) JMP(6),
     "n0sysEnt\n" CP("00000001") TAKEN NEVER(6)},
    {"a write of the same slot under another serial is another operand",
     "s2cp_s20 g001:000004 c##s20#00000001$\ns3add_s20 g001:000009 g032 g032\n"
     "s4cjmp_s20 g001:000004 c##s20#00000001$ 6 L000000002\n",
     "s2cp_s20 g001:000004 c##s20#00000001$\ns3add_s20 g001:000009 g032 g032\n"
     "/4cjmp_s20 g001:000004 c##s20#00000001$ 6 L000000002\n"},
    {"indented lines keep their indentation",
     "  s2cp_s20 g032 c##s20#00000001$\n\t" JMP(7),
     "  s2cp_s20 g032 c##s20#00000001$\n\t" TAKEN},
    // jumps that are never settled
    {"a jump on doubles",
     "n0sysEnt\ns2cp_f40 g032 c##f40#3FF0000000000000$\n"
     "s4cjmp_f40 g032 c##f40#3FF0000000000000$ 0 L000000000\n",
     "n0sysEnt\ns2cp_f40 g032 c##f40#3FF0000000000000$\n"
     "s4cjmp_f40 g032 c##f40#3FF0000000000000$ 0 L000000000\n"},
    {"a jump whose first operand is a constant",
     "n0sysEnt\ns4cjmp_s20 c##s20#00000001$ c##s20#00000001$ 0 L000000000\n",
     "n0sysEnt\ns4cjmp_s20 c##s20#00000001$ c##s20#00000001$ 0 L000000000\n"},
    {"a jump whose second operand is not a constant",
     "n0sysEnt\n" CP("00000001") "s4cjmp_s20 g032 g033 0 L000000000\n",
     "n0sysEnt\n" CP("00000001") "s4cjmp_s20 g032 g033 0 L000000000\n"},
    {"a jump line without its label", "n0sysEnt\n" CP("00000001") "s4cjmp_s20 g032 c##s20#00000001$ 7\n",
     "n0sysEnt\n" CP("00000001") "s4cjmp_s20 g032 c##s20#00000001$ 7\n"},
    {"a constant that is not an int constant",
     "n0sysEnt\ns2cp_s20 g032 c0x00000001\n" JMP(7), "n0sysEnt\ns2cp_s20 g032 c0x00000001\n" JMP(7)},
};

// Shared by the tests here; each call writes from the start, so a result must be checked before
// the next call.
char dst[1 << 16];

TEST(FinalPass, Folding) {
  for (const FoldCase& c : kFoldCases) {
    SCOPED_TRACE(std::string(c.what) + "\nin:\n" + c.in);
    int r = foldConstJumps(c.in, dst, dst + sizeof dst);
    // The pass puts one newline in front of the text, which the table leaves out to keep its
    // entries short.
    std::string expected = std::string("\n") + c.out;
    EXPECT_EQ(std::string(dst), expected);
    // The result is the length of the output without its NUL.
    EXPECT_EQ(r, static_cast<int>(expected.size()));
  }
}

TEST(FinalPass, EveryCondition) {
  // A = 3 against B = 5 for each code: == != < >= <= > (A&B)==0 (A&B)!=0.
  const bool taken[8] = {false, true, true, false, true, false, false, true};
  for (int k = 0; k < 8; k++) {
    SCOPED_TRACE(k);
    // The constant copy stands directly above the jump, so each code reaches the comparison and
    // none is kept for want of a known value.
    std::string in = "n0sysEnt\ns2cp_s20 g032 c##s20#00000003$\ns4cjmp_s20 g032 c##s20#00000005$ " +
                     std::to_string(k) + " L000000007\n";
    foldConstJumps(in.c_str(), dst, dst + sizeof dst);
    // Offset 10 is the start of the copy line: one leading newline and the nine characters of the
    // n0sysEnt line. The jump begins after the next newline.
    const char* jump = strchr(dst + 10, '\n') + 1;
    EXPECT_EQ(std::string(jump, 5), taken[k] ? "n1jmp" : "/4cjm");
    // Whichever way the jump is settled, the text grows by the leading newline alone.
    EXPECT_EQ(strlen(dst), in.size() + 1);
  }
}

TEST(FinalPass, LeadingEmptyLineAndBound) {
  const char* in = "\n\n\nn0sysEnt\nn0sysRet\n";
  // The three newlines in front become one: 1 + 9 + 9 = 19 characters.
  ASSERT_EQ(foldConstJumps(in, dst, dst + sizeof dst), 19);
  EXPECT_STREQ(dst, "\nn0sysEnt\nn0sysRet\n");
  // Even an empty text gets its newline.
  EXPECT_EQ(foldConstJumps("", dst, dst + sizeof dst), 1);
  EXPECT_STREQ(dst, "\n");
  // The copy needs the text, the leading newline and the NUL.
  memset(dst, 'x', 32);
  // 19 bytes would hold the text but not its NUL. One byte more is enough, although the input with
  // its three newlines is 21 characters long: the bound is measured on the output.
  EXPECT_EQ(foldConstJumps(in, dst, dst + 19), kErrMargin);
  // The room is checked before the first write, so a refused call leaves the buffer as it was.
  EXPECT_EQ(dst[0], 'x');
  EXPECT_EQ(foldConstJumps(in, dst, dst + 20), 19);
}

}  // namespace
