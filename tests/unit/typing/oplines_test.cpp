// The typing pass: IL text in, op text out (without the leading empty line of the final pass).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csetjmp>
#include <string>

#include "text/state.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

namespace {

// Runs norik_ph0 on IL texts and compares its op text, negative result or fatal message with what
// tables of cases expect. typeIl writes into the shared outBuf and state, and framed adds the
// opening and closing op lines to an expected body. An IL line that fits no op pattern reaches the
// fatal hook, which fatalMessage leaves by longjmp; bad asm text, a bad slot name or a full table
// gives a negative result with state.errPos at the line. Since runs share buffer and state,
// results must be read before the next run. The last tests probe exact capacities.
constexpr int kOutSize = 4 << 20;   // room for a full name table
// Static because 4 MiB is too much for many stacks. Each run overwrites it from the start, so
// typeIl hands back a copy.
char outBuf[kOutSize];
// Reused by every run in this process. The cases still expect names to start at g032 and labels at
// L000000000 each time, so a run must not depend on what an earlier one left here.
FrontEndState state;

// Op text of il, or "result N" for a negative result.
std::string typeIl(const char* il, int* result = nullptr) {
  // Cleared first, so that a non-null errPos after the call was set by this run and not by an
  // earlier one.
  state.errPos = nullptr;
  // The end pointer is one past the last usable byte. A fatal error does not return here: with no
  // hook set it ends the test process.
  int r = norik_ph0(il, outBuf, outBuf + kOutSize, &state);
  if (result) *result = r;
  if (r < 0) return "result " + std::to_string(r);
  // The result counts the characters without the terminating zero, so strlen must agree; a stray
  // zero byte inside the text would show up here as a shorter length.
  EXPECT_EQ(static_cast<size_t>(r), strlen(outBuf));
  return outBuf;
}

// Each of the two frame lines is 9 characters with its line break, which is why a program without
// statements gives a result of 18.
std::string framed(const std::string& body) { return "n0sysEnt\n" + body + "n0sysRet\n"; }

// One row of the op text table. The text in what only labels a failure; il goes to the typer
// unchanged, and ops is compared byte for byte, so blanks, digit case and line breaks all count.
struct TypeCase {
  const char* what;
  const char* il;
  // Left without the frame because PatternSelectionAndEmission adds it through framed. Every op
  // line needs its own line break here.
  const char* ops;  // op lines between n0sysEnt and n0sysRet
};

// Names get numbers by first occurrence, and a name's cell is 32 plus its number. Temporaries use
// up numbers too: with x as 0, $00000000 as 1 and $00001001 as 2, y is 3 and lands in g035. A
// temporary's last three hex digits are its slot and the digits before them its serial, so
// $0002a00f is slot 15, serial 42, written g015:000042. From slot 16 on the cell comes from the
// name number instead. Types are settled over the whole text: $C0 is a double on its first line
// because a later line assigns it one.
const TypeCase kTypeCases[] = {
    // row 0 versus row 43
    {"int copy takes row 0", "\n=2 = x ##s20#0000002A$\n", "s2cp_s20 g032 c##s20#0000002A$\n"},
    {"double copy takes row 43 after row 0 fails", "\n=2 = y ##f40#3FF0000000000000$\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\n"},
    {"copies between variables", "\n=2 = a ##s20#00000001$\n=2 = b a\n",
     "s2cp_s20 g032 c##s20#00000001$\ns2cp_s20 g033 g032\n"},
    // compound assignments and increments write the destination twice
    {"int +=", "\n=2 = a ##s20#00000001$\n=2 = b ##s20#00000002$\n=2 += a b\n",
     "s2cp_s20 g032 c##s20#00000001$\ns2cp_s20 g033 c##s20#00000002$\ns3add_s20 g032 g032 g033\n"},
    {"double -=, *= and /=",
     "\n=2 = d ##f40#3FF0000000000000$\n=2 -= d d\n=2 *= d ##f40#4000000000000000$\n=2 /= d d\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\ns3sub_f40 g032 g032 g032\n"
     "s3mul_f40 g032 g032 c##f40#4000000000000000$\ns3div_f40 g032 g032 g032\n"},
    {"%=, <<= and |= on ints",
     "\n=2 %= m ##s20#00000007$\n=2 <<= m ##s20#00000002$\n=2 |= m m\n",
     "s3mod_s20 g032 g032 c##s20#00000007$\ns3shl_s20 g032 g032 c##s20#00000002$\n"
     "s3or_s20 g032 g032 g032\n"},
    {"increment and decrement", "\n=2 = x ##s20#00000000$\n=1 ++ x\n=1 -- x\n",
     "s2cp_s20 g032 c##s20#00000000$\ns3add_s20 g032 g032 c##s20#00000001$\n"
     "s3sub_s20 g032 g032 c##s20#00000001$\n"},
    // declared types stay whatever is assigned: a double into an int truncates, through f252
    // where a line computes it, and a compound assignment converts the int first
    {"a double copied into a declared int", "\ndecl int n\n=2 = n ##f40#4004000000000000$\n",
     "s2cnv_s20_f40 g032 c##f40#4004000000000000$\n"},
    {"a double result into a declared int", "\ndecl int n\n=2 = d ##f40#4004000000000000$\n=3 * n d d\n",
     "s2cp_f40 g033 c##f40#4004000000000000$\ns3mul_f40 f252 g033 g033\ns2cnv_s20_f40 g032 f252\n"},
    {"a compound assignment of a double to a declared int", "\ndecl int n\n=2 += n ##f40#3FE0000000000000$\n",
     "s2cnv_f40_s20 f252 g032\ns3add_f40 f252 f252 c##f40#3FE0000000000000$\ns2cnv_s20_f40 g032 f252\n"},
    {"an int into a declared double converts", "\ndecl double x\n=2 = x ##s20#00000003$\n",
     "s2cp_f40 g032 c##f40#4008000000000000$\n"},
    // unary operations by a fixed constant
    {"~, ! and unary minus",
     "\n=2 = x ##s20#00000005$\n=2 ~ $00000000 x\n=2 ! $00001000 x\n=2 - $00002000 x\n",
     "s2cp_s20 g032 c##s20#00000005$\ns3xor_s20 g000:000000 g032 c##s20#ffffffff$\n"
     "s3xor_s20 g000:000001 g032 c##s20#ffffffff$\ns3mul_s20 g000:000002 g032 c##s20#ffffffff$\n"},
    {"a temporary in slot 16 or more takes the cell of its name number",
     "\n=2 = $00000010 ##s20#00000001$\n=2 = x ##s20#00000001$\n=2 = $00001fff x\n",
     "s2cp_s20 g032:000000 c##s20#00000001$\ns2cp_s20 g033 c##s20#00000001$\n"
     "s2cp_s20 g034:000001 g033\n"},
    // binary operations and comparisons
    {"int arithmetic into a variable and temporaries",
     "\n=2 = x ##s20#00000003$\n=3 * $00000000 x ##s20#00000002$\n"
     "=3 >> $00001001 $00000000 x\n=3 - y $00001001 ##s20#FFFFFFFB$\n",
     "s2cp_s20 g032 c##s20#00000003$\ns3mul_s20 g000:000000 g032 c##s20#00000002$\n"
     "s3shr_s20 g001:000001 g000:000000 g032\ns3sub_s20 g035 g001:000001 c##s20#FFFFFFFB$\n"},
    {"int comparison writes the row's condition digit",
     "\n=2 = a ##s20#00000001$\n=3 >= $00000000 a ##s20#00000002$\n=3 != $00001000 a a\n",
     "s2cp_s20 g032 c##s20#00000001$\ns4cset_s20_s20 g000:000000 g032 c##s20#00000002$ 3\n"
     "s4cset_s20_s20 g000:000001 g032 g032 1\n"},
    {"double comparison yields an int slot",
     "\n=2 = d ##f40#3FF0000000000000$\n=3 > $00000000 d ##f40#4004000000000000$\n"
     "=3 + e $00000000 ##s20#00000001$\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\n"
     "s4cset_s20_f40 g000:000000 g032 c##f40#4004000000000000$ 5\n"
     "s3add_s20 g034 g000:000000 c##s20#00000001$\n"},
    {"double conversion and division",
     "\n=2 = n ##s20#00000007$\n=2 double $00000000 n\n=3 / q $00000000 ##f40#4004000000000000$\n",
     "s2cp_s20 g032 c##s20#00000007$\ns2cnv_f40_s20 g000:000000 g032\n"
     "s3div_f40 g034 g000:000000 c##f40#4004000000000000$\n"},
    // labels: numbered by first occurrence, jumps and definitions alike
    {"a forward jump numbers its target first",
     "\n=2 = x ##s20#00000000$\nifgoto x ##s20#0000000A$ 3 $L00000005\n:: $L00000001\n"
     "ifgoto x ##s20#0000000A$ 2 $L00000001\n:: $L00000005\n",
     "s2cp_s20 g032 c##s20#00000000$\ns4cjmp_s20 g032 c##s20#0000000A$ 3 L000000000\n"
     "n1label L000000001\ns4cjmp_s20 g032 c##s20#0000000A$ 2 L000000001\nn1label L000000000\n"},
    {"goto shares the numbering",
     "\n:: top\ngoto $L00000002\ngoto top\n:: $L00000002\n",
     "n1label L000000000\nn1jmp L000000001\nn1jmp L000000000\nn1label L000000001\n"},
    {"double jump; the condition is written by its first character",
     "\n=2 = d ##f40#3FF0000000000000$\nifgoto d ##f40#3FF8000000000000$ 04 out\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\ns4cjmp_f40 g032 c##f40#3FF8000000000000$ 0 L000000000\n"},
    {"a truth test of a temporary",
     "\n=2 = x ##s20#00000001$\n=3 & $00000000 x ##s20#00000001$\n"
     "ifgoto $00000000 ##s20#00000001$ 7 done\n:: done\n",
     "s2cp_s20 g032 c##s20#00000001$\ns3and_s20 g000:000000 g032 c##s20#00000001$\n"
     "s4cjmp_s20 g000:000000 c##s20#00000001$ 7 L000000000\nn1label L000000000\n"},
    // operand forms
    {"argument and result slots of a built-in call",
     "\n=2 = $if0 ##s20#00000001$\n=2 = $if2 ##s20#00000003$\n=2 = $ff1 ##f40#3FF0000000000000$\n"
     "asm \"n1call_ext c0x0804a1b0\"\n=2 = x $if0\n",
     "s2cp_s20 i240 c##s20#00000001$\ns2cp_s20 i242 c##s20#00000003$\n"
     "s2cp_f40 f241 c##f40#3FF0000000000000$\nn1call_ext c0x0804a1b0\ns2cp_s20 g032 i240\n"},
    {"a temporary keeps its slot and serial; hex digits in either case",
     "\n=2 = $0002a00f ##s20#00000001$\n=3 + $0002B00E $0002a00f $0002a00f\n",
     "s2cp_s20 g015:000042 c##s20#00000001$\ns3add_s20 g014:000043 g015:000042 g015:000042\n"},
    {"text after the last operand a row consumes is dropped",
     "\n=2 = x ##s20#00000001$ y z\n", "s2cp_s20 g032 c##s20#00000001$\n"},
    // asm lines are copied through
    {"an asm line with empty text makes an empty op line", "\nasm \"\"\n", "\n"},
    {"an asm statement followed by an IL line on the same text line",
     "\nasm \"n1align 16\" =2 = x ##s20#00000001$\n", "n1align 16\ns2cp_s20 g032 c##s20#00000001$\n"},
    {"the text of an asm line is neither checked nor typed",
     "\nasm  \"s2cp_s20 g099  c##s20#00000001$\"\n", "s2cp_s20 g099  c##s20#00000001$\n"},
    {"a program ending with a built-in call",
     "\n=2 = $if0 ##s20#00000001$\nasm \"n1call_ext c0x00001234\"\n",
     "s2cp_s20 i240 c##s20#00000001$\nn1call_ext c0x00001234\n"},
    // the rows of doubles as C has them, the inline math built-ins and the string argument
    {"double negation and increments, a register variable too",
     "\n=2 = d ##f40#3FF0000000000000$\n=2 - $00000000 d\n=1 ++ d\n=1 -- $f01\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\ns2neg_f40 g000:000000 g032\n"
     "s3add_f40 g032 g032 c##f40#3FF0000000000000$\ns3sub_f40 f001 f001 c##f40#3FF0000000000000$\n"},
    {"int of a double truncates; int of an int copies",
     "\n=2 = d ##f40#3FF0000000000000$\n=2 int k d\n=2 int j k\n=2 int $i00 d\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\ns2cnv_s20_f40 g033 g032\ns2cp_s20 g034 g033\n"
     "s2cnv_s20_f40 i000 g032\n"},
    {"an int constant meeting a double becomes a double constant, on either side",
     "\n=2 = d ##f40#3FF0000000000000$\n=3 * x d ##s20#00000003$\n=3 - y ##s20#FFFFFFFF$ d\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\ns3mul_f40 g033 g032 c##f40#4008000000000000$\n"
     "s3sub_f40 g034 c##f40#BFF0000000000000$ g032\n"},
    {"an int variable meeting a double is converted into f252 by the line before",
     "\n=2 = n ##s20#00000002$\n=2 = d ##f40#3FF0000000000000$\n=3 / x n d\n=3 + y d $i01\n",
     "s2cp_s20 g032 c##s20#00000002$\ns2cp_f40 g033 c##f40#3FF0000000000000$\n"
     "s2cnv_f40_s20 f252 g032\ns3div_f40 g034 f252 g033\n"
     "s2cnv_f40_s20 f252 i001\ns3add_f40 g035 g033 f252\n"},
    {"mixed comparisons into an int and mixed jumps",
     "\n=2 = n ##s20#00000002$\n=2 = d ##f40#3FF0000000000000$\n=3 < c n d\n=3 >= e d ##s20#00000003$\n"
     "ifgoto d n 4 L\nifgoto ##s20#00000001$ d 0 L\n",
     "s2cp_s20 g032 c##s20#00000002$\ns2cp_f40 g033 c##f40#3FF0000000000000$\n"
     "s2cnv_f40_s20 f252 g032\ns4cset_s20_f40 g034 f252 g033 2\n"
     "s4cset_s20_f40 g035 g033 c##f40#4008000000000000$ 3\n"
     "s2cnv_f40_s20 f252 g032\ns4cjmp_f40 g033 f252 4 L000000000\n"
     "s4cjmp_f40 c##f40#3FF0000000000000$ g033 0 L000000000\n"},
    {"inline math built-ins",
     "\n=2 = d ##f40#3FF0000000000000$\n=2 sqrt a d\n=2 sin b a\n=2 cos c b\n=2 fabs e c\n"
     "=2 floor f e\n=3 atan2 g f d\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\ns2sqrt_f40 g033 g032\ns2sin_f40 g034 g033\n"
     "s2cos_f40 g035 g034\ns2fabs_f40 g036 g035\ns2floor_f40 g037 g036\ns3atan2_f40 g038 g037 g032\n"},
    {"a double result of a called built-in, and a string argument",
     "\n=2 = $ff0 ##f40#3FF0000000000000$\nasm \"n1call_ext c0x00001234\"\n=2 = y $ff0\n"
     "=2 = $if0 ##str#48690A$\n",
     "s2cp_f40 f240 c##f40#3FF0000000000000$\nn1call_ext c0x00001234\ns2cp_f40 g032 f240\n"
     "s2cp_s20 i240 c##str#48690A$\n"},
    // an int assigned to a double variable is converted: a constant here, a value by a line
    {"an int constant and an int variable copied into a double, a register variable too",
     "\n=2 = d ##s20#00000000$\n=2 = n ##s20#00000003$\n=2 = d n\n=2 = d ##f40#3FE0000000000000$\n"
     "=2 = $f02 ##s20#FFFFFFFF$\n=2 = $f02 $i01\n",
     "s2cp_f40 g032 c##f40#0000000000000000$\ns2cp_s20 g033 c##s20#00000003$\ns2cnv_f40_s20 g032 g033\n"
     "s2cp_f40 g032 c##f40#3FE0000000000000$\ns2cp_f40 f002 c##f40#BFF0000000000000$\ns2cnv_f40_s20 f002 i001\n"},
    {"a name of the compiler's own that is assigned a double converts its int too",
     "\n=2 = $C0 ##s20#00000001$\n=2 = $C0 ##f40#3FE0000000000000$\n=2 = n ##s20#00000003$\n=2 = $C0 n\n",
     "s2cp_f40 g032 c##f40#3FF0000000000000$\ns2cp_f40 g032 c##f40#3FE0000000000000$\n"
     "s2cp_s20 g033 c##s20#00000003$\ns2cnv_f40_s20 g032 g033\n"},
    {"compound assignments of ints to a double",
     "\n=2 = d ##f40#3FE0000000000000$\n=2 = n ##s20#00000003$\n=2 += d ##s20#00000001$\n=2 -= d n\n"
     "=2 *= d ##s20#FFFFFFFE$\n=2 /= d n\n",
     "s2cp_f40 g032 c##f40#3FE0000000000000$\ns2cp_s20 g033 c##s20#00000003$\n"
     "s3add_f40 g032 g032 c##f40#3FF0000000000000$\ns2cnv_f40_s20 f252 g033\ns3sub_f40 g032 g032 f252\n"
     "s3mul_f40 g032 g032 c##f40#C000000000000000$\ns2cnv_f40_s20 f252 g033\ns3div_f40 g032 g032 f252\n"},
    {"an int result into a double variable goes through i252, as C divides ints first",
     "\n=2 = d ##f40#3FE0000000000000$\n=2 = n ##s20#00000003$\n=3 / d n ##s20#00000002$\n"
     "=3 % d n n\n=3 < d d ##f40#3FF0000000000000$\n=3 == d n d\n=3 + $f00 n n\n",
     "s2cp_f40 g032 c##f40#3FE0000000000000$\ns2cp_s20 g033 c##s20#00000003$\n"
     "s3div_s20 i252 g033 c##s20#00000002$\ns2cnv_f40_s20 g032 i252\n"
     "s3mod_s20 i252 g033 g033\ns2cnv_f40_s20 g032 i252\n"
     "s4cset_s20_f40 i252 g032 c##f40#3FF0000000000000$ 2\ns2cnv_f40_s20 g032 i252\n"
     "s2cnv_f40_s20 f252 g033\ns4cset_s20_f40 i252 f252 g032 0\ns2cnv_f40_s20 g032 i252\n"
     "s3add_s20 i252 g033 g033\ns2cnv_f40_s20 f000 i252\n"},
    {"an int prefix result into a double variable goes through i252 too",
     "\n=2 = d ##f40#3FE0000000000000$\n=2 = n ##s20#00000003$\n=2 ~ d n\n=2 - d n\n=2 int d d\n",
     "s2cp_f40 g032 c##f40#3FE0000000000000$\ns2cp_s20 g033 c##s20#00000003$\n"
     "s3xor_s20 i252 g033 c##s20#ffffffff$\ns2cnv_f40_s20 g032 i252\n"
     "s3mul_s20 i252 g033 c##s20#ffffffff$\ns2cnv_f40_s20 g032 i252\n"
     "s2cnv_s20_f40 i252 g032\ns2cnv_f40_s20 g032 i252\n"},
};

// Rows are checked with EXPECT, so a mismatch in one does not hide the others. A row that ends in
// a fatal message would stop the whole process, because no hook is installed here.
TEST(OpLines, PatternSelectionAndEmission) {
  for (const TypeCase& c : kTypeCases) {
    // Adds the row's label and IL to a failure report, as the assertion alone would not tell which
    // row it came from.
    SCOPED_TRACE(std::string(c.what) + "\nIL:" + c.il);
    EXPECT_EQ(typeIl(c.il), framed(c.ops));
  }
}

// A program without statements still needs its frame, whether the text is empty, a single line
// break or nothing but white space.
TEST(OpLines, EmptyPrograms) {
  int r = 0;
  EXPECT_EQ(typeIl("", &r), framed(""));
  EXPECT_EQ(r, 18);
  EXPECT_EQ(typeIl("\n", &r), framed(""));
  // Blank lines, with tabs or a carriage return in them, produce no op line at all. That differs
  // from an asm line with empty text, which does produce an empty one.
  EXPECT_EQ(typeIl("\n  \t\n\n \r\n", &r), framed(""));
  EXPECT_EQ(r, 18);
}

// The worked example of a whole program: while loop, if goto, double division.
TEST(OpLines, WholeProgram) {
  // The name numbers run x 0, s 1, $00000000 2, y 3, $00001000 4, $00002001 5, z 6, so y is g035
  // and z is g038. The variable s has no plain assignment; its compound assignment is enough to
  // give it a type and a cell.
  const char* il =
      "\n=2 = x ##s20#00000000$\nifgoto x ##s20#0000000A$ 3 $L00000003\n:: $L00000000\n"
      "=2 += s x\n=1 ++ x\nifgoto x ##s20#0000000A$ 2 $L00000000\n:: $L00000002\n"
      ":: $L00000003\n=3 * $00000000 x ##s20#00000002$\n=3 + y $00000000 ##s20#0000000C$\n"
      "=3 & $00001000 y ##s20#00000001$\nifgoto $00001000 ##s20#00000001$ 7 done\n"
      "=2 double $00002001 y\n=3 / z $00002001 ##f40#4004000000000000$\n:: done\n";
  // Labels are numbered by where they are first met, not by their own digits: $L00000003 appears
  // first in a jump and becomes 0, $L00000000 becomes 1, $L00000002 becomes 2 and done becomes 3.
  EXPECT_EQ(typeIl(il), framed("s2cp_s20 g032 c##s20#00000000$\n"
                               "s4cjmp_s20 g032 c##s20#0000000A$ 3 L000000000\n"
                               "n1label L000000001\n"
                               "s3add_s20 g033 g033 g032\n"
                               "s3add_s20 g032 g032 c##s20#00000001$\n"
                               "s4cjmp_s20 g032 c##s20#0000000A$ 2 L000000001\n"
                               "n1label L000000002\n"
                               "n1label L000000000\n"
                               "s3mul_s20 g000:000000 g032 c##s20#00000002$\n"
                               "s3add_s20 g035 g000:000000 c##s20#0000000C$\n"
                               "s3and_s20 g000:000001 g035 c##s20#00000001$\n"
                               "s4cjmp_s20 g000:000001 c##s20#00000001$ 7 L000000003\n"
                               "s2cnv_f40_s20 g001:000002 g035\n"
                               "s3div_f40 g038 g001:000002 c##f40#4004000000000000$\n"
                               "n1label L000000003\n"));
}

// Fatal messages: the fatal hook jumps back here instead of ending the test process.
jmp_buf fatalJump;
// Does not return to norik_ph0, whose run is abandoned halfway. The jump is valid only while the
// fatalMessage call that filled fatalJump is still active, so the hook must not stay installed
// after that call.
void jumpBack() { longjmp(fatalJump, 1); }

// Returns everything printed up to the fatal error, or a fixed text that equals no expected
// message when the run ends normally. Both ways out must remove the hook and end the capture,
// since the next call starts a capture of its own and the test framework allows only one at a
// time.
std::string fatalMessage(const char* il) {
  testing::internal::CaptureStdout();
  setFatalHook(jumpBack);
  // setjmp returns 0 on the direct call and 1 when jumpBack jumps here, so the typer runs in the
  // first branch and the code below the branch handles the fatal case. The jump target has to be
  // filled before the typer can call the hook.
  if (setjmp(fatalJump) == 0) {
    norik_ph0(il, outBuf, outBuf + kOutSize, &state);
    setFatalHook(nullptr);
    // The captured text is dropped, but the call is still needed to give standard output back to
    // the test program.
    testing::internal::GetCapturedStdout();
    return "(no fatal message)";
  }
  // Reached only through the jump. Without this, a fatal error in a later test would jump into a
  // call that has already returned.
  setFatalHook(nullptr);
  return testing::internal::GetCapturedStdout();
}

// One text that must end in a fatal error. The message is the complete captured output, so
// anything else printed during the run would fail the row too.
struct FatalCase {
  const char* what;
  const char* il;
  const char* message;
};

// A message is a fixed prefix, the IL from the start of the failing line, and a line break. The
// failing line is the last one in each row, so the first of the two closing line breaks belongs to
// the IL and the second to the message. Several rows mark where conversion stops: an int variable
// copied to a double variable is converted, but copied to the argument slot $ff1 it is an error,
// and an int result may go into a double variable while a double result may not go into the
// register $i00.
const FatalCase kFatalCases[] = {
    {"a double copied into an int slot", "\n=2 = b ##f40#3FF0000000000000$\n=2 = $if0 b\n",
     "norik_ph0: error: =2 = $if0 b\n\n"},
    {"an int copied into a double slot", "\n=2 = $ff0 ##s20#00000001$\n",
     "norik_ph0: error: =2 = $ff0 ##s20#00000001$\n\n"},
    {"double of a double", "\n=2 = d ##f40#3FF0000000000000$\n=2 double t d\n",
     "norik_ph0: error: =2 double t d\n\n"},
    {"an int plus a double into an int register", "\n=2 = i ##s20#00000001$\n=3 + $i00 i ##f40#3FF0000000000000$\n",
     "norik_ph0: error: =3 + $i00 i ##f40#3FF0000000000000$\n\n"},
    {"an int-only compound assignment on a variable assigned a double",
     "\n=2 = d ##s20#00000001$\n=2 = d ##f40#3FF0000000000000$\n=2 <<= d ##s20#00000001$\n",
     "norik_ph0: error: =2 <<= d ##s20#00000001$\n\n"},
    {"an int-only result operator on a double variable, into a double variable",
     "\n=2 = d ##f40#3FF0000000000000$\n=3 % d d ##s20#00000002$\n",
     "norik_ph0: error: =3 % d d ##s20#00000002$\n\n"},
    {"an int into a double argument slot of a built-in, as a variable",
     "\n=2 = n ##s20#00000001$\n=2 = $ff1 n\n",
     "norik_ph0: error: =2 = $ff1 n\n\n"},
    {"a read of a name that is never assigned", "\nifgoto never ##s20#00000001$ 2 L\n",
     "norik_ph0: error: ifgoto never ##s20#00000001$ 2 L\n\n"},
    {"no double rows for %, shifts, bit operations",
     "\n=2 = d ##f40#3FF0000000000000$\n=3 << t d ##s20#00000001$\n",
     "norik_ph0: error: =3 << t d ##s20#00000001$\n\n"},
    {"a double is no condition, not even beside the int constant of a truth test",
     "\n=2 = d ##f40#3FF0000000000000$\nifgoto d ##s20#00000001$ 7 L\n",
     "norik_ph0: error: ifgoto d ##s20#00000001$ 7 L\n\n"},
    {"a math built-in of an int", "\n=2 = i ##s20#00000001$\n=2 sqrt t i\n",
     "norik_ph0: error: =2 sqrt t i\n\n"},
    {"a string anywhere but a built-in's int slot", "\n=2 = d ##f40#3FF0000000000000$\n=2 = d ##str#41$\n",
     "norik_ph0: error: =2 = d ##str#41$\n\n"},
    {"prefix + has no row", "\n=2 + t ##s20#00000001$\n",
     "norik_ph0: error: =2 + t ##s20#00000001$\n\n"},
    {"a line missing its operands", "\n=2 = x\n", "norik_ph0: error: =2 = x\n\n"},
    {"a label line without its label", "\n:: \n", "norik_ph0: error: :: \n\n"},
    {"an unknown line", "\nwhile x\n", "norik_ph0: error: while x\n\n"},
};

// Each row leaves its run by longjmp and the next begins on the same state, so the loop also
// requires that an abandoned run does not disturb the one after it.
TEST(OpLines, FatalMessages) {
  for (const FatalCase& c : kFatalCases) {
    SCOPED_TRACE(std::string(c.what) + "\nIL:" + c.il);
    EXPECT_EQ(fatalMessage(c.il), c.message);
  }
}

// Covers the path without a hook, where the fatal error exits with status 1. It relies on
// fatalMessage having set the hook back to null if that ran earlier in the same process.
TEST(TyperDeath, FatalMessageEndsTheProcess) {
  // The statement runs in a child process, so neither its exit nor its redirected standard output
  // touches the test program. The pattern only has to match part of the output.
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the message goes to standard output; the death test reads standard error
        norik_ph0("\n=2 double t ##f40#3FF0000000000000$\n", outBuf, outBuf + kOutSize, &state);
      },
      testing::ExitedWithCode(1), "norik_ph0: error: =2 double t");
}

