// Located messages on standard error, through the built binary: for each failure and each
// silent trap a program, and a line that its standard error must hold ("prog.src:LINE:COL:
// kind: words"). Standard output and the exit status are the stages' own, which
// driver/errors_test.cpp and driver/limits_test.cpp check byte for byte; with LINEJIT_BASELINE
// set to another build's linejit, the Baseline test compares both with that build for every
// program here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "text/state.h"
#include "front/front.h"
#include "front/il.h"
#include "driver/run_util.h"
#include "text/text.h"

namespace {

// One row is one program and one line that it must print. Rows are aggregates: they give the
// members in this order and may leave out the last. An error that comes with a note takes two rows
// with the same source, because `line` holds a single line, and the program is then run once for
// each. The folder stays out of `line` because it is known only after runSource has written the
// file.
struct Case {
  const char* what;
  // Written to prog.src as it stands, so the line and column in `line` have to be counted again
  // whenever this text changes. It is a std::string because some rows join pieces at run time,
  // with repeat, numbered or a size taken from the compiler's constants.
  std::string source;
  std::string line;         // a whole line of standard error, after the file's folder
  // A row that ends in "" passes no mode word, so its program goes on to the back end and, if it
  // compiles, to the run. The rows on undefined labels, refused op lines and run faults depend on
  // that: under the default "va" the program would stop before the stage that prints their
  // message.
  const char* mode = "va";  // run mode: "va" stops before the back end, "na" before the run
};

// Joins n copies with nothing between them, so a caller that wants separate tokens puts the blank
// into `s`: repeat("- ", 3) gives "- - - ". With n of zero or less the loop does not run and the
// result is empty.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// Makes n pieces of text, numbered from 0, by applying `format` to each index. With a format that
// ends in a newline, index i lands on source line i + 1, so numbered("m%d :== %d\n", kMaxMacros +
// 1) puts the first definition over the limit on line kMaxMacros + 1, where its row expects the
// error.
std::string numbered(const char* format, int n) {
  std::string out;
  // Room for one formatted piece: snprintf cuts anything longer than 63 characters, which would
  // also drop a newline at the end of the format.
  char buf[64];
  for (int i = 0; i < n; i++) {
    // The index is passed twice so that a format may use it as a name and as a value: "m%d :==
    // %d\n" gives "m3 :== 3" for i = 3. A format with a single %d is fine too, since printf
    // functions ignore surplus arguments.
    snprintf(buf, sizeof buf, format, i, i);
    out += buf;
  }
  return out;
}

// The size of the front end's work buffer as decimal text, computed from the same constants that
// the compiler's headers give, so that the message expected for macro growth follows a change of
// either factor.
const std::string kWork = std::to_string(kOpTextSize * kWorkFactor);

// Programs that must exit with status 1. Rows about a capacity are mostly built from the
// compiler's own constant, one step over it, such as kPendingSize + 1 updates in one statement,
// and so move with it. The conditions that are too long use a name of kCondBufferSize letters,
// which alone exceeds the length quoted in the message. The asm row with 16 operands is fixed at
// 17 tokens, so it passes the limit only while kMaxTokens is at most 16.
const std::vector<Case>& errorCases() {
  // Built on the first call, which comes from a running test. By then the namespace-scope kWork,
  // which one of the rows reads, has been initialised.
  static const std::vector<Case> kCases = {
      // types
      {"a double passed as an int argument", "d = 2.5\ni = d\nprinti ( i )\n",
       "prog.src:3:1: error: argument 1 of `printi` must be an int, but `i` (a double) is given"},
      {"... and where it became a double", "d = 2.5\ni = d\nprinti ( i )\n", "prog.src:2:1: note: `i` becomes a double here"},
      {"an int given to a math built-in", "n = 3\nx = sqrt ( n )\n",
       "prog.src:2:5: error: `sqrt` takes a double, and `n` (an int) is given: convert it with `double`"},
      // a variable assigned both kinds is a double: an int-only use names it and where it became one
      {"a variable assigned both kinds, as an int argument", "x = 1\nx = 2.5\nprinti ( x )\n",
       "prog.src:3:1: error: argument 1 of `printi` must be an int, but `x` (a double) is given"},
      {"... and the assignment that made it a double", "x = 1\nx = 2.5\nprinti ( x )\n", "prog.src:2:1: note: `x` becomes a double here"},
      {"a sum that made a variable a double, under %", "s = 0\ns = s + 0.5\nk = s % 2\n",
       "prog.src:3:7: error: int and double mixed in `%`: `s` (a double) and the int `2`; `%` works on ints only: convert the double with `int ( s )`"},
      {"... and that sum", "s = 0\ns = s + 0.5\nk = s % 2\n", "prog.src:2:1: note: `s` becomes a double here"},
      {"an int-only compound assignment on a variable made a double", "n = 3\nd = n * 0.5\nd <<= 1\n",
       "prog.src:3:3: error: `<<=` works on ints only: `d` (a double) and the int `1`"},
      {"... and where it became one", "n = 3\nd = n * 0.5\nd <<= 1\n", "prog.src:2:1: note: `d` becomes a double here"},
      {"a bitwise operator on a variable made a double", "d = 1\nd += 0.5\ne = ~ d\n",
       "prog.src:3:5: error: `~` works on ints only, and `d` (a double) is given"},
      {"... and where", "d = 1\nd += 0.5\ne = ~ d\n", "prog.src:2:1: note: `d` becomes a double here"},
      {"a double into an int register, named", "x = 0.5\nn = 1\n$i01 = x\n",
       "prog.src:3:6: error: `$i01` (an int) cannot take `x` (a double): a double becomes an int only by `int`, as in `int ( x )`"},
      {"a variable never assigned", "y = 1\nz = y + q\n", "prog.src:2:9: error: `q` is never assigned a value, so it has no type"},
      {"% on doubles", "d = 1.5 x = d % 2.0", "prog.src:1:15: error: `%` works on ints only, and its operands are doubles"},
      {"a double as a condition", "d = 1.5\nif ( d ) { printi ( 1 ) }",
       "prog.src:2:6: error: a double is no condition: compare it, as in `( d != 0.0 )`"},
      {"the value of a built-in without one", "x = printi ( 1 )",
       "prog.src:1:5: error: `printi` gives no value: it cannot be used in an expression"},
      {"double of a double", "d = double 2.5", "prog.src:1:5: error: `double` converts an int, but the double `2.5` is a double already"},
      {"a type error inside a macro's expansion", "H :== d % 2.0\nd = 0.5\ne = H\n",
       "prog.src:3:5: error: `%` works on ints only, and its operands are doubles"},
      {"... and the macro's body", "H :== d % 2.0\nd = 0.5\ne = H\n", "prog.src:1:7: note: `H` is a macro: its body is this"},
      // an int constant the front end left unfolded shows with its sign and "0x" read, and as -1
      // past 32 bits; a double constant's halves are read each alone
      {"an unfolded int constant with a sign", "x = sqrt ( ##s20#-0x7 )\n",
       "prog.src:1:5: error: `sqrt` takes a double, and the int `-7` is given: convert it with `double`"},
      {"an unfolded int constant past 32 bits", "x = sqrt ( ##s20#123456789ABCX )\n",
       "prog.src:1:5: error: `sqrt` takes a double, and the int `-1` is given: convert it with `double`"},
      {"an unfolded double constant with signed halves", "printi ( ##f40#-3F00000-0000001X )\n",
       "prog.src:1:1: error: argument 1 of `printi` must be an int, but the double `-3.89812932210227e+289` is given"},
      // one row for each family of refused type line ($x is a name that no assignment types)
      {"an int-only operator meeting a double", "a = 1\nb = a % 1.5\n",
       "prog.src:2:7: error: int and double mixed in `%`: `a` (an int) and the double `1.5`; `%` works on ints only: convert the double with `int ( ... )`"},
      {"a shift of a double by an int", "n = 2\nd = 1.5\nb = d << n\n",
       "prog.src:3:7: error: int and double mixed in `<<`: `d` (a double) and `n` (an int); `<<` works on ints only: convert the double with `int ( d )`"},
      {"... and an int-only operator with the double second", "n = 7\nd = 2.0\nb = n % d\n",
       "prog.src:3:7: error: int and double mixed in `%`: `n` (an int) and `d` (a double); `%` works on ints only: convert the double with `int ( d )`"},
      {"a comparison with a value of no type", "z = 1\nif ( $x < 1 ) { z = 2 }\n",
       "prog.src:2:9: error: int and double compared: `$x` (no type) and the int `1`; convert the int with `double`"},
      {"a comparison of two values of no type", "z = 1\nif ( $x < $y ) { z = 2 }\n",
       "prog.src:2:9: error: this condition cannot be compiled for no type"},
      {"++ on a value of no type", "$x ++\n", "prog.src:1:4: error: `++` works on int variables only, and `$x` (no type) is given"},
      {"unary + before a variable", "a = 2\ne = + a\n",
       "prog.src:2:5: error: unary `+` is taken only before a constant, not before `a` (an int)"},
      {"unary - of a double into an int register", "$f00 = 1.5\n$i00 = - $f00\n",
       "prog.src:2:8: error: unary `-` works on ints and double constants only, not on `$f00` (a double): write `0.0 - x`"},
      {"~ on a double", "d = 2.5\ne = ~ d\n", "prog.src:2:5: error: `~` works on ints only, and `d` (a double) is given"},
      {"a . before a number", "x = . 5\n", "prog.src:1:5: error: `.` is no operator: a double literal starts with a digit, as in `0.5`"},
      {"a double into an int register", "$i00 = 1.5\n",
       "prog.src:1:6: error: `$i00` (an int) cannot take the double `1.5`: a double becomes an int only by `int`, as in `int ( x )`"},
      {"an int-only compound assignment on a double", "$f00 %= 2\n",
       "prog.src:1:6: error: `%=` works on ints only: `$f00` (a double) and the int `2`"},
      {"a double result into an int register", "$f00 = 1.5\n$i00 = $f00 + $f00\n",
       "prog.src:2:13: error: `$i00` (an int) cannot take the result of `+`, a double"},
      {"an int given to a two-argument math built-in", "i = 1\nx = atan2 ( i , 2.0 )\n",
       "prog.src:2:5: error: `atan2` takes two doubles, and `i` (an int) and the double `2.0` are given"},
      {"the value of no built-in", "z = $nul + 1\n", "prog.src:1:10: error: a built-in that gives no value is used in an expression"},
      // structure
      {"a while never closed", "x = 0\nwhile ( x < 3 ) {\n  x ++\n", "prog.src:2:1: error: this `while` has no closing `}`"},
      {"a while without its body", "x = 0 while ( x < 3 )",
       "prog.src:1:7: error: this `while` has no body: write a statement or a block `{ ... }` after its condition"},
      {"a while condition never closed", "x = 0\nwhile ( x < 3 {\n}\n", "prog.src:2:1: error: the condition of this `while` has no closing `)`"},
      {"a do block not followed by while", "x = 0\ndo { x ++ }\ny = 2\n",
       "prog.src:3:1: error: this `do` block is not followed by `while ( condition )`"},
      {"a do without braces after an earlier loop", "x = 0 while ( x < 2 ) { x ++ }\ndo x { } while ( x < 3 )",
       "prog.src:2:1: error: `do` must be followed by its block in braces: `do { ... } while ( c )`"},
      {"an if condition never closed", "x = 1\nif ( x < 3 { x = 2 }\n", "prog.src:2:1: error: the condition of this `if` has no closing `)`"},
      {"an if block never closed", "x = 1\nif ( x < 3 ) {\n  x = 2\n", "prog.src:2:1: error: this `if` block has no closing `}`"},
      // statements
      {"a ( without its )", "x = 1\ny = ( x + 2\nprinti ( y )\n", "prog.src:2:5: error: this `(` is never closed"},
      {"too many arguments", "x = 1\nprinti ( x 2 )\n", "prog.src:2:1: error: `printi` takes 1 argument, but 2 are given"},
      {"too few arguments", "c = rgb ( 1 , 2 )", "prog.src:1:5: error: `rgb` takes 3 arguments, but 2 are given"},
      {"a built-in without (", "printi 5", "prog.src:1:1: error: the built-in `printi` must be followed by its arguments in parentheses"},
      {"an operator at the end", "x = 1\nx = x +\n", "prog.src:2:7: error: the operator `+` has no operand after it"},
      {"two operands in a row", "a = 1 b = 2\nif ( ( a b ) ) goto L L ::", "prog.src:2:10: error: an operator is missing between `a` and `b`"},
      {"a compiler's own name", "x = $0 + 1", "prog.src:1:5: error: `$0` is not a name a program may use: a `$` and a digit start the compiler's own names"},
      {"empty parentheses", "x = ( )", "prog.src:1:5: error: an operand is missing between `(` and `)`"},
      {"too many operands waiting", repeat("v = ", kOperandStackSize + 1) + "1",
       "prog.src:1:1: error: this expression is too large for the compiler's tables: at most " + std::to_string(kOperandStackSize) +
           " operands may wait"},
      {"too many updates waiting", "a = 0 y = a" + repeat(" ++", kPendingSize + 1),
       "prog.src:1:7: error: this statement has more `++`/`--` updates than the compiler can hold (" + std::to_string(kPendingSize) + ")"},
      {"a while condition too long", "i = 0\nwhile ( i < " + std::string(kCondBufferSize, 'n') + " ) { i ++ }",
       "prog.src:2:1: error: the condition of this `while` is too long: the compiler takes " + std::to_string(kCondBufferSize - 1) +
           " bytes of it"},
      {"a conditional goto's condition too long", "i = 0\nif ( i < " + std::string(kCondBufferSize, 'n') + " ) goto a a ::",
       "prog.src:2:1: error: the condition of this `if` is too long: the compiler takes " + std::to_string(kCondBufferSize - 4) +
           " bytes of it"},
      {"too many prefix operators", "x = " + repeat("- ", kMaxNesting + 1) + "1",
       "prog.src:1:1: error: this expression is nested too deeply: the compiler takes about " + std::to_string(kMaxNesting / 2) +
           " levels of parentheses or " + std::to_string(kMaxNesting) + " prefix operators"},
      {"a syntax error inside a conditional goto", "x = 1\nif ( ( x 2 ) ) goto a a ::",
       "prog.src:2:10: error: an operator is missing between `x` and `2`"},
      {"two operands in a row in a block's condition", "x = 1 y = 2\nif ( x goto > y ) { x = 0 }",
       "prog.src:2:8: error: `goto` stands where an operand is expected: the expression before it is not finished"},
      {"a keyword inside a call", "printc ( 10 goto )",
       "prog.src:1:13: error: `goto` stands where an operand is expected: the expression before it is not finished"},
      {"a prefix operator without its operand", "i = 1\nprintf ( double )", "prog.src:2:10: error: the operator `double` has no operand after it"},
      {"a ; taken as an operand", "x = 1 ;\ny = x * ;\nprinti ( y )", "prog.src:2:7: error: the operator `*` has no operand after it"},
      {"an = taken as an operand", "ok = = 1", "prog.src:1:4: error: the operator `=` has no operand after it"},
      {"a comma taken as an operand", "x = rgb ( 1 , + , 3 )", "prog.src:1:15: error: the operator `+` has no operand after it"},
      {"a binary operator without its left operand", "a = 1 b = 2\nif ( ( a < b ) & ( < b ) ) { a = 0 }",
       "prog.src:2:20: error: the operator `<` has no operand before it"},
      {"an operator left before a brace", "x = 0\nwhile ( x < 3 ) {\n  x ++ ;\n  x = x +\n}\n",
       "prog.src:4:9: error: the operator `+` has no operand after it"},
      {"asm without its text", "x = 1\nasm x\n", "prog.src:2:1: error: `asm` must be followed by its op line in double quotes: `asm \"n1align 16\"`"},
      {"a syntax error in a macro body", "x = 1\nM :== ( x + 1\ny = M\n", "prog.src:2:7: error: this `(` is never closed"},
      // macros and front-end capacities
      {"a macro that uses itself", "N :== N + 1\nx = N\n",
       "prog.src:2:5: error: the expansion of `N` never ends: a macro uses itself, directly or through another macro"},
      {"... and its body", "N :== N + 1\nx = N\n", "prog.src:1:7: note: `N` is a macro: its body is this"},
      {"an operator without operand in a macro's body", "x = 1\nB :== ( x + )\ny = B\n",
       "prog.src:2:11: error: the operator `+` has no operand after it"},
      {"one macro too many", numbered("m%d :== %d\n", kMaxMacros + 1),
       "prog.src:" + std::to_string(kMaxMacros + 1) + ":1: error: too many macros: a program may define " + std::to_string(kMaxMacros)},
      {"macro growth past the work buffer", "A0 :== x + x\n" + [] {
         std::string s;
         char line[48];
         // Each macro names the one before it twice, so the expansion doubles at every step: A0
         // holds 2 names `x`, A1 holds 4, and A23 holds 2 to the power 24, or 16777216. The source
         // itself stays at 26 short lines, so it is the expansion that outgrows the buffer and not
         // the program text.
         for (int i = 1; i < 24; i++) {
           // The longest line, "A23 :== A22 + A22" with its newline, takes 18 characters, well
           // within the 48 bytes of `line`.
           snprintf(line, sizeof line, "A%d :== A%d + A%d\n", i, i - 1, i - 1);
           s += line;
         }
         return s;
       }() + "x = 1\ny = A23\n",
       "prog.src:26:5: error: expanding macros makes the program text larger than the compiler's work buffer of " + kWork + " bytes"},
      // labels and the back end
      {"an undefined label", "x = 1\ngoto nowhere\n", "prog.src:2:6: error: label `nowhere` is never defined", ""},
      {"a label defined twice", "a ::\nx = 1\na ::\n", "prog.src:3:1: error: label `a` is defined twice", ""},
      {"... and its first definition", "a ::\nx = 1\na ::\n", "prog.src:1:1: note: label `a` is first defined here", ""},
      {"a division by $i05", "$i05 = 2\nx = 10 / $i05\n",
       "prog.src:2:8: error: a division by `$i05` is refused: every division overwrites `$i05` (EDX)", ""},
      {"a register variable that does not exist", "x = 1\ny = $i06 + x\n",
       "prog.src:2:5: error: `$i06` is not a register variable: there are `$i00` to `$i05`", ""},
      {"an asm constant as destination", "x = 1\nasm \"s3add_s20 c##s20#00000001$ i000 i001\"\n",
       "prog.src:2:1: error: the assembler cannot compile `MOV c##s20#00000001$ $EAX`: a constant (`c##s20#00000001$`) cannot be its "
       "destination",
       ""},
      {"an op-text register where the assembler takes none", "x = 1 y = 2\nasm \"s2cp_s20 g032 f000\"\n",
       "prog.src:2:1: error: the assembler cannot compile `MOV $EAX f000`: the operand `f000` (a register variable of the op text) cannot "
       "stand there",
       ""},
      {"a double constant in an int operation", "x = 1 y = 2\nasm \"s3shl_s20 g032 g033 c##f40#3FF0000000000000$\"\n",
       "prog.src:2:1: error: the code generator cannot compile `s3shl_s20 g032 g033 c##f40#3FF0000000000`: the operand "
       "`c##f40#3FF0000000000000$` (a double constant, in an int operation) cannot stand there",
       ""},
      // a cell number past 32 bits reads as the largest int, not wrapped into the data area
      {"an asm cell number past 32 bits", "x = 1 y = 2\nasm \"s2cp_s20 g4294967296 g032\"\n",
       "prog.src:1:1: error: too many variables: a name needs cell 2147483647, and the data area has " + std::to_string(kDataAreaSize / 16) +
           " cells; variables and intermediate results are numbered from 32 in order of first appearance",
       ""},
      {"an unknown asm operation", "x = 1\nasm \"n1align 4\"\nasm \"s3foo_s20 g032 g032 g032\"\n",
       "prog.src:3:1: error: the code generator does not know the operation `s3foo_s20`", ""},
      {"an asm operand missing", "x = 1\nasm \"s3add_s20 g032 g032\"\n",
       "prog.src:2:1: error: the operands of `s3add_s20 g032 g032` are malformed: a wrong count, or a constant, label, condition or "
       "register it cannot read",
       ""},
      {"an asm line of 17 tokens", "asm \"s3add_s20" + repeat(" i000", 16) + "\"",
       "prog.src:1:1: error: `s3add_s20 i000 i000 i000 i000 i000 i000 ...` has more than " + std::to_string(kMaxTokens) +
           " tokens on one line",
       ""},
      {"an asm jump to no label", "x = 1\nasm \"n1jmp L000000051\"\n",
       "prog.src:2:1: error: `JMP L000000051` jumps to a label that is never defined", ""},
      {"an unknown register in an asm line", "x = 1\nasm \"n1align 4\"\nasm \"s2cp_s20 $EXX g032\"\n",
       "prog.src:3:1: error: the assembler does not know a register of `MOV $EXX g032` (registers are written `$EAX`, `$EBX`, ...)", ""},
      // run faults
      {"a division by zero at run time", "x = 0\ny = 5 / x\n",
       "prog.src:2:7: error: the run stopped here: an int division or remainder by zero, or -2147483648 divided by -1", ""},
      {"the division at fault of three", "x = 0 d = 2.5 / 1.5\ny = 5 / ( x + 1 )\nz = 7 % x\nw = 1 / x\n",
       "prog.src:3:7: error: the run stopped here: an int division or remainder by zero, or -2147483648 divided by -1", ""},
      {"the second of two equal statements", "x = 1\ny = 5 / x\nx = x - 1\ny = 5 / x\n",
       "prog.src:4:7: error: the run stopped here: an int division or remainder by zero, or -2147483648 divided by -1", ""},
      {"a division in a loop body", "x = 3\nwhile ( x > -2 ) {\n  y = 10 / x\n  x --\n}\n",
       "prog.src:3:10: error: the run stopped here: an int division or remainder by zero, or -2147483648 divided by -1", ""},
      {"a division in an asm line", "x = 0\nasm \"n1align 4\"\nasm \"s3div_s20 g032 g032 g032\"\n",
       "prog.src:3:1: error: the run stopped here: an int division or remainder by zero, or -2147483648 divided by -1", ""},
      {"a call of a bad address in an asm line", "x = 1\nasm \"n1call_ext c0x00000010\"\n",
       "prog.src:2:1: error: the run stopped here: a bad memory access", ""},
      {"one of two asm lines when the fault is outside the code", "asm \"n1align 4\"\nasm \"n1call_ext c0x00000010\"\n",
       "prog.src:1:1: error: the run stopped with a bad memory access, in one of the 2 places that can cause it; this is the first", ""},
  };
  // The reference stays valid until the program ends, because the vector is static. The Baseline
  // test relies on this when it keeps the vector's address, and DashWTurnsWarningsOff when it
  // binds a reference to row 0.
  return kCases;
}

// Programs that draw a warning. Nothing here promises that they compile: SilentTrapsGetWarnings
// looks for the warning and passes the status on without requiring 0. Row 0 is also the program of
// DashWTurnsWarningsOff, so it must be one that prints a warning and no error in a full run,
// because errors are still printed under -w.
const std::vector<Case>& warningCases() {
  static const std::vector<Case> kCases = {
      {"two operators without a blank", "x = 0\nx =-1\n",
       "prog.src:2:3: warning: `=-` is no operator, so the expression ends here: operators need a blank between them (`= -`)"},
      {"a product with a negated operand", "a = 2 b = 3 y = a*-b",
       "prog.src:1:18: warning: `*-` is no operator, so the expression ends here: operators need a blank between them (`* -`)"},
      {"a misspelt built-in", "x = 1\nprintI ( x )\n",
       "prog.src:2:1: warning: `printI` is not a built-in function: this is the variable `printI` followed by a parenthesis (did you mean "
       "`printi`?)"},
      {"a line starting with #", "x = 1\n  # define N 3\n",
       "prog.src:2:3: warning: a line starting with `#` is no directive or comment here: its words are compiled as names; comments start "
       "with `//`"},
      {"an int literal past 32 bits", "x = 3000000000", "prog.src:1:5: warning: `3000000000` does not fit in a 32-bit int: it becomes -1294967296"},
      {"a double without its leading digit", "d = .5", "prog.src:1:5: warning: `.5` is not a number: write `0.5`"},
      {"a hexadecimal number before a sign", "d = 0x1E+3",
       "prog.src:1:5: warning: `0x1E+3` is read as `0x1E + 3`: a hexadecimal number has no exponent"},
      {"a misspelt number", "x = 12abc", "prog.src:1:5: warning: `12abc` is not a number: it is read as a variable name"},
      {"an exponent without its digits", "x = 2.5 * 1e",
       "prog.src:1:11: warning: `1e` is not a number: it is read as a variable name (an exponent is written with its digits: `1e+3`, `2.5E-7`)"},
      {"$i05 across a division", "$i05 = 7\nx = 10 / 3\nprinti ( $i05 )\n",
       "prog.src:2:8: warning: a division overwrites `$i05` (EDX), and it is read afterwards on line 3"},
      {"$i04 across a shift by a variable", "$i04 = 7 n = 2\nx = 1 << n\nprinti ( $i04 )\n",
       "prog.src:2:7: warning: a shift by a variable count overwrites `$i04` (ECX), and it is read afterwards on line 3"},
      {"a condition that tests bit 0", "n = 3\nwhile ( n ) { n = n - 1 }\n",
       "prog.src:2:9: warning: this condition is not a comparison: it holds when bit 0 of its value is set, so 2 and 4 count as false; "
       "write `( n != 0 )` to test for not zero"},
      {"a bit test of a bit other than 0", "m = 4\nif ( m & 4 ) { m = 0 }\n",
       "prog.src:2:6: warning: this condition is not a comparison: it holds when bit 0 of its value is set, so 2 and 4 count as false; "
       "write `( ( m & 4 ) != 0 )` to test for not zero"},
      {"a condition that tests bit 0, of an if without braces", "x = 1\nif ( x ) x = 5\n",
       "prog.src:2:6: warning: this condition is not a comparison: it holds when bit 0 of its value is set, so 2 and 4 count as false; "
       "write `( x != 0 )` to test for not zero"},
      {"a condition that tests bit 0, of a for loop", "n = 3\nfor ( ; n ; n -- ) { }\n",
       "prog.src:2:9: warning: this condition is not a comparison: it holds when bit 0 of its value is set, so 2 and 4 count as false; "
       "write `( n != 0 )` to test for not zero"},
      {"a block after an else that follows a loop", "x = 1\nwhile ( x < 9 ) { x = 2 * x } else { x = 3 }\n",
       "prog.src:2:31: warning: there is no `else`: `else` is read as a name, and the block after it always runs; write "
       "`if ! ( c ) { ... }`"},
      {"a break outside every loop", "x = 1\nif ( x > 0 ) { break }\n",
       "prog.src:2:16: warning: this `break` is outside every loop: it does nothing"},
      {"a window of no size", "openWin ( 0 , 100 )",
       "prog.src:1:1: warning: `openWin ( 0 , 100 )` opens no window: each side must be 1 to 32767 pixels"},
      {"a window whose bitmap passes the memory", "openWin ( 30000 , 30000 )",
       "prog.src:1:1: warning: `openWin ( 30000 , 30000 )` opens no window: its bitmap would take more than 2147483647 bytes"},
      {"prints without parentheses", "x = 1\nprints \"hi\\n\"\n",
       "prog.src:2:8: warning: `prints` without parentheses prints nothing: the text is read as a name; write `prints ( \"text\" )`"},
      {"prints without parentheses, a text with blanks", "prints \"a b\" x = 1",
       "prog.src:1:8: warning: `prints` without parentheses prints nothing: the text is read as a name; write `prints ( \"text\" )`"},
      {"a quoted text alone", "x = 1\n  \"hello\"\n",
       "prog.src:2:3: warning: this quoted text is no argument: it is read as a name, and its statement does nothing; to print it "
       "write `prints ( \"text\" )`"},
      {"a quoted text alone in a block", "x = 1 if ( x > 0 ) { \"yes\" }",
       "prog.src:1:22: warning: this quoted text is no argument: it is read as a name, and its statement does nothing; to print it "
       "write `prints ( \"text\" )`"},
      {"a block comment never closed", "x = 1 /* */ // /* not this\nprinti ( x ) /* the rest\nprinti ( 2 ) printi ( 3 )",
       "prog.src:2:14: warning: this `/*` is never closed: the rest of the file is a comment and is not compiled; close it with `*/`"},
      {"a block comment never closed after a comment line ended by a lone CR", "x = 1 // c\r/* open\rprinti ( x )\r",
       "prog.src:2:1: warning: this `/*` is never closed: the rest of the file is a comment and is not compiled; close it with `*/`"},
      {"a block comment never closed, and no token", "/* nothing\n",
       "prog.src:1:1: warning: this `/*` is never closed: the rest of the file is a comment and is not compiled; close it with `*/`"},
      {"a } before any {", "x = 1\n}\nprinti ( x )\n",
       "prog.src:2:1: warning: this `}` closes no block: it has no `{` before it, and it is ignored"},
      {"a } after a closed block", "x = 1 while ( x < 3 ) { x ++ } } printi ( x )",
       "prog.src:1:32: warning: this `}` closes no block: it has no `{` before it, and it is ignored"},
      {"a macro named like a built-in", "printi :== 5\nx = 1\n",
       "prog.src:1:1: warning: the macro `printi` takes the name of a built-in: every later `printi` is replaced by its body"},
      {"a macro named like a keyword", "while :== 1\nx = 1\n",
       "prog.src:1:1: warning: the macro `while` takes the name of a keyword: every later `while` is replaced by its body"},
      {"a function whose end can be reached", "int f ( int a ) {\n  if ( a > 0 ) return 1 ;\n}\nprinti ( f ( 0 ) ) ;\n",
       "prog.src:3:1: warning: the end of `f` can be reached without a `return`: the function then returns 0"},
      {"a double function whose last statement is a loop", "double f ( int a ) { while ( a > 0 ) { return 0.5 ; } }\nprintf ( f ( 1 ) ) ;\n",
       "prog.src:1:55: warning: the end of `f` can be reached without a `return`: the function then returns 0.0"},
      {"a source cut at the size limit", std::string(65535, ' ') + "x = 1\n",
       "prog.src:1:65536: warning: the source is longer than 65535 bytes: the rest of the file is not compiled"},
      {"a double stored into an int element", "int a [ 4 ] ;\nx = 0.5 ;\na [ 1 ] = a [ 0 ] + 2 * x ;\n",
       "prog.src:3:1: warning: `a` is an array of ints: the double stored into its element is truncated toward zero; write "
       "`int ( ... )` to say so"},
      {"a double element into an int one of two dimensions", "double d [ 2 ] ;\nint m [ 2 ] [ 3 ] ;\nm [ 1 ] [ 2 ] = d [ 1 ] ;\n",
       "prog.src:3:1: warning: `m` is an array of ints: the double stored into its element is truncated toward zero; write "
       "`int ( ... )` to say so"},
      {"a double among an int array's initial values", "x = 1\nint p [ 3 ] = { 2 , 2.5 } ;\n",
       "prog.src:2:5: warning: `p` is an array of ints: the double stored into its element is truncated toward zero; write "
       "`int ( ... )` to say so"},
      // A compound assignment updates the element in a temporary of its type; one after a value
      // that "?:" computed must still be located at its own statement.
      {"a double added onto an int element", "int c [ 4 ] ;\nc [ 3 ] += c [ 0 ] == 0 ? 10 : 20 ;\nx = 2.5 ;\nc [ 2 ] *= x ;\n",
       "prog.src:4:1: warning: `c` is an array of ints: the double stored into its element is truncated toward zero; write "
       "`int ( ... )` to say so"},
  };
  return kCases;
}

// Programs that almost certainly mean what they say: no warning.
const char* const kQuiet[] = {
    // functions: their calls are no variables before a parenthesis, and bodies that end in a
    // return (or an else that returns) can run to no end
    "int sign ( int x ) { if ( x < 0 ) return -1 ; else return 1 ; }\n"
    "void show ( int x ) { printi ( x ) ; }\nshow ( sign ( -3 ) ) ;\nint f ( int a ) { return a ; }\n",
    "x = -1 y = x * - 2 z = ! ! y",
    "$i05 = 10 / 3 printi ( $i05 )",
    "$i04 = 1 << 3 n = 2 $i04 = $i04 << n printi ( $i04 )",
    "a = 1 b = 2 c = 3 if ( ( a < b ) & ( b < c ) ) { a = 0 } if ! ( a < b ) { a = 1 } while ( 1 ) { break }",
    "x = 0 do { x ++ } while ( ! ( x >= 3 ) )",
    "x = 0 while ( x < 9 ) { if ( x == 4 ) { break } x ++ } do { if ( x > 0 ) { break } } while ( 1 )",
    "i = 0 while ( i ++ < 5 ) { if ( i & 1 ) { printi ( i ) } if ( ( 1 & i ) | ( i == 4 ) ) goto L } L ::",
    "y = - 2147483648 z = 0xFFFFFFFF d = 1.5e+3 e = 0.5",
    "N :== 10 x = N printc ( 10 ) // # not a line start\n/* printI ( x ) */",
    "asm \"n1align 16\" x = 1",
    "x = 1 if ( x > 0 ) { x = 2 } else if ( x < 0 ) { x = 3 } else { x = 4 }",
    "d = 2.5 k = int ( d * 2 ) e = sqrt ( d ) + atan2 ( d , 1.0 ) printi ( abs ( k ) )",
    "prints ( \"a:b=-c \\\"q\\\" x+y\\n\" ) prints ( \"\\\\\" )",
    "prints ( \"} /* \\\"x\" ) asm \"n1align 16\" x = 1 /* } */ /**/ // /*\nopenWin ( 1024 , 768 )",
    "if ( 1 ) { x = 1 } else { x = 2 } do { x ++ } while ( x < 3 ) { }",
    // bodies without braces, for loops and continue: break and else in them are no traps
    "x = 1 if ( x > 0 ) x = 2 ; else { x = 3 } while ( x < 9 ) x ++ ; do x -- ; while ( x > 5 )",
    "for ( i = 0 , j = 9 ; i < j ; i ++ , j -- ) { if ( i == 1 ) continue ; if ( i == 3 ) break ; }",
    "x = 0 for ( ; ; ) if ( x > 3 ) break ; else x ++ while ( x < 9 ) if ( x == 7 ) break ; else x ++",
    "continue = 1 x = continue + 1 continue ++ printi ( continue )",
    // elements: a double into a double array, an int into either, and int ( ) said
    "x = 0.5 int a [ 2 ] = { 1 } ; double d [ 2 ] [ 2 ] = { { 1.5 , 2 } } ; d [ 0 ] [ 1 ] = x ; d [ 1 ] [ 0 ] = a [ 0 ] ; "
    "a [ 1 ] = int ( x * 4 ) ; a [ 0 ] ++",
};

// Folder of the program written last, with its closing slash. runSource sets it, and hasLine and
// the exact comparisons put it in front of the expected text, so a result has to be checked before
// the next runSource call replaces the folder.
std::string sourceFolder;

// Writes the program to a file, runs a linejit on it and returns what the run gave. An empty mode
// means a full run. `exe` is the build under test unless the caller names another, as the Baseline
// test does. Besides its result the call leaves two things behind that later code uses:
// sourceFolder, and the file itself, which DashWTurnsWarningsOff runs a second time.
RunResult runSource(const std::string& source, const std::string& mode, const std::string& flags = "",
                    const char* exe = LINEJIT_EXE) {
  std::string path = writeTempFile("prog.src", source);
  // Keeps everything up to and including the last slash: "a/b/prog.src" gives "a/b/". With no
  // slash in the path, rfind returns npos, npos + 1 wraps to 0, and the folder is empty, which
  // still fits in front of "prog.src".
  sourceFolder = path.substr(0, path.rfind('/') + 1);
  // The order is program, flags, path, mode. The blank that goes with the flags or the mode is
  // added only when that part is there, so flags "-O" with an empty mode give `linejit -O path`,
  // and empty flags with "va" give `linejit path va`.
  return runCommand(std::string(exe) + " " + flags + (flags.empty() ? "" : " ") + path + (mode.empty() ? "" : " " + mode));
}

// Tells whether standard error holds `line`, with the folder in front, as one complete line. Other
// lines may stand around it: a message is followed by its source line and a caret, and a program
// may draw several messages.
bool hasLine(const std::string& err, const std::string& line) {
  std::string full = sourceFolder + line;
  size_t at = 0;
  // Goes through the occurrences from left to right, since the text may first turn up as part of a
  // longer line and only later alone.
  while ((at = err.find(full, at)) != std::string::npos) {
    // A match counts only between line ends or the ends of the text, so a message that goes on
    // after the expected words is refused. The tests for the start and the end come first in each
    // pair, which keeps the index from reaching before the first character or past the last.
    if ((at == 0 || err[at - 1] == '\n') && (at + full.size() == err.size() || err[at + full.size()] == '\n')) return true;
    // Without this step find would return the same refused place again and the loop would not end.
    at++;
  }
  return false;
}

TEST(Diagnostics, EveryFailureNamesItsPlace) {
  for (const Case& c : errorCases()) {
    // Each row gets a run of its own, even when the row before it has the same source, so a row
    // can be moved or removed without affecting the others.
    RunResult r = runSource(c.source, c.mode);
    EXPECT_EQ(r.status, 1) << c.what;
    // The failure text shows the whole of standard error beside the wanted line, because the usual
    // cause is a column or a word that is slightly off and not a missing message.
    EXPECT_TRUE(hasLine(r.err, c.line)) << c.what << "\nwanted: " << c.line << "\ngot:\n" << r.err;
    // hasLine accepts any other output around the wanted line, so this second check covers the
    // rest of standard error. The flag is true because these programs fail; the warnings test
    // derives it from the status.
    EXPECT_TRUE(onlyLocatedMessages(r.err, true)) << c.what << ":\n" << r.err;
  }
}

// A fault inside a function is located at its statement, then each call on the way to it at
// the call (the one that was made, among equal ones), innermost first, in both tiers; a stack
// overflow at the call one too deep.
TEST(Diagnostics, FaultsInsideFunctionsAreLocatedWithTheirCalls) {
  // Unlike a Case, this holds several lines for one run, because the order of the error and its
  // call notes is part of what is tested. It has no mode: these faults appear only when the
  // program really runs.
  struct FaultCase {
    const char* what;
    const char* source;
    std::vector<std::string> lines;  // in this order among the lines of standard error
  };
  const FaultCase kFaults[] = {
      {"an index in nested calls",
       "int v [ 4 ] ;\nint at ( int i ) { return v [ i ] ; }\nint outer ( int i ) { return at ( i * 2 ) ; }\n"
       "printi ( outer ( 1 ) ) ;\nprinti ( outer ( 3 ) ) ;\n",
       {"prog.src:2:27: error: the run stopped here: index 6 is outside `v [ 4 ]`: it must be 0 to 3",
        "prog.src:3:30: note: called from here", "prog.src:5:10: note: called from here"}},
      {"a division in a function called from a condition",
       "int q ( int a , int b ) { return a / b ; }\nx = 0 ;\nif ( q ( 4 , x ) > 1 ) x = 1 ;\n",
       {"prog.src:1:36: error: the run stopped here: an int division or remainder by zero, or -2147483648 divided by -1",
        "prog.src:3:6: note: called from here"}},
      {"recursion past the run stack", "int down ( int n ) { return down ( n + 1 ) + 1 ; }\nprinti ( 7 ) ;\nprinti ( down ( 0 ) ) ;\n",
       {"prog.src:1:29: error: the run stopped here: a stack overflow: the calls nest deeper than the run stack holds",
        "prog.src:1:29: note: called from here"}},
  };
  for (const FaultCase& c : kFaults) {
    // Both tiers must report the same places in the same words, so one list of lines serves for
    // the two.
    for (const char* tier : {"", "-O"}) {
      // The tier is passed as the flags, in front of the path. The empty one leaves a plain
      // command, and the empty mode lets the program run to its fault.
      RunResult r = runSource(c.source, "", tier);
      EXPECT_EQ(r.status, 1) << c.what << " " << tier;
      // Where the search for the next line starts. It moves forward only, which is what makes the
      // check one of order and not just of presence.
      size_t from = 0;
      for (const std::string& line : c.lines) {
        // This is a plain search, not hasLine, because it needs the position. It therefore does
        // not check what follows the wanted words on their line.
        size_t at = r.err.find(sourceFolder + line, from);
        // Only the first 2000 bytes go into the failure text, since deep recursion may leave a
        // long trail of calls. A shorter output is shown whole.
        EXPECT_NE(at, std::string::npos) << c.what << " " << tier << "\nwanted: " << line << "\ngot:\n" << r.err.substr(0, 2000);
        // One byte past the start of the match is enough to keep the same text from being found
        // twice. After a miss `from` stays where it was, so the remaining lines are still looked
        // for and one missing line does not make the others fail with it.
        if (at != std::string::npos) from = at + 1;
      }
    }
  }
}

TEST(Diagnostics, SilentTrapsGetWarnings) {
  for (const Case& c : warningCases()) {
    // The status is not compared with a fixed value here, because a program may draw its warning
    // and still be refused later.
    RunResult r = runSource(c.source, c.mode);
    EXPECT_TRUE(hasLine(r.err, c.line)) << c.what << "\nwanted: " << c.line << "\ngot:\n" << r.err;
    // The second argument follows the actual status, so the rest of the output is judged by
    // whether this run failed.
    EXPECT_TRUE(onlyLocatedMessages(r.err, r.status != 0)) << c.what << ":\n" << r.err;
  }
  // The counterpart of the rows above: a warning that fires too readily shows up here. A change to
  // a warning's condition therefore needs both lists, a row for the trap and a quiet program for
  // its harmless neighbour.
  for (const char* source : kQuiet) {
    // "va" stops before the back end, so these programs are checked but not run; the one with
    // openWin ( 1024 , 768 ) opens no window during the test.
    RunResult r = runSource(source, "va");
    EXPECT_EQ(r.status, 0) << source << "\n" << r.out;
    // Standard error must be completely empty, so a stray message of another kind fails this as
    // well as a warning does.
    EXPECT_EQ(r.err, "") << source;
  }
}

TEST(Diagnostics, SourceLineAndCaret) {
  // The caret keeps the tabs in front of the column.
  RunResult r = runSource("x = 1\n\tgoto  \tnowhere\n", "");
  // A tab counts as one column: in the second line the first tab is column 1, `goto` takes 2 to 5,
  // two blanks 6 and 7, the second tab 8, and `nowhere` starts at 9. The caret line copies both
  // tabs and puts six blanks for `goto` and the two blanks after it, so the caret lands under the
  // name at any tab width. The comparison is exact, so a second message would fail it.
  EXPECT_EQ(r.err, sourceFolder + "prog.src:2:9: error: label `nowhere` is never defined\n\tgoto  \tnowhere\n\t      \t^\n");
  // Every kind of line end ends a comment and a line: the third line is placed the same way,
  // and shown without the line end.
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string e = end;
    // The same line end is used throughout, and both comments come before the faulty line. If one
    // kind did not end a comment, `goto nowhere` would be swallowed by it and no error would
    // appear; if it did not count as a line, the error would name a line other than 3.
    r = runSource("x = 1 // one" + e + "printi ( x ) // two" + e + "goto nowhere" + e, "");
    // `goto` and its blank take columns 1 to 5, so the label is at 6 and the caret has five blanks
    // before it. The text shown ends in a plain newline for all three, so a "\r" left on the
    // source line would fail the comparison.
    EXPECT_EQ(r.err, sourceFolder + "prog.src:3:6: error: label `nowhere` is never defined\ngoto nowhere\n     ^\n")
        << testing::PrintToString(e);
  }
}

