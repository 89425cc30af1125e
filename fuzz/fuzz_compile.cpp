// Fuzz target: the whole compile chain, source text to machine code in a plain buffer, through
// the default tier and through the optimizing one (-O).
#include <cstdint>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "harness.h"
#include "opt/opt.h"

constexpr size_t kSourceMax = 65535;  // the driver reads at most this much of a file

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorld* w = fuzzWorld();
  char* source = fuzzText(data, size, kSourceMax);
  if (setjmp(fuzzEscape)) {
    fuzzAfterFatal();
    return 0;
  }
  if (frontEnd(source, w->opText, w->opText + kTextBufferSize, &w->fe) < 0) return 0;
  // Both tiers: the default generator with its peephole pass, then the optimizing one.
  if (genCode_ph2(w->opText, w->be.asmBuf, w->be.asmEnd, &w->be) >= 0 &&
      peepholePass(w->be.asmBuf, w->be.optBuf, w->be.optEnd, &w->be) >= 0) {
    assemble(w->be.optBuf, w->code, w->code + kTextBufferSize, &w->be);
  }
  if (genCodeOpt(w->opText, w->be.optBuf, w->be.optEnd, &w->be) >= 0)
    assemble(w->be.optBuf, w->code, w->code + kTextBufferSize, &w->be);
  return 0;
}
