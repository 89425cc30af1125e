// Fuzz target: the assembler on arbitrary asm text.
#include <cstdint>

#include "asm/asm.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Compiler* w = fuzzWorld();
  char* text = fuzzText(data, size, kAsmTextSize - 2, true);
  if (setjmp(fuzzEscape)) return 0;
  assemble(text, w->mem.code, w->mem.code + kCodeBlockSize, &w->be);
  return 0;
}
