// The typing pass: IL lines to typed op lines, and the final op pass.
// (Op line grammar: see the opening comment of typing/ops.h.)
#pragma once

struct FrontEndState;

// IL text into op text from out on (without its leading empty line); returns the bytes written
// or a negative code with st->errPos set.
int norik_ph0(const char* il, char* out, char* outEnd, FrontEndState* st);

// The token of the IL line that the words of a refusal show: for a table without room, the
// line's last name (the condition code of an "ifgoto" is none); for an operand that is no
// register variable, the line's first "$i" or "$f" operand. Null when the line has none.
const char* shownName(const char* line);
const char* shownRegister(const char* line);

// Copies src behind one empty line into [dst, dstEnd) and settles conditional jumps on known
// constants; returns the length written (leading newline included, NUL not) or kErrMargin.
int foldConstJumps(const char* src, char* dst, char* dstEnd);
