// The front end as one call: the label scan, then the chain of the front-end passes
// (front/front.h) and the typing passes (typing/typing.h) over two work buffers. It sits above
// both folders, which do not include each other.
#pragma once

#include "front/front.h"

// Source text (NUL-terminated, at most 65,535 bytes) into op text in [out, outEnd).
// Returns the op text's length or a negative code with errPos set.
int frontEnd(const char* source, char* out, char* outEnd, FrontEndState* st);
// Frees the work buffers of a frontEnd call that a fatal message left by a jump (a fuzz or test
// harness's fatal hook); nothing to do otherwise. frontEnd itself calls it on entry and exit.
void releaseFrontEndWork();
