// The two records handed along the pass chains, below every pass that takes one: FrontEndState
// through the front end and the typing pass, BackEndState through the code generator, the
// peephole pass and the assembler (and the runtime, which fills in the context). The driver
// owns both and every buffer they point at.
#pragma once

#include <cstdint>

#include "text/layout.h"
#include "text/reason.h"

// ---- front end ----

// A postfix update the expression compiler holds back to the end of the statement.
struct PendingUpdate {
  const char* op;       // "++" or "--"
  const char* operand;  // operand text the update applies to
};

// The record handed through the front-end passes and the typing pass.
struct FrontEndState {
  char* src;                            // read position in the text being compiled
  char* out;                            // write position in the IL text
  char* outEnd;                         // end of the buffer that out writes into
  char* errPos;                         // text position shown when a pass fails
  Reason reason;                        // why it failed (text/reason.h), beside errPos
  char* statementPos;                   // start of the statement the expression compiler refused;
                                        // the macro pass sets it to the body it measures
  int32_t reasonGiven;                  // the arguments a built-in was given, for its reason
  int32_t reasonSeen;                   // the statement's tokens the reason depends on (front/refusal.h)
  char* scratchCursor;                  // next free byte in scratch
  char* scratch;                        // kScratchSize for the texts of folded constants
  char* scratchEnd;                     // end of scratch
  const char* operands[kOperandStackSize];  // operand stack of the expression compiler
  PendingUpdate pending[kPendingSize];  // postfix updates waiting for the statement's end
  int32_t operandCount;                 // entries on the operand stack
  uint32_t tempCounter;                 // bits 12-31 running number, bits 0-11 slot in statement
  int32_t pendingCount;                 // entries in pending
  int32_t nextLabel;                    // next free number for "$L%08x" labels
  uint32_t switchNameFirst;             // the switches' hidden values: "$S%08x" from
  uint32_t switchNameCount;             // switchNameFirst on (front/switch.cpp)
  int32_t nesting;                      // open levels of the expression compiler's recursion
  char* tempNames;                      // kTempNamesSize: 4096 temporary names of 10 bytes
  char* workA;                          // the chain's two work texts (driver/frontend.cpp),
  char* workB;                          // workSize bytes each, taken once with the others
  int32_t workSize;
  bool declareAll;                      // every "int x" that can be a declaration is one, and
  bool declareNone;                     // none is: the reading settled for a program whose "int x"
                                        // of a name assigned elsewhere may be the conversion
  bool declarationsDoubtful;            // such an "int x" was met (front/decls.cpp)
  bool typingProbe;
  bool hasFunctions;                    // the statement pass read definitions (front/functions.cpp)
  bool hasDeclarations;                 // the statement pass wrote a "decl" line                     // norik_ph0 only tries: a line no row takes fails kErrForm
  bool sourceFromStdin;                 // the program came from standard input: it cannot read it
};

// ---- back end ----

struct RuntimeContext;

// One pending store of the code generator: the latest store line of a name in the block.
struct StoreEntry {
  const char* name;   // operand token, or a register name for i000..i005; null ends the table
  char* line;         // first byte of the store line written to the output, or null
};

struct StoreTable {
  StoreEntry entries[kStoreTableSize];
};

// The arrays an op text declares ("n3array a0003 s20 100"), by number, as the code generator
// of either tier reads the declaration lines (text/arrays.h).
struct ArrayInfo {
  uint8_t declared;             // 1 once its declaration line was read
  uint8_t isDouble;             // elements are doubles (8 bytes), else ints (4 bytes)
  uint8_t dims;                 // dimensions given, 1 .. kMaxArrayDims
  int32_t length[kMaxArrayDims];  // elements of each dimension
  int32_t count;                // elements in all
  int32_t offset;               // its first element's offset in the array area
};

struct ArrayTable {
  ArrayInfo arrays[kMaxArrays];
  int32_t used;                 // bytes of the array area the declarations take
};

// The record handed to the code generator, the peephole pass and the assembler.
struct BackEndState {
  RuntimeContext* runtime;    // context whose address generated code passes to built-ins
  char* dataArea;             // the compiled program's variables
  int32_t pass;               // assembler pass, 0 or 1
  int32_t dataAreaSize;       // size of the data area
  int32_t labelCount;         // entries of labels
  uint32_t* labels;           // code address of each label number, 0 when undefined
  int32_t labelsSet;          // with labelsKnown: labels from this number up are all 0
  uint8_t labelsKnown;        // 0: labels may hold anything, and an assembly clears them all
  StoreTable* storeTable;     // pending stores of the code generator
  const char* eaxName;        // operand whose value EAX holds, or null
  const char* fp0Name;        // double operand the last FSTP line stored, or null
  char* lastFstp;             // start of the last "FSTP " line written
  uint8_t naMode;             // 1 in the "na" mode
  char* asmBuf;               // the code generator's asm text
  char* asmEnd;
  char* finalAsm;             // the asm text the assembler reads and "na" prints: the peephole
  char* finalAsmEnd;          // pass's output, or the optimizing tier's
  uint32_t poolPtr;           // next free byte of the constant pool
  const char* errorPos;       // start of the line being processed; printed on failure
  Reason reason;              // why a stage failed (text/reason.h), beside errorPos
  const char* errorToken;     // the operand at fault on that line, where the reason names one
  int32_t errorCode;          // error code of the current line's handler
  int32_t tokenCount;         // tokens on the current line
  uint8_t* useMarks;          // kUseMarkBytes for the peephole pass, all clear between its calls
  ArrayTable* arrays;         // the declared arrays; emptied by either code generator's start
  char* arrayArea;            // kArrayAreaSize bytes, zeroed: every array's elements
};
