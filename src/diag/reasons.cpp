// The words of every reason a pass gives for a refusal, one row a reason in the enum's order.
// A row is a printf format; the arguments are those its reporter passes (a token shown, a
// capacity), named in the row's comment.
#include <cstdarg>
#include <cstdio>

#include "diag/map.h"
#include "text/reason.h"

namespace {

// One row of the table below. Two reasons may share the same words, as kTypingMargin and
// kTypingUnplaced do, so a text does not identify its reason. Lookup goes one way, from the reason
// to its words.
struct ReasonWords {
  // Not needed to find the words, since reasonWords goes by position alone. It is here so that
  // rowsInOrder can prove at compile time that the position and the reason agree. Without it two
  // exchanged rows would go unnoticed and each reason would print the other's text.
  Reason reason;
  // A string literal, so the pointer stays good for the whole run and nobody frees it. It is a
  // format even when it takes no arguments, so a percent sign meant for the reader is doubled:
  // `%%d` in a row reaches the user as `%d`, and `%%%%` as `%%`.
  const char* words;
};

// keep in step with Reason in text/reason.h
constexpr ReasonWords kReasonWords[] = {
    {Reason::kNone, "the program cannot be compiled"},
    // ---- macro pass ----
    {Reason::kMacroTooMany, "too many macros: a program may define %d"},  // kMaxMacros
    {Reason::kMacroEndless, "the expansion of `%s` never ends: a macro uses itself, directly or through another macro"},  // the token
    {Reason::kMacroQuotedText, "this quoted text has no closing `\"`"},
    // the escape as written, or "the `\` at the end of the file"
    {Reason::kMacroEscape, "%s is not an escape of a quoted text: the escapes are `\\n`, `\\t`, `\\\\` and `\\\"`"},
    {Reason::kMacroMargin, "expanding macros makes the program text larger than the compiler's work buffer of %d bytes"},  // work buffer
    // ---- while and do passes ----
    {Reason::kDoNoBlock, "`do` must be followed by its block in braces: `do { ... } while ( c )`"},
    {Reason::kDoNoClose, "this `do` block has no closing `}`"},
    {Reason::kDoNoWhile, "this `do` block is not followed by `while ( condition )`"},
    {Reason::kDoCondNoClose, "the condition of this `do` loop has no closing `)`"},
    {Reason::kDoWhileNoParen, "the `while` of this `do` loop must be followed by its condition in parentheses"},
    {Reason::kWhileNoParen, "`while` must be followed by its condition in parentheses: `while ( c ) { ... }`"},
    {Reason::kWhileCondNoClose, "the condition of this `while` has no closing `)`"},
    {Reason::kWhileNoBlock, "this `while` has no body: write a statement or a block `{ ... }` after its condition"},
    {Reason::kWhileCondTooLong, "the condition of this `while` is too long: the compiler takes %d bytes of it"},  // kCondBufferSize - 1
    {Reason::kWhileNoClose, "this `while` has no closing `}`"},
    {Reason::kLoopMalformed, "this `%s` loop cannot be lowered: its condition or block is malformed"},  // the keyword
    {Reason::kLoopMargin, "lowering this loop makes the program text larger than the compiler's work buffer of %d bytes"},  // work buffer
    // ---- for loops, continue and bodies without braces ----
    {Reason::kForNoParenClose, "the `(` of this `for` has no closing `)`"},
    {Reason::kForSemicolons, "the head of this `for` needs exactly two `;`: `for ( init ; condition ; step )`, each part may be empty"},
    {Reason::kForNoClose, "this `for` block has no closing `}`"},
    {Reason::kContinueOutsideLoop, "this `continue` is outside every loop: it goes on with the next test of the `while`, `do` or `for` loop around it"},
    {Reason::kBodyMissing, "this `%s` has no statement to govern: write one after it, or a block `{ ... }`"},  // the keyword
    {Reason::kBlockNoClose, "this `{` has no closing `}`"},
    {Reason::kBodyNestedTooDeeply, "these bodies without braces are nested too deeply: the compiler takes %d levels"},  // kMaxBodyNesting
    {Reason::kForMargin, "lowering the for loops and bodies without braces makes the program text larger than the compiler's work buffer of %d bytes"},  // work buffer
    // ---- if pass ----
    {Reason::kIfCondNoClose, "the condition of this `if` has no closing `)`"},
    {Reason::kIfNoParen, "`if` must be followed by its condition in parentheses: `if ( c ) { ... }`"},
    {Reason::kIfNoClose, "this `if` block has no closing `}`"},
    {Reason::kIfMargin, "lowering the if blocks makes the program text larger than the compiler's work buffer of %d bytes"},  // work buffer
    // ---- switch pass ----
    {Reason::kSwitchNoParen, "`switch` must be followed by its value in parentheses: `switch ( e ) { case 1 : ... }`"},
    {Reason::kSwitchValueNoClose, "the value of this `switch` has no closing `)`"},
    {Reason::kSwitchNoBlock, "this `switch` has no block: its cases stand in braces, `switch ( e ) { case 1 : ... }`"},
    {Reason::kSwitchNoClose, "this `switch` has no closing `}`"},
    {Reason::kCaseOutsideSwitch, "this `%s` is outside every `switch`: a case label stands inside the braces of a switch"},  // the keyword
    {Reason::kCaseNoColon, "this `%s` has no `:` after it: a label of a switch is written `case 1 :` or `default :`"},  // the keyword
    {Reason::kCaseNotConstant, "the value of this `case` is not an int constant: a case takes an int literal, a macro that stands for "
                               "one, or an expression of them such as `- 1` or `2 * 3`"},
    {Reason::kCaseTwice, "this `case` repeats the value %d of an earlier case of its `switch`"},  // the value
    {Reason::kDefaultTwice, "this `switch` has a second `default`"},
    {Reason::kSwitchLabelFirst, "the earlier %s is here"},  // "`case 3`" or "`default`"
    {Reason::kSwitchMargin, "lowering this switch makes the program text larger than the compiler's work buffer of %d bytes"},  // work buffer
    {Reason::kSwitchOnDouble, "the value of this `switch` is a double, and a switch takes an int: convert it with `int ( ... )`"},
    // ---- statement pass and expression compiler ----
    {Reason::kAsmNoQuote, "`asm` must be followed by its op line in double quotes: `asm \"n1align 16\"`"},
    {Reason::kStatementMargin, "the statements make the IL text larger than the compiler's work buffer of %d bytes"},  // work buffer
    // the expression compiler; `%s` is the token at fault unless the row says otherwise
    {Reason::kConditionTooLong, "the condition of this `%s` is too long: the compiler takes %d bytes of it"},  // keyword, bytes
    {Reason::kNestedTooDeeply, "this expression is nested too deeply: the compiler takes about %d levels of parentheses or %d prefix operators"},
    {Reason::kParenNeverClosed, "this `(` is never closed"},
    {Reason::kNoOperandBefore, "the operator `%s` has no operand before it"},
    {Reason::kNoOperandAfter, "the operator `%s` has no operand after it"},
    {Reason::kWordForOperand, "`%s` stands where an operand is expected: the expression before it is not finished"},
    {Reason::kCompilerName, "`%s` is not a name a program may use: a `$` and a digit start the compiler's own names"},
    {Reason::kBuiltinWithoutParens, "the built-in `%s` must be followed by its arguments in parentheses"},
    {Reason::kArgumentCount, "`%s` takes %d argument%s, but %d %s given"},  // built-in, wanted, "s", given, "is"/"are"
    {Reason::kOperatorMissing, "an operator is missing between `%s` and `%s`"},  // the token before, the token
    {Reason::kEmptyParentheses, "an operand is missing between `(` and `)`"},
    {Reason::kScratchFull, "this expression folds more constants than the compiler's scratch buffer of %d bytes holds"},
    {Reason::kTooManyTemporaries, "this statement needs more intermediate results than the compiler can name (%d)"},
    {Reason::kTooManyUpdates, "this statement has more `++`/`--` updates than the compiler can hold (%d)"},
    {Reason::kOperandStackFull, "this expression is too large for the compiler's tables: at most %d operands may wait"},
    {Reason::kOperandMissing, "this statement cannot be compiled: an operand is missing"},
    // ---- "&&", "||" and "?:" ----
    {Reason::kQuestionNoColon, "this `?` has no `:` after it: the conditional expression is written `c ? a : b`"},
    {Reason::kColonNoQuestion, "this `:` follows no `?`: a `:` is the middle of `c ? a : b` (a label is written `name ::`)"},
    // the name
    {Reason::kQuestionInName, "`%s` is one name: the conditional operator `?` needs a blank on each side, as in `c ? a : b`"},
    {Reason::kLogicNoLeft, "`%s` has no operand before it: it joins two conditions, as in `a < b %s b < c`"},  // the token twice
    // ---- declarations ----
    {Reason::kDeclNoName, "a declaration needs a name here, but `%s` is none: write `int n ;`, `double x = 0.5 ;` or `int a , b ;`"},  // the token
    {Reason::kDeclReservedName, "`%s` cannot be declared: it is a word of the language or a built-in"},  // the name
    {Reason::kDeclNoValue, "this `=` has no value after it: a declaration's initial value follows its `=`, as in `int n = 5 ;`"},
    {Reason::kDeclTwice, "`%s` is declared %s here, but it was declared %s before"},  // the name, the types
    {Reason::kDeclTwiceFirst, "the earlier declaration of `%s` is here"},  // the name
    {Reason::kDeclTooMany, "too many declared names: a program may declare %d"},  // kMaxDeclared
    // ---- arrays in the source ----
    {Reason::kArraySizeNotConstant, "the size of an array must be a constant: a literal, a macro or arithmetic on them, as in `int a [ 10 ] ;`"},
    {Reason::kArraySizeNotPositive, "an array needs at least one element: its size must be 1 or more"},
    {Reason::kArrayTooManyDims, "an array has one or two dimensions: `int a [ 10 ]` or `double m [ 8 ] [ 8 ]`"},
    {Reason::kArrayTooManyValues, "more initial values than the array has elements"},
    {Reason::kArrayBadInit, "the initial values of an array stand in braces after its `=`, as in `int p [ 3 ] = { 2 , 3 , 5 } ;`"},
    {Reason::kArrayIndexMalformed, "an element of an array is written with one `[ index ]` for each of its dimensions, as in `a [ i ]` or `m [ i ] [ j ]`"},
    {Reason::kArrayIndexDouble, "an index must be an int, but this one is a double: write `int ( x )`"},
    // ---- typing pass ----
    // The name in backquotes, or "a name" without them; kNameCapacity - 1.
    {Reason::kTypingTableFull, "too many names or labels for the typing tables: %s%s%s finds no room among the %d of each"},
    {Reason::kTypingRegister, "`%s` is not a register variable: there are `$i00` to `$i05` and `$f00` to `$f05`"},  // the operand
    {Reason::kTypingConstantAssigned, "`%s` is a constant, and a constant cannot be assigned: `%s` needs a variable there"},  // the constant, the operator
    {Reason::kTypingMargin, "the program is too large for the compiler's work buffers (%d bytes each)"},  // work buffer
    {Reason::kTypingUnplaced, "the program is too large for the compiler's work buffers (%d bytes each)"},  // work buffer
    {Reason::kFoldMargin, "the op text of the program is larger than its buffer of %d bytes"},  // kOpTextSize
    // ---- functions ----
    {Reason::kFuncInBlock, "the function `%s` is defined inside a block: a definition stands at the top level, outside every block and function"},
    {Reason::kFuncReservedName, "a function cannot be named `%s`: that is %s"},  // the name, "a built-in" or "a word of the language"
    {Reason::kFuncTwice, "the function `%s` is defined a second time"},
    {Reason::kFuncTooMany, "too many functions or parameters: a program may define %d functions of at most %d parameters each"},
    {Reason::kFuncArrayParam, "the parameter `%s` is an array of two dimensions: a parameter takes an array of one, as in `int v [ ]`; use a two-dimensional array at the top level by its name"},
    {Reason::kFuncNoClose, "the body of the function `%s` has no closing `}`"},
    {Reason::kFuncUnknown, "`%s` is not a function: no definition or built-in has that name%s"},  // the name, "; did you mean `x`?" or ""
    {Reason::kFuncArgCount, "`%s` takes %d argument%s, but %d %s given"},  // function, wanted, "s", given, "is"/"are"
    {Reason::kFuncVoidValue, "`%s` is a void function: its call has no value to use"},
    {Reason::kFuncReturnOutside, "this `return` is outside every function: the main program ends at the end of the file"},
    {Reason::kFuncReturnNoValue, "this `return` has no value, but `%s` returns %s: write `return e ;`"},  // function, "an int" or "a double"
    {Reason::kFuncReturnValue, "this `return` has a value, but `%s` is a void function: write `return ;`"},
    {Reason::kFuncFrameRegister, "`$i03` cannot be used inside a function: it is the frame register there; use another register variable or a name"},
    {Reason::kFuncArrayInside, "the array `%s` is declared inside a function: declare arrays at the top level, where every function shares them"},
    // the argument's number, the function, "int" or "double"
    {Reason::kFuncArgArray, "argument %d of `%s` must be an array of %ss: the name of one declared at the top level with one dimension, or of an array parameter"},
    {Reason::kFuncArgDouble, "argument %d of `%s` is a double, but its parameter `%s` is an int: convert it with `int ( ... )`"},
    {Reason::kFuncReturnDouble, "`%s` returns an int, but this value is a double: convert it with `int ( ... )`"},
    {Reason::kFuncMainVariable, "`%s` is a variable of the main program, which `%s` cannot see: declare it at the top level (`int %s ;` or `double %s ;`) to share it"},
    // ---- printf formats ----
    // the conversion as written, from its "%" to the byte at fault
    {Reason::kFormatLetter, "`%s` is no conversion: printf takes d i u x X o c f F e E g G s and %%%%"},
    {Reason::kFormatLength, "`%s`: no length modifier here (ints are 32 bits, doubles 64): write `%%d` or `%%f`"},
    {Reason::kFormatUnended, "the format ends inside a conversion: write %%%% for a percent sign"},
    {Reason::kFormatPercent, "`%s`: a percent sign is written `%%%%`, with nothing between"},
    {Reason::kFormatNumber, "`%s`: a width or precision above 2147483647"},
    {Reason::kFormatTooMany, "`%s` takes value %d, but printf takes at most %d values"},  // conversion, value, 15
    {Reason::kFormatMissing, "`%s` has no value: the arguments end before it"},  // the conversion
    {Reason::kFormatExtra, "this argument has no conversion: the format takes %d value%s"},  // count, "s"
    {Reason::kFormatNotText, "`%s` takes a quoted text, and `%s` is none"},  // conversion, the argument's first token
    {Reason::kFormatText, "`%s` takes %s, and a quoted text is given"},  // conversion, "an int" or "a double"
    {Reason::kFormatDouble, "`%s` takes an int, and %s is given: convert it with `int ( ... )`"},  // conversion, the value described
    // ---- input of a program read from standard input ----
    {Reason::kInputFromStdin, "`%s` reads standard input, but the program itself was read from it: give the program as a file"},
    // ---- code generator, peephole pass, assembler ----
    // %s: the stage ("the code generator", "the assembler"); `%s`: the line, 70 bytes of it
    {Reason::kBackTooLarge, "the program does not fit: its code and constants would pass %d bytes, or an asm text %d bytes"},
    {Reason::kBackLineTooLong, "`%s...` has more than %d tokens on one line"},
    {Reason::kUnknownOperation, "%s does not know the operation `%s`"},
    {Reason::kOperandsMalformed, "the operands of `%s` are malformed: a wrong count, or a constant, label, condition or register it cannot read"},
    {Reason::kOperandForm, "%s cannot compile `%s`: it does not take this form of operand"},
    {Reason::kConstantDestination, "%s cannot compile `%s`: a constant (`%s`) cannot be its destination"},
    {Reason::kRegisterInAsm, "%s cannot compile `%s`: the operand `%s` (a register variable of the op text) cannot stand there"},
    {Reason::kLabelOperand, "%s cannot compile `%s`: the operand `%s` (a label) cannot stand there"},
    {Reason::kDoubleInIntOp, "%s cannot compile `%s`: the operand `%s` (a double constant, in an int operation) cannot stand there"},
    {Reason::kIntInDoubleOp, "%s cannot compile `%s`: the operand `%s` (an int constant, in a double operation) cannot stand there"},
    {Reason::kNoSuchRegister, "`%s` is not a register variable: there are `$%c00` to `$%c05`"},
    {Reason::kDivisionByEdx, "a division by `$i05` is refused: every division overwrites `$i05` (EDX)"},
    {Reason::kLabelUndefined, "label `%s` is never defined"},
    {Reason::kLabelUndefinedLine, "`%s` jumps to a label that is never defined"},
    {Reason::kLabelTwice, "label `%s` is defined twice"},
    {Reason::kLabelTwiceFirst, "label `%s` is first defined here"},
    {Reason::kLabelTwiceLine, "`%s` defines a label that is defined twice"},
    {Reason::kOutOfRange, "`%s` names a cell or label out of range"},
    // the name (or "a name") in backquotes, its cell, the cells of the data area, the first named cell
    {Reason::kCellRange, "too many variables: %s%s%s needs cell %d, and the data area has %d cells; variables and intermediate results "
                         "are numbered from %d in order of first appearance"},
    {Reason::kLabelRange, "too many labels: the program may use %d (a while loop takes 3, a do loop 2, an if block 1, a label 1)"},
    {Reason::kLabelRangeUnplaced, "too many labels: the program may use %d"},
    {Reason::kUnknownRegister, "the assembler does not know a register of `%s` (registers are written `$EAX`, `$EBX`, ...)"},
    {Reason::kNotADouble, "a double operation of `%s` got an operand that is not a double"},
    // ---- arrays ----
    // `%s`: the declaration line; the room in MiB, the most arrays
    {Reason::kArrayRoom, "`%s` passes the room for arrays: all arrays of a program together take at most %d MiB, and there are at most %d of them"},
    {Reason::kArrayTwice, "`%s` declares an array that is already declared"},
    // `%s`: the line, the array
    {Reason::kArrayUndeclared, "`%s` names the array `%s`, which no declaration before it gives"},
    // ---- functions, back end ----
    // `%s`: the line
    {Reason::kFrameSlotOutside, "`%s` names a frame slot outside a function: slots stand only between `n4func` and `n1fend`"},
    {Reason::kFrameSlotRange, "`%s` names a frame slot past the frame of its function"},
    {Reason::kFunctionPlace, "`%s` stands where no function of its kind is open: functions do not nest, and a return has the "
                             "function's result type"},
    {Reason::kFunctionForm, "`%s` is no function's begin: it takes `F` and a number, `s20`, `f40` or `n00`, at most %d "
                            "parameters and a frame of at most %d slots, the parameters included"},
    {Reason::kCallArguments, "`%s`: a call's arguments come right before it, one for each of its parameters, from the last to "
                             "the first"},
    {Reason::kFunctionUndefined, "`%s` calls a function that is never defined"},
    {Reason::kFunctionTwice, "`%s` defines a function that is already defined"},
    // ---- the optimizing tier ----
    {Reason::kOptHandsBack, "-O cannot take the line `%s`: the whole program is compiled without -O"},
};

// The table's bound is left out, so this follows the rows by itself when one is added or removed.
// The cast makes it a signed int like the indexes it is compared with; against the unsigned size,
// a negative index would turn into a huge number.
constexpr int kReasonRows = static_cast<int>(sizeof kReasonWords / sizeof kReasonWords[0]);
// Finds what rowsInOrder cannot: if a new reason is added at the end of the enum, just before
// kCount, and gets no row, the rows that exist are still all in their places, but there is one
// fewer than kCount. This needs kCount to stay behind the last real reason, with the values before
// it running from 0 without gaps.
static_assert(kReasonRows == static_cast<int>(Reason::kCount), "a row for every reason");

// Run by the compiler for the assertion below, so the check costs nothing when a message is
// reported. It must stay constexpr, and so must the table it reads, or the assertion no longer
// compiles.
constexpr bool rowsInOrder() {
  // Compares each row's own reason with its index. If the rows of kMacroTooMany (1) and
  // kMacroEndless (2) were exchanged, the count would still be right, but at i = 1 the row would
  // hold 2 and the answer would be false. A row given twice in place of another is found the same
  // way, at the first index that does not match.
  for (int i = 0; i < kReasonRows; i++)
    if (static_cast<int>(kReasonWords[i].reason) != i) return false;
  return true;
}
// This is what lets reasonWords index the table directly instead of searching it. A new reason
// therefore needs its row at the same place in the table as in the enum, not merely somewhere
// under the right heading. Only the order is checked: a row with the right reason and the wrong
// words still compiles.
static_assert(rowsInOrder(), "row i holds reason i");

}  // namespace

