// Shared set-up of the fuzz targets: the state records over plain buffers, and a way back
// from the fatal messages that end the process in a normal run.
#pragma once

#include <csetjmp>
#include <cstddef>

#include "driver/backend.h"
#include "front/front.h"

// Fatal messages jump back here instead of exiting.
extern jmp_buf fuzzEscape;

struct FuzzWorld {
  FrontEndState fe;
  BackEndState be;
  char* opText;
  char* code;         // plain memory: the code is laid out, never run
};

// Allocates the buffers once and resets the records for the next input.
FuzzWorld* fuzzWorld();

// Copies data into a NUL-terminated buffer of at most limit bytes (cut like the driver does);
// with leadingLine the text begins with an empty line, as every asm text does.
char* fuzzText(const unsigned char* data, size_t size, size_t limit, bool leadingLine = false);
