// Every reason a pass gives for a refusal, tied to its words: one row a reason, a program the
// chain refuses for it and a part of the located error linejit prints for that program. The
// test fails when a reason has no row, when a row's program is refused for another reason (or
// for none: a refusal site that gives no reason), and when its located error lacks the words.
// A small corpus of other mistakes must each be refused with a reason too.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "diag/map.h"
#include "driver/frontend.h"
#include "driver/run_util.h"
#include "driver/setup.h"
#include "text/reason.h"
#include "text/state.h"
#include "text/text.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// n definitions "M0 :== 0" ... and a use.
std::string macros(int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += "M" + std::to_string(i) + " :== " + std::to_string(i) + "\n";
  return out + "y = M1\n";
}

// Macros that double the text at each level, n levels deep.
std::string doubling(int n) {
  std::string out = "A0 :== ( x + x )\n";
  for (int i = 1; i < n; i++) out += "A" + std::to_string(i) + " :== ( A" + std::to_string(i - 1) + " + A" + std::to_string(i - 1) + " )\n";
  return out + "y = A" + std::to_string(n - 1) + "\n";
}

// C stands for a sum of 1000 terms: a statement "y = C" is about 4 KB of text and 999
// temporaries, of which all but 16 take a name.
const std::string kThousand =
    "A :== ( x + x + x + x + x + x + x + x + x + x )\nB :== ( A + A + A + A + A + A + A + A + A + A )\n"
    "C :== ( B + B + B + B + B + B + B + B + B + B )\n";

// n case labels of the values 0 to n - 1, each with an empty statement.
std::string caseLabels(int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += " case " + std::to_string(i) + " : ;";
  return out;
}

// A definition of n int parameters.
std::string manyParameters(int n) {
  std::string out = "int f ( int p0";
  for (int i = 1; i < n; i++) out += " , int p" + std::to_string(i);
  return out + " ) { return p0 ; }\nprinti ( 1 ) ;\n";
}

// A sum of n terms x.
// n declarations of distinct names.
std::string declarations(int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += "int v" + std::to_string(i) + " ;\n";
  return out;
}

std::string sum(int n) {
  std::string out = "x";
  for (int i = 1; i < n; i++) out += " + x";
  return out;
}

struct ReasonCase {
  Reason reason;
  std::string source;   // a program the chain refuses for the reason
  const char* message;  // a part of the reason's words that its located error holds
  // 0: the driver's buffers, and linejit's located error is checked; else the chain alone on
  // an output of outSize bytes (a refusal no program within the source limit reaches)
  int outSize = 0;
  // the reason the chain itself gives, when the map places the refusal at another construct
  // and words it by that one; kCount: the row's own
  Reason given = Reason::kCount;
  bool fromStdin = false;  // the program is read from standard input ("linejit -")
};