TEST(Diagnostics, DashWTurnsWarningsOff) {
  // Row 0 is taken by position, so a new row put in front of it changes the program used here.
  const Case& warn = warningCases()[0];
  // The row's own mode is not used: with an empty mode the program runs, and the effect of -w can
  // be compared on standard output and status as well.
  RunResult with = runSource(warn.source, "");
  RunResult without = runSource(warn.source, "", "-w");
  // Makes sure that there is a warning to turn off; otherwise the next check would pass without
  // proving anything.
  EXPECT_NE(with.err, "");
  EXPECT_EQ(without.err, "");
  // Only the first five characters are compared. substr from position 0 accepts a shorter text
  // too, so an empty output would be compared as it is and not throw.
  EXPECT_EQ(without.out.substr(0, 5), with.out.substr(0, 5));  // the time line differs
  EXPECT_EQ(without.status, with.status);
  // Errors stay, with a mode word too.
  const Case& error = errorCases()[0];
  // This run also leaves the faulty program on disk and its folder in sourceFolder, and the next
  // command needs both, so no other runSource call may come between them.
  RunResult failed = runSource(error.source, "va", "");
  // Runs the same file again instead of writing a new one, so both messages name the same path and
  // can be compared as whole texts. It also puts -w in front of the path together with a mode word
  // behind it.
  RunResult quiet = runCommand(std::string(LINEJIT_EXE) + " -w " + sourceFolder + "prog.src va");
  // With the same source and mode, -w must change neither output: this program has an error, and
  // the flag acts on warnings alone.
  EXPECT_EQ(quiet.out, failed.out);
  EXPECT_EQ(quiet.err, failed.err);
}