// One text that must come back as a negative result instead of a fatal message. Both the code and
// the place of the error are checked.
struct ErrorCase {
  const char* what;
  const char* il;
  int result;
  // Must be no longer than the IL that remains from the error position, because the test reads
  // exactly this many characters from there.
  const char* errLine;  // start of the text at errPos
};

// These texts fail while being read, before any op pattern could be chosen. In the row that ends
// right after asm, the closing zero stands where the quote is looked for, so the scan has to stop
// there.
const ErrorCase kErrorCases[] = {
    {"asm without a quote", "\n=2 = x ##s20#00000001$\nasm x\n", kErrOperand, "asm x"},
    {"asm without its closing quote", "\nasm \"n1align 4\n", kErrOperand, "asm \"n1align 4"},
    {"asm at the end of the text", "\nasm", kErrOperand, "asm"},
    {"a malformed int slot name", "\n=2 = $ixx ##s20#00000001$\n", kErrOperand, "=2 = $ixx"},
};

TEST(OpLines, ErrorResults) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(std::string(c.what) + "\nIL:" + c.il);
    int r = 0;
    // The returned string is ignored, since it would only repeat the number that r receives.
    typeIl(c.il, &r);
    EXPECT_EQ(r, c.result);
    // An ASSERT, because the next line reads through the pointer. typeIl set it to null before the
    // run, so this also proves that the failing run set it.
    ASSERT_NE(state.errPos, nullptr);
    // errPos points into the IL text itself, so that text must still exist here; a row's string
    // literal does.
    EXPECT_EQ(std::string(state.errPos, strlen(c.errLine)), c.errLine);
  }
}