// One row a reason, in the enum's order; a row is one line.
const ReasonCase kCases[] = {
    {Reason::kMacroTooMany, macros(257), "too many macros: a program may define"},
    {Reason::kMacroEndless, "M :== M + 1\nx = M\n", "never ends: a macro uses itself, directly or through another macro"},
    {Reason::kMacroQuotedText, "prints ( \"abc )\n", "this quoted text has no closing `\"`"},
    {Reason::kMacroEscape, "prints ( \"abc\\q\" )\n", "is not an escape of a quoted text: the escapes are `\\n`, `\\t`"},
    {Reason::kMacroMargin, doubling(30), "expanding macros makes the program text larger than the compiler's work buffer"},
    {Reason::kDoNoBlock, "x = 0 do\n", "`do` must be followed by its block in braces"},
    {Reason::kDoNoClose, "x = 0 do { x ++ while ( x < 3 )\n", "this `do` block has no closing `}`"},
    {Reason::kDoNoWhile, "x = 0 do { x ++ } y = 1\n", "this `do` block is not followed by `while ( condition )`"},
    {Reason::kDoCondNoClose, "x = 0 do { x ++ } while ( x < 3\n", "the condition of this `do` loop has no closing `)`"},
    {Reason::kDoWhileNoParen, "x = 0 do { x ++ } while x < 3\n", "the `while` of this `do` loop must be followed by its condition"},
    {Reason::kWhileNoParen, "x = 0 while x < 3 { x ++ }\n", "`while` must be followed by its condition in parentheses"},
    {Reason::kWhileCondNoClose, "x = 0 while ( x < 3 { x ++ }\n", "the condition of this `while` has no closing `)`"},
    {Reason::kWhileNoBlock, "x = 0 while ( x < 3 )\n", "this `while` has no body: write a statement or a block"},
    {Reason::kWhileCondTooLong, "x = 0 while ( " + sum(1100) + " ) { x ++ }\n", "the condition of this `while` is too long"},
    {Reason::kWhileNoClose, "x = 0 while ( x < 3 ) { x ++\n", "this `while` has no closing `}`"},
    {Reason::kLoopMalformed, "x = 0 while ( do { } ) { }\n", "loop cannot be lowered: its condition or block is malformed", 0, Reason::kDoNoWhile},
    {Reason::kLoopMargin, kThousand + repeat("y = C\n", 3425) + repeat("while ( x ) { break break break break }\n", 300), "lowering this loop makes the program text larger"},
    {Reason::kForNoParenClose, "for ( i = 0 ; i < 3 ; i ++ { x = i }\n", "the `(` of this `for` has no closing `)`"},
    {Reason::kForSemicolons, "for ( i = 0 ; i < 3 ) { i ++ }\n", "the head of this `for` needs exactly two `;`"},
    {Reason::kForNoClose, "for ( i = 0 ; i < 3 ; i ++ ) { x = i\n", "this `for` block has no closing `}`"},
    {Reason::kContinueOutsideLoop, "x = 0 if ( x < 1 ) { continue }\n", "this `continue` is outside every loop"},
    {Reason::kBodyMissing, "x = 0 if ( x < 1 )\n", "has no statement to govern: write one after it"},
    {Reason::kBlockNoClose, "x = 0 if ( x < 1 ) while ( x < 3 ) { x ++\n", "this `{` has no closing `}`"},
    {Reason::kBodyNestedTooDeeply, repeat("if ( x < 1 ) ", 1001) + "x = 1\n", "these bodies without braces are nested too deeply"},
    // No program within the source limit grows that much here: the chain alone takes one.
    {Reason::kForMargin, repeat("for ( ; x ; ) { continue }\n", 40), "lowering the for loops", 300},
    {Reason::kIfCondNoClose, "x = 0 if ( x < 3 { x ++ }\n", "the condition of this `if` has no closing `)`"},
    {Reason::kIfNoParen, "x = 0 if x < 3 ) { x ++ }\n", "`if` must be followed by its condition in parentheses"},
    {Reason::kIfNoClose, "x = 0 if ( x < 3 ) { x ++\n", "this `if` block has no closing `}`"},
    {Reason::kIfMargin, kThousand + repeat("y = C\n", 3427) + repeat("if ( x ) { y = 1 } else { y = 2 }\n", 300), "lowering the if blocks makes the program text larger"},
    {Reason::kSwitchNoParen, "x = 1 switch x { case 1 : y = 2 }\n", "`switch` must be followed by its value in parentheses"},
    {Reason::kSwitchValueNoClose, "x = 1 switch ( x { case 1 : y = 2 }\n", "the value of this `switch` has no closing `)`"},
    {Reason::kSwitchNoBlock, "x = 1 switch ( x ) case 1 : y = 2\n", "this `switch` has no block"},
    {Reason::kSwitchNoClose, "x = 1 switch ( x ) { case 1 : y = 2\n", "this `switch` has no closing `}`"},
    {Reason::kCaseOutsideSwitch, "x = 1 case 1 : y = 2\n", "is outside every `switch`"},
    {Reason::kCaseNoColon, "x = 1 switch ( x ) { case 1 y = 2 }\n", "has no `:` after it"},
    {Reason::kCaseNotConstant, "x = 1 switch ( x ) { case x : y = 2 }\n", "the value of this `case` is not an int constant"},
    {Reason::kCaseTwice, "x = 1 switch ( x ) { case 3 : y = 2 case 1 + 2 : y = 3 }\n", "this `case` repeats the value "},
    {Reason::kDefaultTwice, "x = 1 switch ( x ) { default : y = 2 default : y = 3 }\n", "this `switch` has a second `default`"},
    {Reason::kSwitchLabelFirst, "x = 1 switch ( x ) { default : y = 2 default : y = 3 }\n", "the earlier ", 0, Reason::kDefaultTwice},
    {Reason::kSwitchMargin, kThousand + repeat("y = C\n", 3420) + "switch ( x ) {" + caseLabels(2500) + " }\n", "lowering this switch makes the program text larger"},
    {Reason::kSwitchOnDouble, "d = 1.5 switch ( d * 2.0 ) { case 3 : y = 2 }\n", "the value of this `switch` is a double"},
    {Reason::kAsmNoQuote, "x = 0 asm x\n", "`asm` must be followed by its op line in double quotes"},
    {Reason::kStatementMargin, kThousand + repeat("y = C\n", 700), "the statements make the IL text larger than the compiler's work buffer"},
    {Reason::kConditionTooLong, "if ( " + sum(1100) + " ) goto L\nL ::\n", "is too long: the compiler takes"},
    {Reason::kNestedTooDeeply, "x = " + repeat("( ", 1001) + "1" + repeat(" )", 1001) + "\n", "this expression is nested too deeply"},
    {Reason::kParenNeverClosed, "x = ( 1 + 2\n", "this `(` is never closed"},
    {Reason::kNoOperandBefore, "x = ( * 2 )\n", "has no operand before it"},
    {Reason::kNoOperandAfter, "x = ( 1 + ) y = 2\n", "has no operand after it"},
    {Reason::kWordForOperand, "x = ( 1 + goto + )\n", "stands where an operand is expected"},
    {Reason::kCompilerName, "x = $0 + 1\n", "is not a name a program may use"},
    {Reason::kBuiltinWithoutParens, "printi x\n", "must be followed by its arguments in parentheses"},
    {Reason::kArgumentCount, "printi ( 1 , 2 )\n", "` takes "},
    {Reason::kOperatorMissing, "x = ( a b )\n", "an operator is missing between `"},
    {Reason::kEmptyParentheses, "x = ( ) + 1\n", "an operand is missing between `(` and `)`"},
    // No program within the source limit folds that many constants: the chain alone takes one.
    {Reason::kScratchFull, "x = " + repeat("1 + ", 70000) + "1\n", "folds more constants than the compiler's scratch buffer", kOpTextSize},
    {Reason::kTooManyTemporaries, "x = " + sum(4097) + "\n", "more intermediate results than the compiler can name"},
    {Reason::kTooManyUpdates, "x = x ++" + repeat(" + x ++", 100) + "\n", "more `++`/`--` updates than the compiler can hold"},
    {Reason::kOperandStackFull, repeat("v = ", 101) + "1\n", "operands may wait"},
    {Reason::kOperandMissing, "prints ( 1 )\n", "this statement cannot be compiled: an operand is missing"},
    // ---- "&&", "||" and "?:" ----
    {Reason::kQuestionNoColon, "c = 1\nx = c ? 2\nprinti ( x )\n", "this `?` has no `:` after it"},
    {Reason::kColonNoQuestion, "x = 1 : 2\n", "this `:` follows no `?`"},
    {Reason::kQuestionInName, "c = 1 a = 2 b = 3\nx = c?a:b\n", "is one name: the conditional operator `?` needs a blank"},
    {Reason::kLogicNoLeft, "a = 1\nx = && a\n", "has no operand before it: it joins two conditions"},
    {Reason::kDeclNoName, "int x , 5 ;\n", "a declaration needs a name here, but `"},
    {Reason::kDeclReservedName, "double sqrt = 2.0 ;\n", "` cannot be declared: it is a word of the language or a built-in"},
    {Reason::kDeclNoValue, "double x = ;\nprintf ( x )\n", "this `=` has no value after it"},
    {Reason::kDeclTwice, "int n = 1 ;\ndouble n ;\n", "` is declared "},
    {Reason::kDeclTwiceFirst, "int n = 1 ;\ndouble n ;\n", "the earlier declaration of `", 0, Reason::kDeclTwice},
    {Reason::kDeclTooMany, declarations(kMaxDeclared + 1), "too many declared names: a program may declare "},
    // ---- arrays in the source ----
    {Reason::kArraySizeNotConstant, "n = 4\nint a [ n ] ;\n", "the size of an array must be a constant"},
    {Reason::kArraySizeNotPositive, "int a [ 2 - 3 ] ;\n", "an array needs at least one element"},
    {Reason::kArrayTooManyDims, "int a [ 2 ] [ 2 ] [ 2 ] ;\n", "an array has one or two dimensions"},
    {Reason::kArrayTooManyValues, "int a [ 2 ] = { 1 , 2 , 3 } ;\n", "more initial values than the array has elements"},
    {Reason::kArrayBadInit, "int a [ 2 ] = 5 ;\n", "the initial values of an array stand in braces"},
    {Reason::kArrayIndexMalformed, "double m [ 2 ] [ 2 ] ;\nm [ 1 ] = 0.5 ;\n", "one `[ index ]` for each of its dimensions"},
    {Reason::kArrayIndexDouble, "int a [ 4 ] ;\nd = 1.5 ;\nprinti ( a [ d ] ) ;\n", "an index must be an int, but this one is a double"},
    {Reason::kTypingTableFull, kThousand + "x = 1\n" + repeat("y = C\n", 100), "finds no room among the"},
    {Reason::kTypingRegister, "printi ( $ix )\n", "is not a register variable: there are `$i00` to `$i05`"},
    {Reason::kTypingConstantAssigned, "x = 1\n7 = x\n", "is a constant, and a constant cannot be assigned"},
    {Reason::kTypingMargin, repeat("x = 1 y = 2 z = 3\n", 3), "the program is too large for the compiler's work buffers", 100},
    {Reason::kTypingUnplaced, kThousand + "x = 1\n" + repeat("y = C\n", 63) + "p = " + sum(2660) + "\nasm \"n1align 16\" w = 1\n", "the program is too large for the compiler's work buffers"},
    {Reason::kFoldMargin, repeat("x = 1 y = 2 z = 3\n", 3), "the op text of the program is larger than its buffer", 200},
    // ---- functions ----
    {Reason::kFuncInBlock, "x = 1\nif ( x ) { int g ( int b ) { return b ; } }\n", "` is defined inside a block: a definition stands at the top level"},
    {Reason::kFuncReservedName, "int f ( int a ) { return a ; }\nint abs ( int b ) { return b ; }\n",
     "a function cannot be named `"},
    {Reason::kFuncTwice, "int f ( int a ) { return a ; }\nint f ( int b ) { return b ; }\n", "` is defined a second time"},
    {Reason::kFuncTooMany, manyParameters(kMaxFunctionParams + 1), "too many functions or parameters"},
    {Reason::kFuncArrayParam, "int sum ( int m [ ] [ 4 ] , int n ) { return n ; }\n", "` is an array of two dimensions: a parameter takes an array of one"},
    {Reason::kFuncNoClose, "int f ( int a ) { return a ;\n", "` has no closing `}`"},
    {Reason::kFuncUnknown, "int fib ( int n ) { return n ; }\nprinti ( fob ( 3 ) ) ;\n", "` is not a function: no definition or built-in has that name"},
    {Reason::kFuncArgCount, "int f ( int a ) { return a ; }\nx = f ( 1 , 2 ) ;\n", " argument"},
    {Reason::kFuncVoidValue, "void f ( int a ) { printi ( a ) ; }\nx = f ( 1 ) + 2 ;\n", "` is a void function: its call has no value to use"},
    {Reason::kFuncReturnOutside, "int f ( int a ) { return a ; }\nreturn 3 ;\n", "this `return` is outside every function"},
    {Reason::kFuncReturnNoValue, "int f ( int a ) { if ( a ) return ; return 1 ; }\n", "this `return` has no value, but `"},
    {Reason::kFuncReturnValue, "void f ( int a ) { return a ; }\n", "this `return` has a value, but `"},
    {Reason::kFuncFrameRegister, "int f ( int a ) { $i03 = a ; return $i03 ; }\n", "`$i03` cannot be used inside a function"},
    {Reason::kFuncArrayInside, "int f ( int a ) { int v [ 3 ] ; return a ; }\n", "` is declared inside a function: declare arrays at the top level"},
    {Reason::kFuncArgArray, "double d [ 2 ] ;\nint s ( int v [ ] ) { return v [ 0 ] ; }\nprinti ( s ( d ) ) ;\n",
     ": the name of one declared at the top level with one dimension, or of an array parameter"},
    {Reason::kFuncArgDouble, "int f ( int a ) { return a ; }\nd = 1.5 ;\nx = f ( d ) ;\n",
     "` is a double, but its parameter `"},
    {Reason::kFuncReturnDouble, "int f ( double a ) { return a * 2 ; }\nprinti ( f ( 1 ) ) ;\n", "` returns an int, but this value is a double"},
    {Reason::kFuncMainVariable, "int f ( int a ) { return a + n ; }\nn = 3 ;\nprinti ( f ( 1 ) ) ;\n",
     "` is a variable of the main program, which `"},
    // ---- printf formats ----
    {Reason::kFormatLetter, "printf ( \"a %y\" , 1 )\n", "is no conversion: printf takes d i u x X o c f F e E g G s and "},
    {Reason::kFormatLength, "printf ( \"\\t%ld\" , 1 )\n", ": no length modifier here (ints are 32 bits, doubles 64)"},
    {Reason::kFormatUnended, "printf ( \"50 %\" )\n", "the format ends inside a conversion"},
    {Reason::kFormatPercent, "printf ( \"%-5%\" )\n", ": a percent sign is written `"},
    {Reason::kFormatNumber, "printf ( \"%.2147483648f\" , 1.0 )\n", ": a width or precision above 2147483647"},
    {Reason::kFormatTooMany, "printf ( \"" + repeat("%d", 13) + "%*.*d\" " + repeat(", 1 ", 16) + ")\n", ", but printf takes at most "},
    {Reason::kFormatMissing, "printf ( \"%d %s\" , 1 )\n", "has no value: the arguments end before it"},
    {Reason::kFormatExtra, "printf ( \"%%\" , 1 )\n", "this argument has no conversion: the format takes"},
    {Reason::kFormatNotText, "x = 1\nprintf ( \"%5s\" , x + 1 )\n", "takes a quoted text, and"},
    {Reason::kFormatText, "printf ( \"%.1e\" , \"t\" )\n", ", and a quoted text is given"},
    {Reason::kFormatDouble, "d = 0.5\nprintf ( \"%f %x\" , d , d )\n", "is given: convert it with `int ( ... )`", 0, Reason::kNone},
    {Reason::kInputFromStdin, "x = readi ( )\n", "reads standard input, but the program itself was read from it", 0, Reason::kCount, true},
};

