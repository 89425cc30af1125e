// Fuzz target: the peephole pass on arbitrary asm text.
#include <cstdint>

#include "asm/asm.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Compiler* w = fuzzWorld();
  char* text = fuzzText(data, size, kAsmTextSize - 2, true);
  if (setjmp(fuzzEscape)) return 0;
  peepholePass(text, w->be.finalAsm, w->be.finalAsmEnd, &w->be);
  return 0;
}