// IL text with n lines that each define a new label.
std::string manyLabels(int n) {
  // The names l0, l1 and so on are all different, so n lines take exactly n entries of the label
  // table. With n of 0 only the opening line break is left.
  std::string il = "\n";
  for (int i = 0; i < n; i++) il += ":: l" + std::to_string(i) + "\n";
  return il;
}

// Exactly kMaxLabels labels must fit and one more must fail, at the line that brings it.
TEST(OpLines, LabelTableCapacity) {
  int r = 0;
  std::string fits = manyLabels(kMaxLabels);
  std::string out = typeIl(fits.c_str(), &r);
  ASSERT_GT(r, 0);
  // The text needs 29 bytes: 9 up to the L, 9 digits, a line break, 9 for the closing op line and
  // the terminating zero.
  char last[32];
  // Numbers start at 0, so the last label that fits is kMaxLabels - 1. Including the closing op
  // line in the search proves that nothing was written after it.
  snprintf(last, sizeof last, "n1label L%09d\nn0sysRet\n", kMaxLabels - 1);
  EXPECT_NE(out.find(last), std::string::npos);

  // Kept in a named string because errPos still points into it after the call.
  std::string over = manyLabels(kMaxLabels + 1);
  typeIl(over.c_str(), &r);
  EXPECT_EQ(r, kErrRange);
  // The first label that does not fit is the one numbered kMaxLabels. The line break is compared
  // as well, so that a longer name with the same beginning cannot pass.
  std::string extra = ":: l" + std::to_string(kMaxLabels) + "\n";
  EXPECT_EQ(std::string(state.errPos, extra.size()), extra);
}

