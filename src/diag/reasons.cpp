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
