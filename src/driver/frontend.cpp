// The front end's driver (driver/frontend.h): the label scan, then the chain of passes over the
// two work buffers of the state.
//
//   source -macroPass-> A -forPass-> B -switchPass-> A -whilePass-> B -doPass-> A
//          -ifPass-> B -statementPass-> A -norik_ph0-> B -foldConstJumps-> output
//
// Each work text may grow to four times the output's size, since the structural passes make
// the text grow before the typing pass shrinks it again. The buffers are the state's, taken
// once with the others (driver/setup.cpp) and kept: a position in one stays readable after the
// call, and a fatal message that a harness turns into a jump leaves nothing to give back.
#include "driver/frontend.h"

#include <cstddef>

#include "runtime/runtime.h"
#include "text/layout.h"
#include "text/text.h"
#include "typing/typing.h"

namespace {

struct FrontEndCall {
  const char* source;
  char* out;
  char* outEnd;
  FrontEndState* st;
  int result;
};

}  // namespace

// The chain itself, on the caller's stack. A state without work buffers of kWorkFactor times
// the output's size fails kErrMargin, with errPos at the source.
int runFrontEnd(const char* source, char* out, char* outEnd, FrontEndState* st) {
  st->errPos = const_cast<char*>(source);
  st->reason = Reason::kNone;
  st->nextLabel = scanLabels(source);
  ptrdiff_t size = (outEnd - out) * kWorkFactor;
  char* a = st->workA;
  char* b = st->workB;
  // Refused as the macro pass refuses a text past its work buffer.
  if (!a || !b || size > st->workSize) return st->reason = Reason::kMacroMargin, kErrMargin;
  *a = 0;
  *b = 0;
  int r = macroPass(source, a, a + size, st);
  if (r >= 0) r = forPass(a, b, b + size, st);
  if (r >= 0) r = switchPass(b, a, a + size, st);
  if (r >= 0) r = whilePass(a, b, b + size, st);
  if (r >= 0) r = doPass(b, a, a + size, st);
  if (r >= 0) r = ifPass(a, b, b + size, st);
  if (r >= 0) r = statementPass(b, a, a + size, st);
  // An "int x" of a name assigned elsewhere may be the conversion it was before declarations:
  // where the program types with every "int x" read so, it keeps that reading; else every one
  // that can be is a declaration. The chain runs again with the reading settled.
  if (r >= 0 && st->declarationsDoubtful && !st->declareAll && !st->declareNone) {
    st->declareNone = st->typingProbe = true;
    int probe = runFrontEnd(source, out, outEnd, st);
    st->typingProbe = false;
    st->declareNone = probe >= 0;
    st->declareAll = probe < 0;
    return runFrontEnd(source, out, outEnd, st);
  }
  if (r >= 0 && frontEndTypingHook) frontEndTypingHook();
  if (r >= 0) r = norik_ph0(a, b, b + size, st);
  if (r >= 0) {
    st->errPos = b;  // the final pass keeps no position or reason of its own
    r = foldConstJumps(b, out, outEnd);
    if (r < 0) st->reason = Reason::kFoldMargin;
  }
  if (r >= 0) st->errPos = out;
  return r;
}

// runFrontEnd over a FrontEndCall, as callWithStack calls it.
static void runFrontEndCall(void* call) {
  FrontEndCall* c = static_cast<FrontEndCall*>(call);
  c->result = runFrontEnd(c->source, c->out, c->outEnd, c->st);
}

// The nesting limit must hold whatever stack the process was given (ulimit -s): below
// kFrontEndStack the passes run on a stack of that size.
int frontEnd(const char* source, char* out, char* outEnd, FrontEndState* st) {
  FrontEndCall call{source, out, outEnd, st, kErrMargin};
  st->declareAll = st->declareNone = st->declarationsDoubtful = st->typingProbe = false;
  callWithStack(kFrontEndStack, runFrontEndCall, &call);
  return call.result;
}