TEST(OpLines, NameTableCapacity) {
  // 65,535 names fill the table during inference; a jump (not swept) brings one more.
  std::string il = "\n";
  // Every name is assigned an int, so each takes one table entry and has a type. The same text is
  // extended in three ways below.
  for (int i = 0; i < kMaxNames; i++) il += "=2 = v" + std::to_string(i) + " ##s20#00000001$\n";
  int r = 0;
  std::string lastName = "v" + std::to_string(kMaxNames - 1);
  // The jump reads a name that is already in the table, so a full table must still accept it. The
  // joined text is a temporary, which is fine because errPos is not read after a success.
  std::string out = typeIl((il + "ifgoto " + lastName + " ##s20#00000001$ 2 L\n").c_str(), &r);
  ASSERT_GT(r, 0);
  // With 32 as the first cell, the last name has 32 + 65,534 = 65566. The number is past three
  // digits, so it needs no padding as g032 does.
  std::string slot = "g" + std::to_string(kNamedCellFirst + kMaxNames - 1);
  // Looks for the assignment and the jump side by side, which shows that both lines resolve the
  // name to the same cell.
  EXPECT_NE(out.find("s2cp_s20 " + slot + " c##s20#00000001$\ns4cjmp_s20 " + slot), std::string::npos);

  // A read of a name that is never assigned is otherwise a fatal error. Here the full table is
  // noticed first, so a result comes back.
  std::string over = il + "ifgoto extra ##s20#00000001$ 2 L\n";
  typeIl(over.c_str(), &r);
  EXPECT_EQ(r, kErrRange);
  EXPECT_EQ(std::string(state.errPos, 12), "ifgoto extra");

  over = il + "=2 = w ##s20#00000001$\n";  // full during inference
  typeIl(over.c_str(), &r);
  EXPECT_EQ(r, kErrRange);
  EXPECT_EQ(std::string(state.errPos, 6), "=2 = w");
}