// Mistakes of other shapes: faults inside macros, after long loops, several in one program,
// loop keywords where a condition stands.
const char* const kMistakes[] = {
    "W :== while\nx = 0 W x < 3 { x ++ }\n",
    "B :== {\nx = 0 while ( x < 3 ) B x ++\n",
    "x = 0 while ( x < 3 ) { x ++ } do { x ++ } while x\n",
    "x = 0 while ( x < 3 ) { if ( x { y = 1 } }\n",
    "x = 0 do { if ( x ) { break } } while ( x < 3 ) do { } while\n",
    "x = 0 do x { } while ( a ) while b { }\n",
    "x = 0 while ( x ) { if ( x ) { } while ( x ) { }\n",
    "x = 1 if ( x ) { while ( x < 3 ) { x ++ } while ( x ) x\n",
    "x = 1 if ( x ) { do { x ++ } while ( x < 3 ) } if ( x ) {\n",
    "x = 0 while ! ( x > 3 )\n",
    "x = 0 if ! ( x < 3 { x ++ }\n",
    "x = 0 if ( x ) { y = 1 } else { if ( y { } }\n",
    "$i00 = $ix\n",
    "M :== N + 1\nN :== M * 2\nx = M\n",
    "x = 0 do do { x ++ } while ! ( x < 3 )\n",
    "x = 0 do { x ++ } $whil ( x < 3 )\n",
    "do\n",
    "while\n",
    "if\n",
};

