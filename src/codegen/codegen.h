// The code generator: op text to x86 assembly text.
#pragma once

#include <cstdint>

struct BackEndState;

// Op text into asm text in [out, outEnd); returns the bytes written (leading newline counted,
// NUL not) or a negative code with errorPos at the failing line.
int genCode_ph2(const char* opText, char* out, char* outEnd, BackEndState* st);

// The one integer literal parser of the back end: "##s20#" hexadecimal form, decimal, "0x",
// "0o", "0b", "_" separators. Stores the value when value is given.
bool parseNumber(const char* text, int32_t* value);