// The buffer limits are exact to the byte, so changing the frame lines or the terminating zero
// changes the numbers here.
TEST(OpLines, OutputBound) {
  const char* il = "\n=2 = x ##s20#00000001$\n=2 = y x\n";
  std::string full = framed("s2cp_s20 g032 c##s20#00000001$\ns2cp_s20 g033 g032\n");
  // Room for the framing but not for a line and its margin.
  EXPECT_EQ(norik_ph0(il, outBuf, outBuf + 100, &state), kErrMargin);
  // The first line needs only 31 bytes after the 9 of the opening, far below 100. It fails all the
  // same, since the space asked for before a line is a margin and not the line's own length.
  EXPECT_EQ(std::string(state.errPos, 6), "=2 = x");
  EXPECT_EQ(norik_ph0("", outBuf, outBuf + 5, &state), kErrMargin);
  // 18 characters and the terminating zero fill all 19 bytes. With one byte less, as in the next
  // check, the zero no longer fits.
  EXPECT_EQ(norik_ph0("", outBuf, outBuf + 19, &state), 18);
  EXPECT_EQ(norik_ph0("", outBuf, outBuf + 18, &state), kErrMargin);
  // A long asm text needs only its own length.
  std::string longAsm = "\nasm \"" + std::string(300, 'a') + "\"\n";
  // The opening takes 9 bytes, the 300 letters and their line break 301, the closing 9 and the
  // terminating zero 1. The result leaves out the zero, so it is 319 in a buffer of 320.
  EXPECT_EQ(norik_ph0(longAsm.c_str(), outBuf, outBuf + 9 + 301 + 10, &state), 9 + 301 + 9);
  // The asm line itself fits exactly, but nothing is left for the closing op line.
  EXPECT_EQ(norik_ph0(longAsm.c_str(), outBuf, outBuf + 9 + 301, &state), kErrMargin);
  // The same text succeeds with the full buffer, so the failure above came from the space and not
  // from the IL.
  EXPECT_EQ(typeIl(il), full);
}

}  // namespace
