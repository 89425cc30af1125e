// The words of every reason a pass gives for a refusal, one row a reason in the enum's order.
// A row is a printf format; the arguments are those its reporter passes (a token shown, a
// capacity), named in the row's comment.
#include "diag/map.h"
#include "text/reason.h"

namespace {

struct ReasonWords {
  Reason reason;
  const char* words;
};

// keep in step with Reason in text/reason.h
constexpr ReasonWords kReasonWords[] = {
    {Reason::kNone, "the program cannot be compiled"},
    // ---- statement pass and expression compiler ----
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
    {Reason::kMacroBodyUncompiled, "this macro body cannot be compiled"},
    {Reason::kNothingToCompile, "syntax error"},
};

constexpr int kReasonRows = static_cast<int>(sizeof kReasonWords / sizeof kReasonWords[0]);
static_assert(kReasonRows == static_cast<int>(Reason::kCount), "a row for every reason");

constexpr bool rowsInOrder() {
  for (int i = 0; i < kReasonRows; i++)
    if (static_cast<int>(kReasonWords[i].reason) != i) return false;
  return true;
}
static_assert(rowsInOrder(), "row i holds reason i");

}  // namespace

const char* reasonWords(Reason r) {
  int i = static_cast<int>(r);
  return i >= 0 && i < kReasonRows ? kReasonWords[i].words : kReasonWords[0].words;
}
