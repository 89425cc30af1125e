// BackEndState: the record handed to the code generator, the peephole pass and the assembler.
// The driver owns it and every buffer it points at.
#pragma once

#include <cstdint>

#include "text/layout.h"

struct RuntimeContext;

// One pending store of the code generator: the latest store line of a name in the block.
struct StoreEntry {
  const char* name;   // operand token, or a register name for i000..i005; null ends the table
  char* line;         // first byte of the store line written to the output, or null
};

constexpr int kStoreTableSize = 1000;
struct StoreTable {
  StoreEntry entries[kStoreTableSize];
};

struct BackEndState {
  RuntimeContext* runtime;    // context whose address generated code passes to built-ins
  char* dataArea;             // the compiled program's variables
  int32_t pass;               // assembler pass, 0 or 1
  int32_t dataAreaSize;       // size of the data area
  int32_t labelCount;         // entries of labels
  uint32_t* labels;           // code address of each label number, 0 when undefined
  StoreTable* storeTable;     // pending stores of the code generator
  const char* eaxName;        // operand whose value EAX holds, or null
  const char* fp0Name;        // double operand the last FSTP line stored, or null
  char* lastFstp;             // start of the last "FSTP " line written
  uint8_t naMode;             // 1 in the "na" mode
  char* asmBuf;               // the code generator's asm text
  char* asmEnd;
  char* optBuf;               // the peephole pass's asm text
  char* optEnd;
  uint32_t poolPtr;           // next free byte of the constant pool
  const char* errorPos;       // start of the line being processed; printed on failure
  int32_t errorCode;          // error code of the current line's handler
  int32_t tokenCount;         // tokens on the current line
  uint8_t* useMarks;          // kUseMarkBytes for the peephole pass, all clear between its calls
};