// Standard output and status of every program here against another build's, when one is given.
TEST(Diagnostics, Baseline) {
  // Set by whoever runs the test, to the path of another linejit executable. When the variable is
  // not there, getenv returns null and the test counts as skipped, not as passed.
  const char* baseline = getenv("LINEJIT_BASELINE");
  if (!baseline) GTEST_SKIP() << "LINEJIT_BASELINE is not set";
  int compared = 0;
  // The list holds the addresses of the two static vectors, so the rows are not copied.
  for (const std::vector<Case>* list : {&errorCases(), &warningCases()}) {
    for (const Case& c : *list) {
      // Both builds get the same source under the same file name, with the same mode and no flags.
      // Their standard error is not compared, so the wording of the located messages may differ
      // between the builds.
      RunResult now = runSource(c.source, c.mode);
      RunResult then = runSource(c.source, c.mode, "", baseline);
      // Built-in addresses differ between two binaries.
      auto masked = [](const std::string& out) { return std::regex_replace(out, std::regex("c0x[0-9a-f]+"), "c0x#"); };
      // A failed run is compared on all of its standard output. A successful one goes through
      // programOutput first, as its raw output holds a time line that differs from run to run. In
      // both cases `masked` turns an operand such as c0x00401234 into c0x#, whatever its digits,
      // so differences in addresses do not count. The status of the build under test chooses the
      // branch.
      if (now.status != 0) EXPECT_EQ(masked(now.out), masked(then.out)) << c.what;
      else EXPECT_EQ(masked(programOutput(now.out)), masked(programOutput(then.out))) << c.what;
      // Checked apart from the output, since two runs may print the same text and still end
      // differently.
      EXPECT_EQ(now.status, then.status) << c.what;
      // EXPECT checks do not stop the loop, so this counts the programs run, with those that
      // differed among them.
      compared++;
    }
  }
  // Reports how much was compared, which tells a full comparison from a test that was skipped.
  printf("compared %d programs with %s\n", compared, baseline);
}

}  // namespace
