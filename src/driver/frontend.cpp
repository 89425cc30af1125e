// The front end's driver (driver/frontend.h): the label scan, then the chain of passes over two
// work buffers.
//
//   source -macroPass-> A -whilePass-> B -doPass-> A -ifPass-> B -statementPass-> A
//          -norik_ph0-> B -foldConstJumps-> output
//
// Each work buffer is four times the output's size, since the structural passes make the text
// grow before the typing pass shrinks it again. Both live for one call only; a fatal message
// that a harness turns into a jump leaves them to releaseFrontEndWork.
#include "driver/frontend.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/typing.h"

static constexpr int kErrExcerpt = 64;   // bytes of a failing work text kept for the driver's message

// The work buffers of the call in progress, null outside frontEnd.
static char* workA = nullptr;
static char* workB = nullptr;

// The driver shows errPos after frontEnd has freed the work buffers: a position inside one is
// copied to the start of the output buffer, which the driver owns.
static void keepErrorText(FrontEndState* st, char* out, char* outEnd, const char* a, const char* b,
                          ptrdiff_t size) {
  char* e = st->errPos;
  bool inWork = e && ((e >= a && e < a + size) || (e >= b && e < b + size));
  if (!inWork) return;
  ptrdiff_t room = outEnd - out - 1;
  if (room < 0) {
    st->errPos = nullptr;
    return;
  }
  size_t n = strnlen(e, room < kErrExcerpt ? room : kErrExcerpt);
  memmove(out, e, n);
  out[n] = 0;
  st->errPos = out;
}

// The expression compiler recurses once or twice a level up to kMaxNesting levels; this is
// ample for that, with sanitizer frames too, and is the stack Linux gives a process by default.
static constexpr size_t kFrontEndStack = 8 * 1024 * 1024;

namespace {

struct FrontEndCall {
  const char* source;
  char* out;
  char* outEnd;
  FrontEndState* st;
  int result;
};

}  // namespace

// The chain itself, on whatever stack frontEnd runs it.
static int runFrontEnd(const char* source, char* out, char* outEnd, FrontEndState* st) {
  st->errPos = const_cast<char*>(source);
  st->nextLabel = scanLabels(source);
  ptrdiff_t size = (outEnd - out) * kWorkFactor;
  releaseFrontEndWork();
  char* a = workA = static_cast<char*>(malloc(size));
  char* b = workB = static_cast<char*>(malloc(size));
  int r = kErrMargin;
  if (a && b) {
    *a = 0;
    *b = 0;
    r = macroPass(source, a, a + size, st);
    if (r >= 0) r = whilePass(a, b, b + size, st);
    if (r >= 0) r = doPass(b, a, a + size, st);
    if (r >= 0) r = ifPass(a, b, b + size, st);
    if (r >= 0) r = statementPass(b, a, a + size, st);
    if (r >= 0) r = norik_ph0(a, b, b + size, st);
    if (r >= 0) {
      st->errPos = b;  // the final pass keeps no position of its own
      r = foldConstJumps(b, out, outEnd);
    }
    if (r < 0) keepErrorText(st, out, outEnd, a, b, size);
    else st->errPos = out;
  }
  releaseFrontEndWork();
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
  callWithStack(kFrontEndStack, runFrontEndCall, &call);
  return call.result;
}

void releaseFrontEndWork() {
  free(workA);
  free(workB);
  workA = nullptr;
  workB = nullptr;
}
