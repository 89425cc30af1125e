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
  // ---- typing pass ----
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
  kCount
};
