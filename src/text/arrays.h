// The arrays of an op text, as both code generators read them: the declaration lines, the
// array operands and the bound pairs of the checks.
//
//   n3array a0003 s20 100          array 3: 100 ints
//   n4array a0004 f40 8 8          array 4: 8 x 8 doubles, row by row
//
// A declaration comes before every line that names its array; each array takes the next
// place of the array area (text/layout.h), aligned to 8 bytes.
#pragma once

#include "text/operand.h"
#include "text/reason.h"
#include "text/state.h"

// Forgets the arrays of the previous op text; a null table has none.
void clearArrays(ArrayTable* t);

// Reads the declaration line tok[0..count-1] into the table. Returns 0, or a negative code
// with *why set: kErrOperand (a malformed line: kOperandsMalformed, or kArrayTwice for an
// array declared again) or kErrRange (kArrayRoom: the arrays pass the array area, or the
// number passes the table).
int declareArray(const char* const* tok, int count, ArrayTable* t, Reason* why);

// The declared array that the token names, or null.
const ArrayInfo* findArray(const char* tok, const ArrayTable* t);

// Element size in bytes of an array.
inline int elementSize(const ArrayInfo* a) { return a->isDouble ? 8 : 4; }

// ---- arrays passed to functions ----

// An array argument is its descriptor, a pool constant of 32 bytes: the bound pairs of its
// checks (0 and the last index of the whole length at 0, of dimension k at 8 + 8k; BOUND
// reads them) and the offset of its first element in the array area at 24. A function's
// array parameter holds its address.
constexpr int kArrayDescriptorLength = 0;
constexpr int kArrayDescriptorDims = 8;
constexpr int kArrayDescriptorOffset = 24;
constexpr const char* kArrayDescriptorOffsetText = "24";
constexpr int kArrayDescriptorSize = 32;
constexpr int kArrayDescriptorText = 7 + 2 * kArrayDescriptorSize + 2;   // its text and a NUL

// The descriptor's text, "c##str#" and its 32 bytes in hexadecimal and "$", and a NUL;
// returns the end (before the NUL).
char* writeArrayDescriptor(char* out, const ArrayInfo* a);

// Whether an array operand is a function's array parameter: its slot's memory operand, which
// both code generators put in place of the slot operand.
inline bool isArraySlot(const char* tok) { return hasPrefix(tok, "M[$EBP"); }
