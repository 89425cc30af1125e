// Shared set-up of the fuzz targets: the driver's buffers and records (driver/setup.h), and a
// way back from the fatal messages that end the process in a normal run.
#pragma once

#include <csetjmp>
#include <cstddef>

#include "driver/setup.h"

// Fatal messages jump back here instead of exiting.
extern jmp_buf fuzzEscape;

// The buffers of the driver, set up once with the code blocks on the heap (the code is laid
// out, never run; each buffer is exactly its nominal size, so that the sanitizer sees a write
// past an end), and the records reset for the next input.
Compiler* fuzzWorld();

// Copies data into a fresh NUL-terminated buffer of exactly the text's size, cut at limit
// bytes like the driver cuts a source; with leadingLine the text begins with an empty line, as
// every asm text does. The previous input's buffer is freed, so a read past the NUL is caught.
char* fuzzText(const unsigned char* data, size_t size, size_t limit, bool leadingLine = false);
