// Fuzz target: the whole compile chain, source text to machine code in a plain buffer, through
// the default tier and through the optimizing one (-O), and the diagnostics of every failure
// and the warnings (written to /dev/null): no crash, and no read outside the source, whatever
// the input.
#include <csetjmp>
#include <cstdint>

#include "diag/diag.h"
#include "harness.h"
#include "text/text.h"

// A fatal message gets its located error, as in the driver, before the jump back.
static void fatalWithDiagnostics() {
  diagFatal();
  longjmp(fuzzEscape, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Compiler* w = fuzzWorld();
  char* source = fuzzText(data, size, kSourceMax);
  diagSetQuiet(true);
  diagBegin("fuzz.src", source, &w->fe, &w->be, true, size > kSourceMax);
  setFatalHook(fatalWithDiagnostics);
  if (setjmp(fuzzEscape)) return 0;
  int r = frontEnd(source, w->opText, w->opText + kOpTextSize, &w->fe);
  if (r < 0) {
    diagFrontFailure(r);
    return 0;
  }
  diagWarnings();
  r = generateAsm(w->opText, false, &w->be);
  if (r >= 0) r = assembleCode(w);
  if (r < 0) diagBackFailure(r);
  // The optimizing tier on the same op text, as the driver chooses it for -O.
  if (generateAsm(w->opText, true, &w->be) >= 0) assembleCode(w);
  return 0;
}
