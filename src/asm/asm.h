// The assembly stage: peephole pass and two-pass assembler.
// (Asm line grammar: see the opening comment of asm/format.h.)
#pragma once

struct BackEndState;

// Rewrites the asm text at in into [out, outEnd); the output has exactly the input's length.
int peepholePass(const char* in, char* out, char* outEnd, BackEndState* st);

// Assembles the asm text into [code, codeEnd) in two passes, constant pool behind the code;
// returns the bytes of code and pool or a negative code with errorPos at the failing line.
int assemble(const char* text, char* code, char* codeEnd, BackEndState* st);
// Called, when set, in the final pass before each line is encoded, with the line's offset in
// the text and the address of its code; the diagnostics map a run fault back to its line.
using AsmLineHook = void (*)(long textOffset, unsigned long address);
extern AsmLineHook asmLineHook;