// The front end's buffers for an output of size bytes, as the driver lays them out.
struct Chain {
  std::vector<char> scratch = std::vector<char>(kScratchSize);
  std::vector<char> tempNames = std::vector<char>(kTempNamesSize);
  std::vector<char> out, workA, workB;
  FrontEndState st{};
  explicit Chain(size_t size) : out(size + 1), workA(size * kWorkFactor), workB(workA.size()) {
    st.scratch = scratch.data();
    st.scratchEnd = scratch.data() + scratch.size();
    st.tempNames = tempNames.data();
    st.workA = workA.data();
    st.workB = workB.data();
    st.workSize = static_cast<int32_t>(workA.size());
  }
};

jmp_buf fatalJump;
void jumpBack() { longjmp(fatalJump, 1); }

// The reason the chain gives for refusing source on an output of size bytes (a fatal message
// ends the chain with the reason it left), or kNone when the front end compiles it. The rows
// of the back end's reasons extend this with the back end.
Reason chainReason(const std::string& source, int size, bool fromStdin = false) {
  static Chain full(kOpTextSize);
  Chain small(size ? size : 1);
  Chain& c = size ? small : full;
  c.st.reason = Reason::kNone;
  c.st.sourceFromStdin = fromStdin;
  testing::internal::CaptureStdout();  // the stages' own failure lines
  setFatalHook(jumpBack);
  if (setjmp(fatalJump) == 0) {
    int r = runFrontEnd(source.c_str(), c.out.data(), c.out.data() + (c.out.size() - 1), &c.st);
    if (r >= 0) c.st.reason = Reason::kNone;
  }
  setFatalHook(nullptr);
  testing::internal::GetCapturedStdout();
  return c.st.reason;
}

const ReasonCase* rowOf(Reason r) {
  for (const ReasonCase& c : kCases)
    if (c.reason == r) return &c;
  return nullptr;
}

