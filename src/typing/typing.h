// The typing pass: IL lines to typed op lines, and the final op pass.
// (Op line grammar: see the opening comment of typing/ops.h.)
#pragma once

struct FrontEndState;

// IL text into op text from out on (without its leading empty line); returns the bytes written
// or a negative code with st->errPos set.
int norik_ph0(const char* il, char* out, char* outEnd, FrontEndState* st);

// Copies src behind one empty line into [dst, dstEnd) and settles conditional jumps on known
// constants; returns the length written (leading newline included, NUL not) or kErrMargin.
int foldConstJumps(const char* src, char* dst, char* dstEnd);
