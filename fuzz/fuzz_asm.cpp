// Fuzz target: the assembler on arbitrary asm text.
#include <cstdint>

#include "asm/asm.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld* w = fuzzWorld();
  char* text = fuzzText(data, size, kTextBufferSize - 2, true);
  if (setjmp(fuzzEscape)) {
    fuzzAfterFatal();
    return 0;
  }
  assemble(text, w->code, w->code + kTextBufferSize, &w->be);
  return 0;
}