// The front end's reasons; the back end's have their table below.
TEST(Reasons, EveryReasonHasARow) {
  for (int i = static_cast<int>(Reason::kNone) + 1; i < static_cast<int>(Reason::kBackTooLarge); i++)
    EXPECT_NE(rowOf(static_cast<Reason>(i)), nullptr) << "no row for reason " << i;
}

TEST(Reasons, EachRowsWordsAreItsReasons) {
  for (const ReasonCase& c : kCases)
    EXPECT_NE(strstr(reasonWords(c.reason), c.message), nullptr) << static_cast<int>(c.reason) << ": " << c.message;
}

TEST(Reasons, EachRowIsRefusedForItsReason) {
  for (const ReasonCase& c : kCases) {
    Reason want = c.given == Reason::kCount ? c.reason : c.given;
    EXPECT_EQ(static_cast<int>(chainReason(c.source, c.outSize, c.fromStdin)), static_cast<int>(want))
        << "row " << static_cast<int>(c.reason) << ": " << c.source.substr(0, 80);
  }
}

TEST(Reasons, EachRowsLocatedErrorHasItsWords) {
  for (const ReasonCase& c : kCases) {
    if (c.outSize) continue;
    std::string path = writeTempFile("reason.src", c.source);
    RunResult r = c.fromStdin ? runCommand(std::string(LINEJIT_EXE) + " -q - va < " + path) : runLinejit("-q " + path + " va");
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(std::string(": error: ")), std::string::npos) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
  }
}

TEST(Reasons, EveryMistakeIsRefusedWithAReason) {
  for (const char* source : kMistakes) EXPECT_NE(chainReason(source, 0), Reason::kNone) << source;
}

struct LocatedCase {
  std::string program;
  const char* message;
  bool recorded = true;  // the message gives the reason the front end recorded
};

std::string joined(const char* piece, int n, const char* between) {
  std::string s;
  for (int i = 0; i < n; i++) s += (i ? between : "") + std::string(piece);
  return s;
}

std::string numbered(const char* format, int n, const char* between) {
  std::string s;
  char buf[32];
  for (int i = 0; i < n; i++) {
    snprintf(buf, sizeof buf, format, i % 50);
    s += (i ? between : "") + std::string(buf);
  }
  return s;
}

// The expression compiler's refusals with the whole located line: its place as well as its
// words, for the shapes the position map has to place (macro bodies, loop conditions, a
// statement placed at an earlier one with the same first tokens).
const std::vector<LocatedCase>& locatedCases() {
  static const std::vector<LocatedCase> kCases = {
      // ---- statement pass and expression compiler ----
      {"if ( " + numbered("a%d", 900, " + ") + " ) goto L\nL ::", "1:1: error: the condition of this `if` is too long: the compiler takes 4092 bytes of it"},
      {"x = " + joined("(", 1001, " ") + " 1 " + joined(")", 1001, " "), "1:1: error: this expression is nested too deeply: the compiler takes about 1000 levels of parentheses or 2000 prefix operators"},
      {"x = ( 1 + 2", "1:5: error: this `(` is never closed"},
      {"x = ( * 2 )", "1:7: error: the operator `*` has no operand before it"},
      {"x = ( 1 + ) y = 2", "1:9: error: the operator `+` has no operand after it"},
      {"x = ( 1 + goto + )", "1:11: error: `goto` stands where an operand is expected: the expression before it is not finished"},
      {"x = $0 + 1", "1:5: error: `$0` is not a name a program may use"},
      {"printi x", "1:1: error: the built-in `printi` must be followed by its arguments in parentheses"},
      {"printi ( 1 , 2 )", "1:1: error: `printi` takes 1 argument, but 2 are given"},
      {"x = ( a b )", "1:9: error: an operator is missing between `a` and `b`"},
      {"x = ( ) + 1", "1:5: error: an operand is missing between `(` and `)`"},
      {"x = " + joined("a", 4097, " + "), "1:1: error: this statement needs more intermediate results than the compiler can name (4095)"},
      {"x = " + joined("a ++", 101, " + "), "1:1: error: this statement has more `++`/`--` updates than the compiler can hold (100)"},
      {numbered("v%d", 101, " = ") + " = 1", "1:1: error: this expression is too large for the compiler's tables: at most 100 operands may wait"},
      {"prints ( 1 )", "1:1: error: this statement cannot be compiled: an operand is missing"},
      // A macro's body is measured with the expression compiler.
      {"M :== ( 1 +\nx = M", "1:7: error: this `(` is never closed"},
      // A body that runs on into the next definition leaves "printf :== ..." to the statement
      // pass, where it is a statement like any other.
      {"MAC0 :== +\nMAC1 :== printf\nMAC3 :== ++\nTWICE :== ( MAC0 + MAC0 )",
       "2:10: error: the built-in `printf` must be followed by its arguments in parentheses"},
      // The condition of a loop is refused as the jump the loop became.
      {"do { b = 1 } while ( a * )", "1:24: error: the operator `*` has no operand after it"},
      {"b = 1\nwhile ( a < 3 ) { x = ( a +\na = a + 1 }", "2:23: error: this `(` is never closed"},
      // The position map places a refused statement at the first one with its first six tokens,
      // and the words are those of the statement found there: here it runs on into the refused
      // one, which needs no ";" before it; with the ";" the words are about the first one alone
      // (the message names the wrong line, as it did before the reasons were recorded).
      {"x = a + b + c + d\nx = a + b + c + ( d", "2:17: error: this `(` is never closed"},
      {"x = a + b + c ;\nx = a + b + c + ( d", "1:1: error: this statement cannot be compiled: an operand is missing", false},
  };
  return kCases;
}

