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

// Allocates the buffers once (each exactly its nominal size, so that the sanitizer sees a
// write past an end) and resets the records for the next input.
FuzzWorld* fuzzWorld();

// Copies data into a fresh NUL-terminated buffer of exactly the text's size, cut at limit
// bytes like the driver cuts a source; with leadingLine the text begins with an empty line, as
// every asm text does. The previous input's buffer is freed, so a read past the NUL is caught.
char* fuzzText(const unsigned char* data, size_t size, size_t limit, bool leadingLine = false);

// Tidies up after a fatal message jumped out of a pass: the front end's work buffers.
void fuzzAfterFatal();
