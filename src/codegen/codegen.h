// The code generator: op text to x86 assembly text.
#pragma once

#include <cstdint>

#include "text/linehooks.h"  // the diagnostics' line hooks, which it calls

struct BackEndState;

// Op text into asm text in [out, outEnd); returns the bytes written (leading newline counted,
// NUL not) or a negative code with errorPos at the failing line.
int genCode_ph2(const char* opText, char* out, char* outEnd, BackEndState* st);
// Records why the op line at st->errorPos was refused with the code (fatal: it ends with a
// fatal message): st->reason and st->errorToken, from the code and the line's operands.
void refuseLine_ph2(int code, bool fatal, BackEndState* st);
