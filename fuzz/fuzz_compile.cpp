// Fuzz target: the whole compile chain, source text to machine code in a plain buffer.
#include <cstdint>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Compiler* w = fuzzWorld();
  char* source = fuzzText(data, size, kSourceMax);
  if (setjmp(fuzzEscape)) {
    fuzzAfterFatal();
    return 0;
  }
  if (frontEnd(source, w->opText, w->opText + kOpTextSize, &w->fe) < 0) return 0;
  if (genCode_ph2(w->opText, w->be.asmBuf, w->be.asmEnd, &w->be) < 0) return 0;
  if (peepholePass(w->be.asmBuf, w->be.optBuf, w->be.optEnd, &w->be) < 0) return 0;
  assembleCode(w);
  return 0;
}
