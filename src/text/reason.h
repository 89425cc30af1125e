// Why a pass refused the program. Each refusal site stores its reason beside the error
// position (FrontEndState::errPos, BackEndState::errorPos), with the position at the token at
// fault, so that the located message says what the pass found where the pass found it; the
// words for each reason are one table, kReasonWords in diag/reasons.cpp.
#pragma once

#include <cstdint>

// One value a refusal. keep in step with kReasonWords in diag/reasons.cpp
enum class Reason : uint8_t {
  kNone,  // nothing refused, or a refusal that has no words of its own
  // ---- macro pass ----
  kMacroTooMany,      // a definition past kMaxMacros
  kMacroEndless,      // a macro met again inside its own expansion
  kMacroQuotedText,   // a quoted text without its closing quote (errPos: the quote)
  kMacroEscape,       // a quoted text with an unknown escape (errPos: its "\")
  kMacroMargin,       // the expanded text past its work buffer
  // ---- while and do passes ----
  kDoNoBlock,         // "do" not followed by "{"
  kDoNoClose,         // a do block without its "}"
  kDoNoWhile,         // a do block not followed by "while"
  kDoCondNoClose,     // the condition after a do block without its ")"
  kDoWhileNoParen,    // the "while" after a do block not followed by "("
  kWhileNoParen,      // "while" not followed by "("
  kWhileCondNoClose,  // a while condition without its ")"
  kWhileNoBlock,      // a while condition followed by no statement
  kWhileCondTooLong,  // a while condition past kCondBufferSize
  kWhileNoClose,      // a while block without its "}"
  kLoopMalformed,     // a do loop whose parts are all there but do not nest
  kLoopMargin,        // the lowered text past its work buffer
  // ---- for loops, continue and bodies without braces ----
  kForNoParenClose,      // the "(" after "for" without its ")"
  kForSemicolons,        // a for head without exactly two ";" at its top level
  kForNoClose,           // a for block without its "}"
  kContinueOutsideLoop,  // a "continue" statement outside every loop
  kBodyMissing,          // a head ("if ( c )", "while ( c )", "for ( ... )", "do", "else") with no statement after it
  kBlockNoClose,         // a block inside a body without braces, without its "}"
  kBodyNestedTooDeeply,  // bodies without braces nested past kMaxBodyNesting
  kForMargin,            // the lowered text past its work buffer
  // ---- if pass ----
  kIfCondNoClose,     // an if condition without its ")"
  kIfNoParen,         // "if" not followed by "(" (or "! (")
  kIfNoClose,         // an if block without its "}"
  kIfMargin,          // the lowered text past its work buffer
  // ---- switch pass ----
  kSwitchNoParen,       // "switch" before "{ case" without its value in parentheses
  kSwitchValueNoClose,  // a switch's value without its ")"
  kSwitchNoBlock,       // a switch's value not followed by "{"
  kSwitchNoClose,       // a switch block without its "}"
  kCaseOutsideSwitch,   // a case or default label outside every switch
  kCaseNoColon,         // a case or default inside a switch without its ":"
  kCaseNotConstant,     // a case whose value is no int constant
  kCaseTwice,           // a case value met before in the same switch
  kDefaultTwice,        // a second default in one switch
  kSwitchLabelFirst,    //   the note at the earlier case or default
  kSwitchMargin,        // the lowered text past its work buffer
  kSwitchOnDouble,      // a switch's value is a double (the typing pass refuses it)
  // ---- statement pass and expression compiler ----
  // the statement pass's own refusals:
  kAsmNoQuote,        // "asm" not followed by its quoted op line
  kStatementMargin,   // the IL text past its work buffer
  // the expression compiler's: the first fault of the refused statement (front/refusals.cpp)
  kConditionTooLong,      // a conditional jump's condition passes its buffer
  kNestedTooDeeply,       // parentheses and prefix operators past the compiler's recursion
  kParenNeverClosed,      // a "(" of the statement is never closed
  kNoOperandBefore,       // a binary operator right after "(", "," or the condition's start
  kNoOperandAfter,        // an operator before ")", "," or the statement's end
  kWordForOperand,        // a statement's word where an operand is expected
  kCompilerName,          // a "$" and a digit: the name of a temporary
  kBuiltinWithoutParens,  // a built-in's name with no "(" after it
  kArgumentCount,         // a built-in called with the wrong count of arguments
  kOperatorMissing,       // two operands side by side inside parentheses
  kEmptyParentheses,      // "( )" that calls nothing
  kScratchFull,           // the folded constants pass the scratch buffer
  kTooManyTemporaries,    // more intermediate results than temporary names
  kTooManyUpdates,        // more postfix updates than the pending list holds
  kOperandStackFull,      // more waiting operands than the operand stack holds
  kOperandMissing,        // none of those: an operand is missing somewhere
  // ---- "&&", "||" and "?:" (the expression compiler's look, front/refusals.cpp) ----
  kQuestionNoColon,       // a "?" whose ":" never comes
  kColonNoQuestion,       // a ":" that no "?" opened
  kQuestionInName,        //   ... after a name that holds a "?": "c?a : b"
  kLogicNoLeft,           // "&&" or "||" with no operand before it
  // ---- declarations (front/decls.cpp; the truncation warning: diag/warnings.cpp) ----
  kDeclNoName,        // "int x ," or "double x , 5": a declarator without its name (errPos: the token)
  kDeclReservedName,  // a declared name that is a statement's word or a built-in (errPos: it)
  kDeclNoValue,       // "int x = ;": an "=" without the initial value (errPos: the "=")
  kDeclTwice,         // a name declared again with the other type (errPos: the later name)
  kDeclTwiceFirst,    //   the note at the earlier declaration
  kDeclTooMany,       // more declared names than the statement pass records
  // ---- arrays in the source (front/decls.cpp, front/elements.cpp, typing/elements.cpp) ----
  kArraySizeNotConstant,  // "int a [ n ]": a size that folds to no int constant (errPos: the "[")
  kArraySizeNotPositive,  // a size of 0 or less (errPos: the "[")
  kArrayTooManyDims,      // a third "[ size ]" (errPos: it)
  kArrayTooManyValues,    // more initial values than elements (errPos: the first one too many)
  kArrayBadInit,          // "= { ..." not closed, or "=" without "{" after an array (errPos: the token)
  kArrayIndexMalformed,   // an element without its "[ index ]" for each dimension (errPos: the token)
  kArrayIndexDouble,      // an index that types as a double (errPos: its IL line)
  // ---- typing pass ----
  kTypingTableFull,   // a name or label past the tables' capacity
  kTypingRegister,    // a "$i" or "$f" operand that is no register variable
  kTypingConstantAssigned,  // an assignment, or an update, whose destination is a constant
  kTypingMargin,      // the op text past its buffer
  kTypingUnplaced,    // a refusal on a line the message cannot show: a table full on the text
                      // line of an asm statement, an asm line without its quotes
  kFoldMargin,        // the final pass's copy of the op text past its buffer
  // ---- functions (front/functions.cpp; the typing pass: typing/functions.cpp) ----
  kFuncInBlock,        // a definition inside a block or another function's body (errPos: its name)
  kFuncReservedName,   // a function named like a built-in or a word of the language (errPos: the name)
  kFuncTwice,          // a function defined a second time (errPos: the later name)
  kFuncTooMany,        // more definitions, or parameters of one, than the front end records
  kFuncArrayParam,     // "int m [ ] [ ]" as a parameter (errPos: the parameter's name)
  kFuncNoClose,        // a definition's body without its "}" (errPos: the name)
  kFuncUnknown,        // a call of a name that no definition or built-in gives (errPos: the name)
  kFuncArgCount,       // a call with the wrong count of arguments (errPos: the name)
  kFuncVoidValue,      // the call of a void function used as a value (errPos: the name)
  kFuncReturnOutside,  // "return" outside every function body (errPos: it)
  kFuncReturnNoValue,  // "return ;" in a function with a result (errPos: the return)
  kFuncReturnValue,    // "return e ;" in a void function (errPos: the return)
  kFuncFrameRegister,  // "$i03", the frame register, inside a function body (errPos: it)
  kFuncArrayInside,    // an array declared inside a function body (errPos: its name)
  kFuncArgArray,       // an array parameter's argument that is no array of its type (errPos: the call's name)
  kFuncArgDouble,      // a double argument for an int parameter (errPos: the IL arg line)
  kFuncReturnDouble,   // a double returned from an int function (errPos: the IL ret line)
  kFuncMainVariable,   // a function reads a variable of the main program (errPos: its IL line)
  // ---- printf formats (front/calls.cpp) ----
  // errPos the format text and reasonGiven the byte offset of its "%" in the text's bytes, or
  // errPos an argument and reasonGiven the "%" of the conversion it meets
  kFormatLetter,          // "%y": a letter no conversion has (errPos: the format)
  kFormatLength,          // "%ld": a length modifier (errPos: the format)
  kFormatUnended,         // a "%" that the text ends inside (errPos: the format)
  kFormatPercent,         // "%5%": a "%%" with something between (errPos: the format)
  kFormatNumber,          // a width or precision above 2147483647 (errPos: the format)
  kFormatTooMany,         // conversions that take more than 15 values (errPos: the format)
  kFormatMissing,         // a conversion after the last argument (errPos: the format)
  kFormatExtra,           // an argument after the last conversion's (errPos: it; given: the count taken)
  kFormatNotText,         // "%s" given something other than a quoted text (errPos: the argument)
  kFormatText,            // a number's conversion given a quoted text (errPos: the argument)
  kFormatDouble,          // an int's conversion given a double (the typing pass refuses it)
  // ---- input of a program read from standard input ----
  kInputFromStdin,        // readi, readd or eof in a program that came from standard input (errPos: the name)
  // ---- code generator, peephole pass, assembler ----
  // BackEndState::errorToken is the operand at fault where the words name one.
  kBackTooLarge,          // the code, the pool or an asm text passes its buffer
  kBackLineTooLong,       // a line of more than kMaxTokens tokens
  kUnknownOperation,      // an op or mnemonic no table row has (errorToken: it)
  kOperandsMalformed,     // a wrong count, or an operand the stage cannot read
  kOperandForm,           // a form of operand the encoder or handler does not take
  kConstantDestination,   // a constant where the destination stands (errorToken)
  kRegisterInAsm,         // an op text register variable in an x86 line (errorToken)
  kLabelOperand,          // a label where no jump or label line reads one (errorToken)
  kDoubleInIntOp,         // a double constant in an int operation (errorToken)
  kIntInDoubleOp,         // an int constant in a double operation (errorToken)
  kNoSuchRegister,        // a register variable past the six (errorToken)
  kDivisionByEdx,         // a division by i005, which every division overwrites
  kLabelUndefined,        // a jump to a label never defined (errorToken: the label)
  kLabelUndefinedLine,    //   its words where the source has no goto to place it at
  kLabelTwice,            // a label defined twice (errorToken: the label)
  kLabelTwiceFirst,       //   the note at the first definition
  kLabelTwiceLine,        //   its words where the source has no second definition
  kOutOfRange,            // a cell or label number the stage has no room for
  kCellRange,             // a cell past the data area (errorToken: the cell)
  kLabelRange,            // a label past the label table (errorToken: the label)
  kLabelRangeUnplaced,    //   its words where the source's labels do not pass the count
  kUnknownRegister,       // an x86 register name the assembler does not know (fatal)
  kNotADouble,            // a double operation given an operand that is no double (fatal)
  // ---- arrays ----
  kArrayRoom,             // a declaration past the array area or the array table
  kArrayTwice,            // an array declared a second time
  kArrayUndeclared,       // an array operand no declaration before it gave (errorToken)
  // ---- functions, back end ----
  kFrameSlotOutside,      // a frame slot operand outside a function (errorToken: it)
  kFrameSlotRange,        // a frame slot past the frame of its function (errorToken: it)
  kFunctionPlace,         // a function begun inside another, or an end or a return outside
                          // one, or of a result type other than the function's
  kFunctionForm,          // a function's begin line malformed or past the limits
  kCallArguments,         // arguments that are not those of the call right after them
  kFunctionUndefined,     // a call of a function never defined (errorToken: it)
  kFunctionTwice,         // a function defined twice (errorToken: it)
  // ---- the optimizing tier (a warning: the program goes to the default tier) ----
  kOptHandsBack,          // -O cannot take the line at errorPos (an asm line of an odd form)
  kCount
};
