// kPh0Patterns: the whole IL-to-op translation of the typing pass, one row per IL form and type.
//
// Row language: {IL pattern, op name, signature}. The pattern is the start of the IL line,
// operator and its trailing space included. The signature is read from left to right:
//
//   @i  int operand: checked by the int test, written, consumed
//   @f  double operand: checked by the double test, written, consumed
//   @I  @F  the same operand written without check and not consumed, so the next item writes
//           it again: a compound assignment names its destination twice
//   @j  int operand met by a double: checked by the int test, written as a double (a constant
//       converted here, anything else by an "s2cnv_f40_s20 f252" line written before the row's)
//   @v  double variable (a name or a register variable, no argument slot): checked, written,
//       consumed; the destination of an int value converted as it is assigned
//   @n  int variable declared so: checked, written, consumed; the destination of a double
//       value truncated as it is assigned
//   @k  int constant met by a double: checked to be one, written as the double of its value
//   @s  string constant "##str#...$": written as it is
//   @c  condition code: its first character is written
//   @l  label: written as its number "L%09d"
//   any other character is copied into the op line (condition digits, fixed constants)
//
// Rows are tried in order and the first whose checks all pass is taken: int rows before double
// rows, so "=2 = " is row 0 for ints and row 43 for doubles. The operators that have int rows
// only are the ones inference types as ints outright.
// keep in step with kPh0IntResultOps in infer.cpp
#include "typing/ops.h"

// The fixed sources of the unary rows, lower case as the op text shows them.
#define NEG_ONE "c##s20#ffffffff$"
#define ONE "c##s20#00000001$"
#define ONE_D "c##f40#3FF0000000000000$"

