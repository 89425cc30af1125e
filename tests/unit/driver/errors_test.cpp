// Every failure a program can cause, end to end: for each message and code the smallest source
// that triggers it, the exact output line worked out from the failing stage's rules (the text
// at its error position: 20 bytes of the front end's normalised text, 30 of the statement, 40
// of the IL, op or asm text), and exit status 1. Built-in entry addresses are masked.
//
// Not here: the cases of driver_test.cpp (no argument, missing file, an unclosed while loop),
// capacity limits and faults of the running program (limits_test.cpp, faults_test.cpp), and
// what no source can reach: -888 needs a "Q[" operand in one token, which the tokenizer always
// splits at "[" (the assembler tests cover it), and the internal messages "norik_params",
// "norik_ph0: err" and "loadFp0_ph2(cache-hit)".
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "run_util.h"

namespace {

struct Failure {
  const char* what;
  const char* source;
  const char* out;  // the whole standard output
};

const Failure kFailures[] = {
    // front end structure: -999 with 20 bytes from just before the construct
    {"an if block never closed", "if ( x ) { x = 1 ;\n", "norik error : i=-999, p0: if ( x ) { x = 1 ;\n"},
    {"an if without the ) of its condition", "x = 1 ; if ( x > 0 { x = 2 ; }\n",
     "norik error : i=-999, p0: if ( x > 0 { x = 2 \n"},
    {"a do block not followed by while", "do { x ++ ; } x = 2 ;\n", "norik error : i=-999, p0: do { x ++ ; } x = 2\n"},
    {"a do loop without its while", "do x ++ ; x = 2 ;\n", "norik error : i=-999, p0: do x ++ ; x = 2 ;\n"},
    {"a while loop without its body", "x = 1 ; while ( c )\n", "norik error : i=-999, p0: while ( c )\n"},
    {"a macro that uses itself", "M :== M + 1 x = M ;\n", "norik error : i=-999, p0: M ;\n\n"},
    // statement pass: -4 with 20 bytes from the statement
    {"asm without a quoted text", "x = 1 ; asm x\n", "norik error : i=-4, p0: asm x\n"},
    {"asm text without its closing quote", "x = 1 ; asm \"n1align 16\n", "norik error : i=-4, p0: asm \"n1align 16\n"},
    // expression compiler: 30 bytes from the statement, the process ends
    {"a ( without its )", "x = ( 1 + 2 ;\n", "norik: syntax error : x = ( 1 + 2 ;\n"},
    {"a built-in name without (", "printi x ;\n", "norik: syntax error : printi x ;\n"},
    {"a built-in call with too few arguments", "rgb ( 1 , 2 ) ;\n", "norik: syntax error : rgb ( 1 , 2 ) ;\n"},
    {"an operator at the very end", "x = 1 +\n", "norik: syntax error : x = 1 +\n"},
    {"an expression that stops inside parentheses in a condition", "if ( ( a b ) ) goto L ;\n",
     "norik: syntax error : if ( ( a b ) ) goto L ;\n"},
    // typing pass: 40 bytes of IL from the line that no pattern fits
    {"a double assigned to an int register variable", "b = 2.5 ; $i02 = b ;\n",
     "norik_ph0: error: =2 = $i02 b\n\n"},
    {"a remainder of doubles", "d = 2.5 ; e = d % 2.0 ;\n", "norik_ph0: error: =3 % e d ##f40#4000000000000000$\n\n"},
    {"a variable that is only read", "printi ( y ) ;\n",
     "norik_ph0: error: =2 = $if0 y\nasm \"n1call_ext c0x########\"\n"},
    // code generator: 40 bytes of op text from the failing line
    {"an unknown op in an asm line", "asm \"s3foo_s20 g032 g032 g032\"\n",
     "pelta error : i=-3, p0:s3foo_s20 g032 g032 g032\nn0sysRet\n\n"},
    {"an op with one operand too few", "asm \"s3add_s20 g032 g032\"\n",
     "pelta error : i=-4, p0:s3add_s20 g032 g032\nn0sysRet\n\n"},
    {"a condition code out of range", "x = 1 ; asm \"s4cjmp_s20 g032 g032 8 L000000001\"\n",
     "pelta error : i=-4, p0:s4cjmp_s20 g032 g032 8 L000000001\nn0sysR\n"},
    {"a division by $i05, which the division itself overwrites", "$i05 = 2 ; x = 10 / $i05 ;\n",
     "pelta error : i=-999, p0:s3div_s20 g032 c##s20#0000000A$ i005\nn0s\n"},
    {"a double operation on an int slot", "asm \"s2cp_f40 g040 i240\"\n",
     "loadFp0_ph2(cache-mishit): error: i240\nn0sysRet\n\n"},
    // assembler: 40 bytes of asm text from the failing line
    {"a register variable beyond $i05", "$i06 = 1 ;\n",
     "pelta error : i=-4, p0:MOV i006 $EAX\nFSTP $ST0\nFSTP $ST0\nFSTP $\n"},
    {"a cell beyond the data area", "asm \"s2cp_s20 g65567 c##s20#00000001$\"\n",
     "pelta error : i=-5, p0:MOV g65567 $EAX\nFSTP $ST0\nFSTP $ST0\nFSTP\n"},
    {"a label number of 32767", "asm \"n1label L000032767\"\n",
     "pelta error : i=-5, p0:label L000032767\nFSTP $ST0\nFSTP $ST0\nFST\n"},
    {"a label defined twice: the second definition is reported", "a :: x = 1 ; a ::\n",
     "pelta error : i=-6, p0:label L000000000\nFSTP $ST0\nFSTP $ST0\nFST\n"},
    {"a goto to a label never defined", "goto nowhere ;\n",
     "pelta error : i=-7, p0:JMP L000000000\nFSTP $ST0\nFSTP $ST0\nFSTP \n"},
    {"a conditional goto to a label never defined", "x = 1 ; if ( x < y ) goto nowhere ; y = 2 ;\n",
     "pelta error : i=-7, p0:JL L000000000\nMOV $EAX c##s20#00000002$\n\n"},
    {"a double constant where MOV needs an int", "asm \"s2cp_s20 g032 c##f40#3FF0000000000000$\"\n",
     "pelta error : i=-999, p0:MOV $EAX c##f40#3FF0000000000000$\nMOV g0\n"},
    {"a register name longer than four bytes", "asm \"s2cp_s20 g032 $EAXX\"\n", "x86_regNum: error: $EAXX\n"},
    {"an unknown register name", "asm \"s2cp_s20 g032 $EXX\"\n", "x86_regNum0: error: $EXX\n"},
};

TEST(Errors, EachMessageFromItsSmallestProgram) {
  int counter = 0;
  for (const Failure& c : kFailures) {
    std::string path = writeTempFile("error" + std::to_string(counter++) + ".src", c.source);
    RunResult r = runLinejit(path);
    std::string out = std::regex_replace(r.out, std::regex("c0x[0-9a-fA-F]{8}"), "c0x########");
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(out, c.out) << c.what << "\nsource: " << c.source;
  }
}

}  // namespace
