// The front end as one call: the label scan, then the chain of the front-end passes
// (front/front.h) and the typing passes (typing/typing.h) over two work buffers. It sits above
// both folders, which do not include each other.
#pragma once

#include "front/front.h"

// Source text (NUL-terminated, at most 65,535 bytes) into op text in [out, outEnd), through
// st's work buffers (workA, workB: kWorkFactor times the output's size at least, or the call
// fails kErrMargin). Returns the op text's length, or a negative code with errPos set: in the
// source, or in a work buffer, where it stays readable until the next call.
int frontEnd(const char* source, char* out, char* outEnd, FrontEndState* st);
// The same chain on the caller's own stack, for a harness that turns a fatal message into a
// jump back: frontEnd may run the passes on a stack of its own (a thread on Windows), which a
// jump cannot leave.
int runFrontEnd(const char* source, char* out, char* outEnd, FrontEndState* st);

// Called, when set, as the typing pass starts (after the statement pass), so that -t can tell
// the two apart; unset it costs one test a compile.
inline void (*frontEndTypingHook)() = nullptr;