const Ph0Pattern kPh0Patterns[] = {
    // int copy and binary operations                              row
    {"=2 = ",      "s2cp_s20",       "@i@i"},                   //  0
    {"=3 + ",      "s3add_s20",      "@i@i@i"},                 //  1
    {"=3 - ",      "s3sub_s20",      "@i@i@i"},                 //  2
    {"=3 * ",      "s3mul_s20",      "@i@i@i"},                 //  3
    {"=3 / ",      "s3div_s20",      "@i@i@i"},                 //  4
    {"=3 % ",      "s3mod_s20",      "@i@i@i"},                 //  5
    {"=3 << ",     "s3shl_s20",      "@i@i@i"},                 //  6
    {"=3 >> ",     "s3shr_s20",      "@i@i@i"},                 //  7
    // int comparisons into an int: the condition digit comes from the row
    {"=3 == ",     "s4cset_s20_s20", "@i@i@i0"},                //  8
    {"=3 != ",     "s4cset_s20_s20", "@i@i@i1"},                //  9
    {"=3 < ",      "s4cset_s20_s20", "@i@i@i2"},                // 10
    {"=3 >= ",     "s4cset_s20_s20", "@i@i@i3"},                // 11
    {"=3 <= ",     "s4cset_s20_s20", "@i@i@i4"},                // 12
    {"=3 > ",      "s4cset_s20_s20", "@i@i@i5"},                // 13
    {"=3 | ",      "s3or_s20",       "@i@i@i"},                 // 14
    {"=3 ^ ",      "s3xor_s20",      "@i@i@i"},                 // 15
    {"=3 & ",      "s3and_s20",      "@i@i@i"},                 // 16
    // int compound assignments: the destination is also the first source
    {"=2 |= ",     "s3or_s20",       "@I@i@i"},                 // 17
    {"=2 ^= ",     "s3xor_s20",      "@I@i@i"},                 // 18
    {"=2 &= ",     "s3and_s20",      "@I@i@i"},                 // 19
    {"=2 += ",     "s3add_s20",      "@I@i@i"},                 // 20
    {"=2 -= ",     "s3sub_s20",      "@I@i@i"},                 // 21
    {"=2 *= ",     "s3mul_s20",      "@I@i@i"},                 // 22
    {"=2 /= ",     "s3div_s20",      "@I@i@i"},                 // 23
    {"=2 %= ",     "s3mod_s20",      "@I@i@i"},                 // 24
    {"=2 <<= ",    "s3shl_s20",      "@I@i@i"},                 // 25
    {"=2 >>= ",    "s3shr_s20",      "@I@i@i"},                 // 26
    // int prefix operations and increments, by a fixed second source
    {"=2 ~ ",      "s3xor_s20",      "@i@i" NEG_ONE},           // 27
    {"=2 ! ",      "s3xor_s20",      "@i@i" NEG_ONE},           // 28
    {"=2 - ",      "s3mul_s20",      "@i@i" NEG_ONE},           // 29
    {"=1 ++ ",     "s3add_s20",      "@I@i" ONE},               // 30
    {"=1 -- ",     "s3sub_s20",      "@I@i" ONE},               // 31
    // labels and int conditional jumps
    {":: ",        "n1label",        "@l"},                     // 32
    {"ifgoto ",    "s4cjmp_s20",     "@i@i@c@l"},               // 33
    // the one conversion, int to double
    {"=2 double ", "s2cnv_f40_s20",  "@f@i"},                   // 34
    // double binary operations
    {"=3 + ",      "s3add_f40",      "@f@f@f"},                 // 35
    {"=3 - ",      "s3sub_f40",      "@f@f@f"},                 // 36
    {"=3 * ",      "s3mul_f40",      "@f@f@f"},                 // 37
    {"=3 / ",      "s3div_f40",      "@f@f@f"},                 // 38
    {"=3 += ",     "s3add_f40",      "@F@f@f"},                 // 39
    {"=3 -= ",     "s3sub_f40",      "@F@f@f"},                 // 40
    {"=3 *= ",     "s3mul_f40",      "@F@f@f"},                 // 41
    {"=3 /= ",     "s3div_f40",      "@F@f@f"},                 // 42
    // double copy and compound assignments
    {"=2 = ",      "s2cp_f40",       "@f@f"},                   // 43
    {"=2 += ",     "s3add_f40",      "@F@f@f"},                 // 44
    {"=2 -= ",     "s3sub_f40",      "@F@f@f"},                 // 45
    {"=2 *= ",     "s3mul_f40",      "@F@f@f"},                 // 46
    {"=2 /= ",     "s3div_f40",      "@F@f@f"},                 // 47
    // double conditional jumps and comparisons into an int
    {"ifgoto ",    "s4cjmp_f40",     "@f@f@c@l"},               // 48
    {"=3 == ",     "s4cset_s20_f40", "@i@f@f0"},                // 49
    {"=3 != ",     "s4cset_s20_f40", "@i@f@f1"},                // 50
    {"=3 < ",      "s4cset_s20_f40", "@i@f@f2"},                // 51
    {"=3 >= ",     "s4cset_s20_f40", "@i@f@f3"},                // 52
    {"=3 <= ",     "s4cset_s20_f40", "@i@f@f4"},                // 53
    {"=3 > ",      "s4cset_s20_f40", "@i@f@f5"},                // 54
    // plain goto (the IL of goto and break), sharing the label numbering
    {"goto ",      "n1jmp",          "@l"},                     // 55
    // double negation and increments, the truncating conversion
    {"=2 - ",      "s2neg_f40",      "@f@f"},                   // 56
    {"=1 ++ ",     "s3add_f40",      "@F@f" ONE_D},             // 57
    {"=1 -- ",     "s3sub_f40",      "@F@f" ONE_D},             // 58
    {"=2 int ",    "s2cnv_s20_f40",  "@i@f"},                   // 59
    {"=2 int ",    "s2cp_s20",       "@i@i"},                   // 60
    // an int meeting a double: converted to double first
    {"=3 + ",      "s3add_f40",      "@f@j@f"},                 // 61
    {"=3 + ",      "s3add_f40",      "@f@f@j"},                 // 62
    {"=3 - ",      "s3sub_f40",      "@f@j@f"},                 // 63
    {"=3 - ",      "s3sub_f40",      "@f@f@j"},                 // 64
    {"=3 * ",      "s3mul_f40",      "@f@j@f"},                 // 65
    {"=3 * ",      "s3mul_f40",      "@f@f@j"},                 // 66
    {"=3 / ",      "s3div_f40",      "@f@j@f"},                 // 67
    {"=3 / ",      "s3div_f40",      "@f@f@j"},                 // 68
    {"ifgoto ",    "s4cjmp_f40",     "@j@f@c@l"},               // 69
    {"ifgoto ",    "s4cjmp_f40",     "@f@j@c@l"},               // 70
    {"=3 == ",     "s4cset_s20_f40", "@i@j@f0"},                // 71
    {"=3 == ",     "s4cset_s20_f40", "@i@f@j0"},                // 72
    {"=3 != ",     "s4cset_s20_f40", "@i@j@f1"},                // 73
    {"=3 != ",     "s4cset_s20_f40", "@i@f@j1"},                // 74
    {"=3 < ",      "s4cset_s20_f40", "@i@j@f2"},                // 75
    {"=3 < ",      "s4cset_s20_f40", "@i@f@j2"},                // 76
    {"=3 >= ",     "s4cset_s20_f40", "@i@j@f3"},                // 77
    {"=3 >= ",     "s4cset_s20_f40", "@i@f@j3"},                // 78
    {"=3 <= ",     "s4cset_s20_f40", "@i@j@f4"},                // 79
    {"=3 <= ",     "s4cset_s20_f40", "@i@f@j4"},                // 80
    {"=3 > ",      "s4cset_s20_f40", "@i@j@f5"},                // 81
    {"=3 > ",      "s4cset_s20_f40", "@i@f@j5"},                // 82
    // math built-ins computed inline (front/calls.cpp)
    {"=2 sqrt ",   "s2sqrt_f40",     "@f@f"},                   // 83
    {"=2 sin ",    "s2sin_f40",      "@f@f"},                   // 84
    {"=2 cos ",    "s2cos_f40",      "@f@f"},                   // 85
    {"=2 fabs ",   "s2fabs_f40",     "@f@f"},                   // 86
    {"=2 floor ",  "s2floor_f40",    "@f@f"},                   // 87
    {"=3 atan2 ",  "s3atan2_f40",    "@f@f@f"},                 // 88
    // a string constant's address into a built-in's argument slot
    {"=2 = ",      "s2cp_s20",       "@i@s"},                   // 89
    // an int assigned to a double variable: converted, as in C (an int result of a "=3 " line
    // goes through i252, see norik_ph0)
    {"=2 = ",      "s2cp_f40",       "@v@k"},                   // 90
    {"=2 = ",      "s2cnv_f40_s20",  "@v@i"},                   // 91
    {"=2 += ",     "s3add_f40",      "@F@v@j"},                 // 92
    {"=2 -= ",     "s3sub_f40",      "@F@v@j"},                 // 93
    {"=2 *= ",     "s3mul_f40",      "@F@v@j"},                 // 94
    {"=2 /= ",     "s3div_f40",      "@F@v@j"},                 // 95
    // a double assigned to a variable declared int: truncated toward zero, as in C (a double
    // result of a "=3 " line and a compound assignment go through f252, see norik_ph0)
    {"=2 = ",      "s2cnv_s20_f40",  "@n@f"},                   // 96
    {"",           "",               ""},
};

static_assert(sizeof(kPh0Patterns) / sizeof(kPh0Patterns[0]) == 98, "96 rows, goto, end row");
