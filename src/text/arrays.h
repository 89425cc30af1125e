// The arrays of an op text, as both code generators read them: the declaration lines, the
// array operands and the bound pairs of the checks.
//
//   n3array a0003 s20 100          array 3: 100 ints
//   n4array a0004 f40 8 8          array 4: 8 x 8 doubles, row by row
//
// A declaration comes before every line that names its array; each array takes the next
// place of the array area (text/layout.h), aligned to 8 bytes.
#pragma once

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
