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
  // ---- while and do passes ----
  // ---- if pass ----
  // ---- statement pass and expression compiler ----
  // the expression compiler: the first fault of the refused statement (front/refusals.cpp)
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
  kMacroBodyUncompiled,   // a macro body refused where no definition can be found
  kNothingToCompile,      // a refusal in a program whose tokens cannot be had again
  // ---- typing pass ----
  // ---- code generator, peephole pass, assembler ----
  kCount
};