// The words of a reason as they stand in the table, not yet formatted: a caller that prints them
// itself has to pass them through a printf function with the row's arguments, or the conversions
// and doubled percent signs show as written. The result is never null and belongs to the table.
const char* reasonWords(Reason r) {
  // The enum's value is the row number, as the assertions above guarantee. Going through int
  // allows the range test below to catch values on both sides of the table, such as one cast from
  // a bad number.
  int i = static_cast<int>(r);
  // The range is tested before the table is read. A value outside it, kCount included, gets the
  // general words of kNone in row 0. Those have no conversion, so they can be formatted with
  // whatever arguments came along: printf functions ignore arguments left over. Row 0 should stay
  // free of conversions for that reason.
  return i >= 0 && i < kReasonRows ? kReasonWords[i].words : kReasonWords[0].words;
}

// Reports a reason as an error at the offset, which is handed on unchanged. The arguments after r
// must match the row's conversions in number, order and type, and the compiler cannot check this,
// because the format is looked up at run time. For kArgumentCount the values "f", 2, "s", 1, "is"
// give "`f` takes 2 arguments, but 1 is given". Changing a conversion in a row means changing each
// call that reports it. A `%s` needs a string ending in a null byte, so a token pointed to in the
// middle of the program text has to be copied out first.
void diagReportReason(int offset, Reason r, ...) {
  // Room for 511 bytes and the closing null. The fixed part of a row is far shorter, but names
  // from the program come on top, some more than once: kFuncMainVariable has about 120 bytes of
  // its own and four `%s`, so four strings of 100 bytes would need about 520 and the end would be
  // cut off.
  char words[512];
  va_list args;
  // Names r because it is the last parameter before the dots. If another named parameter is put
  // after it, that one has to stand here instead.
  va_start(args, r);
  // Writes at most the size of the buffer and closes the text with a null byte, so a message that
  // is too long loses its tail and does not run past the end. The size comes from sizeof, which is
  // right only while words is an array here; for a pointer it would give the pointer's size. The
  // call uses up args, so formatting a second time would need a va_copy taken before it.
  vsnprintf(words, sizeof words, reasonWords(r), args);
  // Each va_start needs its va_end in the same function, so no return may be put between the two.
  va_end(args);
  // The finished text goes in as an argument and not as the format, since diagReport formats what
  // it is given. By now it may hold percent signs of its own, from a conversion quoted out of the
  // program or from a doubled one in the row: the words of kFormatLength end in "write `%d` or
  // `%f`", and as a format they would read arguments that were never passed. The severity is
  // fixed, so a text meant as a note has to go to diagReport by another way.
  diagReport("error", offset, "%s", words);
}
