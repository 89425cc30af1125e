// The typing pass: IL lines to typed op lines, and the final op pass.
// (Op line grammar: see the opening comment of typing/ops.h.)
#pragma once

#include "text/operand.h"
#include "text/reason.h"

struct FrontEndState;
struct NameTable;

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

// ---- the inference in parts (typing/infer.cpp), for the tables of functions ----

// Empties the name table and chooses its chains for the IL text il.
void resetNameTable_ph0(const char* il, NameTable* t);
// The declarations and the sweeps of inferTypes_ph0 over a table that may hold entries already.
int declareAndSweep_ph0(const char* il, NameTable* t, const char** failLine);
// inferTypes_ph0 over an IL text of several functions at once, for the diagnostics: every
// parameter declared by its line too, so that a function's lines type as they do in its own
// table.
int inferWholeTypes_ph0(const char* il, NameTable* t, const char** failLine);

// ---- the names as the typing pass settled them, for the name table ----

// One name of a settled table. The main program's (function 0) is cell 32 + slot; a function's
// own name or temporary (function N, its number) is frame slot l<slot>, its parameters first.
struct TypedName {
  int function;       // 0 for the main program, else the function's number
  const char* name;   // its token in the IL
  int32_t type;       // kTypeS20, kTypeF40 or kTypeNone
  int slot;
};
using TypedNameHook = void (*)(const TypedName& name);
// Told every name of each table once it is settled, main's first; null (the usual case) tells
// nothing. The name table mode sets it.
extern TypedNameHook typedNameHook;
// Tells the hook the names of the open frame's table t, of function number.
void reportFrameNames_ph0(const NameTable& t, int number);

// ---- functions (typing/functions.cpp) ----

// Reads the "func" lines of il, when any says it may have some: the functions' numbers and
// results; the frame is closed.
void resetFunctions_ph0(const char* il, bool any);
bool hasFunctions_ph0();
// The "ret", "arg" and "call" lines: the inference's rule (whether a type changed) and the op
// line written (its end, or null with *failCode and, for a value of the wrong type, *why).
inline bool isFunctionLine_ph0(const char* p) {
  return (p[0] == 'r' && hasPrefix(p, "ret ")) || (p[0] == 'a' && hasPrefix(p, "arg ")) ||
         (p[0] == 'c' && hasPrefix(p, "call "));
}
bool sweepFunctionLine_ph0(const char* p, NameTable* t);
char* emitFunctionLine_ph0(const char* p, char* out, NameTable* names, int* failCode, Reason* why);
// Types a function's lines, il from its "func" line to past its "fend" line, in t: parameters
// first, then main's declared names, then the function's own. Opens the frame that
// emitFrameOperand_ph0 writes operands by, until endFrame_ph0.
int inferFrameTypes_ph0(const char* il, NameTable* t, const NameTable* main, const char** failLine);
void endFrame_ph0();
// Whether the token names an array parameter of the open frame; *isDouble its element type.
bool frameArray_ph0(const char* tok, bool* isDouble);
// The number of the array declared under the name token (typing/elements.cpp), or -1.
int typedArrayNumber_ph0(const char* tok);
// The slots of the open frame's function, whose table is t.
int frameSlots_ph0(const NameTable& t);
// Inside an open frame, a name or temporary as its slot "l0003 " or main's cell (*done set);
// anything else is left to emitOperand_ph0 (*done clear, nothing written).
char* emitFrameOperand_ph0(const char* token, char* out, NameTable* names, int* failCode, bool* done);
// The first operand of the function's lines il that reads a name the function never assigns
// and the main program has (main's variable, which the function cannot see), or null.
const char* mainVariableAt_ph0(const char* il, const NameTable& t, const NameTable& main);
// Writes "F0001", the operand of function number; returns the end.
char* writeFunctionNumber(char* out, int number);
// The op suffix of the "func" line's result ("s20", "f40", "n00") and the function's number.
const char* resultSuffix_ph0(const char* funcLine);
int functionNumber_ph0(const char* funcLine);