// The words of a reason up to their first conversion: what its message starts with.
std::string wordsOpening(Reason r) {
  std::string words = reasonWords(r);
  return words.substr(0, words.find('%'));
}

TEST(Reasons, ExpressionRefusalsAreLocatedWhereTheyAre) {
  for (const LocatedCase& c : locatedCases()) {
    SCOPED_TRACE(c.program.substr(0, 60));
    Reason why = chainReason(c.program, 0);
    EXPECT_NE(why, Reason::kNone);
    std::string path = writeTempFile("prog.src", c.program);
    RunResult r = runCommand(std::string(LINEJIT_EXE) + " -q " + path + " va");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("prog.src:" + std::string(c.message)), std::string::npos) << r.err.substr(0, 300);
    std::string message = c.message;
    if (c.recorded) {
      EXPECT_NE(message.find("error: " + wordsOpening(why)), std::string::npos) << reasonWords(why);
    }
  }
}

// n statements "w0 = 1" ..., each of a new name.
std::string assignments(int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += "w" + std::to_string(i) + " = 1\n";
  return out;
}

// The refusals of the macro and typing passes whose place is worked out from the pass's text:
// the quote or the escape of a quoted text, the constant a statement assigns (a macro's use
// among them), the statement whose intermediate results fill the name table.
TEST(Reasons, QuotedTextsConstantsAndFullTablesAreLocatedWhereTheyAre) {
  const LocatedCase kCases[] = {
      {"x = 1\nprints ( \"abc )\n", "2:10: error: this quoted text has no closing `\"`"},
      {"prints ( \"ab\\0c\" )\n", "1:13: error: `\\0` is not an escape of a quoted text"},
      {"prints ( \"ab\\n\\q\" )\n", "1:15: error: `\\q` is not an escape of a quoted text"},
      {"prints ( \"abc\\", "1:14: error: the `\\` at the end of the file is not an escape of a quoted text"},
      {"x = 1\n7 = 1\n", "2:1: error: `7` is a constant, and a constant cannot be assigned: `=` needs a variable there"},
      {"x = 1\n1.5 = 2.0\n", "2:1: error: `1.5` is a constant, and a constant cannot be assigned"},
      {"N :== 7\nx = 1\nN = x\n", "3:1: error: `7` is a constant"},
      {"x = 1\ny = 2\n7 = x + y\n", "3:1: error: `7` is a constant, and a constant cannot be assigned: `=` needs"},
      {"x = 1\n7 += x\n", "2:1: error: `7` is a constant, and a constant cannot be assigned: `+=` needs"},
      {"x = 1\ny = 7 ++\n", "2:5: error: `7` is a constant, and a constant cannot be assigned: `++` needs"},
      {"x = 1\ny = -- 7\n", "2:8: error: `7` is a constant, and a constant cannot be assigned: `--` needs"},
      // 66 statements of 983 named temporaries each pass the table: the 66th is shown, not `x`
      {kThousand + "x = 1\n" + repeat("y = C\n", 65) + "z = C\n",
       "70:1: error: too many names or labels for the typing tables: an intermediate result of this statement finds no room"},
      // a new name of the line that fills the table is the one shown
      {kThousand + "x = 1\n" + repeat("y = C\n", 65) + assignments(2000), "733:1: error: too many names or labels for the typing tables: `w663` finds no room"},
  };
  for (const LocatedCase& c : kCases) {
    SCOPED_TRACE(c.program.substr(0, 60));
    EXPECT_NE(chainReason(c.program, 0), Reason::kNone);
    std::string path = writeTempFile("prog.src", c.program);
    RunResult r = runCommand(std::string(LINEJIT_EXE) + " -q " + path + " va");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("prog.src:" + std::string(c.message)), std::string::npos) << r.err.substr(0, 300);
  }
}

// The switch pass's refusals at the label or keyword at fault, a repeated label with a note at
// the earlier one (a macro's use shown where it stands); and the warnings that a switch would
// otherwise draw (a name before "(", a lone ":", a break outside every loop) left out.
// A printf format's refusals at the conversion inside the quoted text (its "%": escapes before
// it count as written) or at the argument, and the programs around them that compile.
TEST(Reasons, PrintfFormatsAreLocatedAtTheConversionOrTheArgument) {
  struct FormatCase {
    const char* program;
    const char* message;  // the located line, or null: the program compiles without a message
  };
  const FormatCase kCases[] = {
      {"n = 2\nwhile ( n > 0 ) { printf ( \"%d\\t%q\\n\" , n ) n -- }\n", "2:33: error: `%q\\n`: no length modifier here"},
      {"printf ( \"\\\"\\\\%+08.3lf\" , 1.5 )\n", "1:15: error: `%+08.3lf`: no length modifier here"},
      {"if ( 1 ) { printf ( \"%5.3\" ) }\n", "1:22: error: the format ends inside a conversion"},
      {"printf ( \"%d\\n\" 5 6 )\n", "1:19: error: this argument has no conversion: the format takes 1 value"},
      {"printf ( \"a\" \"b\" )\n", "1:14: error: this argument has no conversion: the format takes 0 values"},
      {"printf ( \"%*d|%s\\n\" , 5 , 1 )\n", "1:15: error: `%s` has no value: the arguments end before it"},
      {"printf ( \"%s|%s\\n\" , \"a\" , abs ( 2 ) )\n", "1:28: error: `%s` takes a quoted text, and `abs` is none"},
      {"printf ( \"%c\\n\" , \"a\" )\n", "1:19: error: `%c` takes an int, and a quoted text is given"},
      // a double for an int's conversion or a star, also when a later argument calls a built-in
      {"d = 1.5\nprintf ( \"%f %d\\n\" , d , d + 1 )\n", "2:14: error: `%d` takes an int, and a double value is given"},
      {"d = 1.5\nprintf ( \"%-*.*e|\\n\" , 9 , d , d )\n", "2:11: error: `%-*.*e` takes an int, and `d` (a double) is given"},
      {"d = 1.5\nprintf ( \"%d %x\\n\" , abs ( 3 ) , d )\n", "2:14: error: `%x` takes an int, and a double value is given"},
      {"printf ( \"%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d\\n\" , 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 , 9 , 10 , 11 , 12 , 13 , 14 , 15 )\n", nullptr},
      {"x = 1 ;\nprintf ( \"%d %f %c|%s\\n\" x x 66 \"t\" ) ;\nprintf ( 2.5 ) ;\n", nullptr},
      {"n = 3\nprintf ( \"%f %e\\n\" , sqrt ( 2.0 ) , abs ( n ) )\n", nullptr},
  };
  for (const FormatCase& c : kCases) {
    SCOPED_TRACE(c.program);
    std::string path = writeTempFile("prog.src", c.program);
    RunResult r = runCommand(std::string(LINEJIT_EXE) + " -q " + path);
    EXPECT_EQ(r.status, c.message ? 1 : 0) << r.err;
    if (c.message) EXPECT_NE(r.err.find("prog.src:" + std::string(c.message)), std::string::npos) << r.err;
    else EXPECT_EQ(r.err, "");
  }
}

