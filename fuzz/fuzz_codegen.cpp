// Fuzz target: the back end from op text (the front end's output language), through the code
// generator, the peephole pass and the assembler into a plain buffer. Source programs reach
// most op forms only through asm lines; this target reaches them directly. Both tiers: the
// default generator with its peephole pass, and the optimizing one (-O).
#include <csetjmp>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Compiler* w = fuzzWorld();
  // Op text begins with an empty line, as the front end writes it.
  char* opText = fuzzText(data, size, kOpTextSize - 2, true);
  if (setjmp(fuzzEscape)) return 0;
  // Both tiers as the driver chooses them: the default generator with its peephole pass, then
  // the optimizing one (or the default again for a text it declines).
  if (generateAsm(opText, false, &w->be) >= 0) assembleCode(w);
  if (generateAsm(opText, true, &w->be) >= 0) assembleCode(w);
  return 0;
}