TEST(Reasons, SwitchRefusalsAreLocatedWhereTheyAre) {
  struct SwitchCase {
    const char* program;
    std::vector<const char*> messages;  // each in the order printed
  };
  const SwitchCase kCases[] = {
      {"x = 1\nswitch ( x ) {\n  case 3 : y = 1\n  case 1 + 2 : y = 2\n}\n",
       {"4:3: error: this `case` repeats the value 3 of an earlier case of its `switch`", "3:3: note: the earlier `case 3` is here"}},
      {"N :== 3\nx = 1\nswitch ( x ) { case N : y = 1 case 3 : y = 2 }\n",
       {"3:31: error: this `case` repeats the value 3", "3:16: note: the earlier `case 3` is here"}},
      {"x = 1\nswitch ( x ) {\n  default : y = 1\n  case 1 :\n  default : y = 2\n}\n",
       {"5:3: error: this `switch` has a second `default`", "3:3: note: the earlier `default` is here"}},
      {"x = 1\ny = 2 case 1 : y = 3\n", {"2:7: error: this `case` is outside every `switch`"}},
      {"x = 1\nwhile ( x < 3 ) {\n  switch ( x ) {\n    case 1 y = 2\n  }\n}\n", {"4:5: error: this `case` has no `:` after it"}},
      {"x = 1\nswitch ( x ) { case x + 1 : y = 2 }\n", {"2:16: error: the value of this `case` is not an int constant"}},
      {"x = 1\nswitch ( x + ) { case 1 : y = 2 }\n", {"2:12: error: the operator `+` has no operand after it"}},
      {"switch ( q ) { case 1 : y = 2 }\n", {"1:10: error: `q` is never assigned a value"}},
      // the inner switch of two is the double one; a name of the hidden values' form is the program's own
      {"$S00000000 = 1.5\nd = 0.5\nx = 2\nswitch ( x ) { case 2 : switch ( d ) { default : y = 1 } }\n",
       {"4:25: error: the value of this `switch` is a double, and a switch takes an int"}},
  };
  for (const SwitchCase& c : kCases) {
    SCOPED_TRACE(c.program);
    std::string path = writeTempFile("prog.src", c.program);
    RunResult r = runCommand(std::string(LINEJIT_EXE) + " -q " + path + " va");
    EXPECT_EQ(r.status, 1);
    size_t at = 0;
    for (const char* m : c.messages) {
      at = r.err.find("prog.src:" + std::string(m), at);
      EXPECT_NE(at, std::string::npos) << m << "\n" << r.err;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  }
  const char* const kClean[] = {
      "x = 2 switch ( x ) { case ( 1 + 1 ) : printi ( 1 ) break ; default : break }\n",
      "x = 2 do { switch ( x ) { case 2 : if ( x > 1 ) { break } } x -- } while ( x > 0 )\n",
      "$S00000000 = 1.5 x = 1 switch ( x ) { case 1 : printf ( $S00000000 ) }\n",
  };
  for (const char* program : kClean) {
    std::string path = writeTempFile("prog.src", program);
    RunResult r = runCommand(std::string(LINEJIT_EXE) + " -q " + path);
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_EQ(r.err, "") << program;
  }
}

// ---- code generator, peephole pass, assembler ----

struct BackCase {
  std::string program;
  const char* message;
  Reason reason;               // what the refusing stage records
  Reason shown = Reason::kNone;  // the words the message shows, where they are another row's
};

// One row a reason, in the enum's order. The margin of the texts (kBackTooLarge) takes a
// program of megabytes (limits_test.cpp has them): its row is the code generator on a small
// buffer, below.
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
      // ---- arrays ----
      // one array past the room, and two that pass it together, the second at fault
      {"asm \"n3array a0000 s20 16777217\"", "1:1: error: `n3array a0000 s20 16777217` passes the room for arrays: all arrays of a program "
       "together take at most 64 MiB", Reason::kArrayRoom},
      {"asm \"n3array a0000 f40 8388608\" asm \"n3array a0001 s20 2\"", "1:33: error: `n3array a0001 s20 2` passes the room for arrays",
       Reason::kArrayRoom},
      {"asm \"n3array a4096 s20 1\"", "1:1: error: `n3array a4096 s20 1` passes the room for arrays", Reason::kArrayRoom},
      {"asm \"n3array a0001 s20 5\" asm \"n4array a0001 f40 2 2\"", "1:27: error: `n4array a0001 f40 2 2` declares an array that is already declared",
       Reason::kArrayTwice},
      {"asm \"n3array a0001 s20 5\" asm \"s3ld_s20 i000 a0002 i001\"",
       "1:27: error: `s3ld_s20 i000 a0002 i001` names the array `a0002`, which no declaration before it gives", Reason::kArrayUndeclared},
      {"asm \"s3st_f40 a0000 i000 f001\" asm \"n3array a0000 f40 5\"", "1:1: error: `s3st_f40 a0000 i000 f001` names the array `a0000`",
       Reason::kArrayUndeclared},
      // ---- functions, back end ----
      {"asm \"s2cp_s20 l0000 i000\"", "1:1: error: `s2cp_s20 l0000 i000` names a frame slot outside a function", Reason::kFrameSlotOutside},
      {"asm \"n4func F0001 s20 1 2\" asm \"s2cp_s20 l0002 i000\" asm \"n1fend F0001\"",
       "1:28: error: `s2cp_s20 l0002 i000` names a frame slot past the frame of its function", Reason::kFrameSlotRange},
      // a function inside another, a return of the other type, an end of another function
      {"asm \"n4func F0001 s20 0 0\" asm \"n4func F0002 s20 0 0\"", "1:28: error: `n4func F0002 s20 0 0` stands where no function",
       Reason::kFunctionPlace},
      {"asm \"n4func F0001 s20 0 0\" asm \"s1ret_f40 f000\"", "1:28: error: `s1ret_f40 f000` stands where no function", Reason::kFunctionPlace},
      {"asm \"n4func F0001 n00 0 0\" asm \"n1fend F0002\"", "1:28: error: `n1fend F0002` stands where no function", Reason::kFunctionPlace},
      {"asm \"n0ret\"", "1:1: error: `n0ret` stands where no function", Reason::kFunctionPlace},
      {"asm \"n4func F0001 s20 3 2\"", "1:1: error: `n4func F0001 s20 3 2` is no function's begin: it takes `F` and a number, `s20`, "
       "`f40` or `n00`, at most 255 parameters and a frame of at most 65535 slots", Reason::kFunctionForm},
      {"asm \"n4func F0001 i32 0 0\"", "1:1: error: `n4func F0001 i32 0 0` is no function's begin", Reason::kFunctionForm},
      // an argument missing, one out of order, a line between the arguments and the call
      {"asm \"s2arg_s20 1 i000\" asm \"n2call F0001 3\"", "1:24: error: `n2call F0001 3`: a call's arguments come right before it",
       Reason::kCallArguments},
      {"asm \"s2arg_s20 1 i000\" asm \"s2arg_s20 1 i001\"", "1:24: error: `s2arg_s20 1 i001`: a call's arguments come right before it",
       Reason::kCallArguments},
      {"asm \"s2arg_s20 0 i000\" asm \"n1label L000000001\"", "1:24: error: `n1label L000000001`: a call's arguments come right before it",
       Reason::kCallArguments},
      {"asm \"n2call F0007 0\"", "1:1: error: `CALL F0007` calls a function that is never defined", Reason::kFunctionUndefined},
      {"asm \"n1jmp L000000001\" asm \"n4func F0001 n00 0 0\" asm \"n1fend F0001\" asm \"n4func F0001 f40 1 1\" asm \"n1fend F0001\" "
       "asm \"n1label L000000001\"", "1:70: error: `n4func F0001 f40 1 1` defines a function that is already defined", Reason::kFunctionTwice},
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
    if (r >= 0) r = peepholePass(c.be.asmBuf, c.be.finalAsm, c.be.finalAsmEnd, &c.be);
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

// ---- the optimizing tier ----

// A program -O hands back to the default tier, for each reason: a warning, and the run goes on.
struct OptCase {
  const char* program;
  const char* message;
  Reason reason;
};

const std::vector<OptCase>& optCases() {
  static const std::vector<OptCase> kCases = {
      {"v = 1 ; asm \"n0sysRet\" printi ( v ) ;", "1:9: warning: -O cannot take the line `n0sysRet`: the whole program is compiled without -O",
       Reason::kOptHandsBack},
  };
  return kCases;
}

TEST(Reasons, EveryOptHandBackHasItsWarning) {
  for (const OptCase& c : optCases()) {
    SCOPED_TRACE(c.program);
    std::string path = writeTempFile("prog.src", c.program);
    RunResult run = runCommand(std::string(LINEJIT_EXE) + " -q -O " + path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("prog.src:" + std::string(c.message)), std::string::npos) << run.err.substr(0, 300);
    EXPECT_NE(run.err.find(wordsOpening(c.reason)), std::string::npos) << reasonWords(c.reason);
  }
}

TEST(Reasons, EveryBackEndReasonHasARow) {
  for (int i = static_cast<int>(Reason::kBackTooLarge) + 1; i < static_cast<int>(Reason::kCount); i++) {
    bool found = false;
    for (const BackCase& c : backCases()) found = found || static_cast<int>(c.reason) == i || static_cast<int>(c.shown) == i;
    for (const OptCase& c : optCases()) found = found || static_cast<int>(c.reason) == i;
    EXPECT_TRUE(found) << "no row for reason " << i;
  }
}

TEST(Reasons, BackEndMarginHasItsReason) {
  Compiler& c = world();
  resetCompiler(&c);
  char out[1];
  EXPECT_EQ(genCode_ph2("\n", out, out + 1, &c.be), kErrMargin);
  EXPECT_EQ(c.be.reason, Reason::kBackTooLarge);
}

}  // namespace
