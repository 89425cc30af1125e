// Op lines: the typed three-address text between the front end and the code generator.
//
// Layout of the op text, as the front end hands it on:
//
//   (one empty line)          put in front by foldConstJumps
//   n0sysEnt
//   ... op lines, one per IL line, in IL order ...
//   n0sysRet
//   (NUL)
//
// An op line is an op name and its operands, single spaces between, "\n" right after the last
// token. The op name is a class letter ('s' typed, 'n' untyped), the operand count, the
// operation word and, for 's' ops, the type suffixes (result type first): "_s20" a signed
// 32-bit int, "_f40" a 64-bit double. The destination always comes first.
//
//   s2cp_s20 g032 c##s20#00000000$                 d = a            (also _f40)
//   s3add_s20 g033 g033 g032                       d = a + b        (sub mul div: also _f40)
//   s3mod_s20 g032 g032 c##s20#00000007$           d = a % b        (shl shr or xor and: int only)
//   s3xor_s20 g000:000004 g032 c##s20#ffffffff$    ~ and ! of the IL
//   s3mul_s20 g000:000005 g032 c##s20#ffffffff$    unary minus of the IL
//   s4cset_s20_s20 g001:000003 g032 g035 2         d = (a < b), 1 or 0
//   s4cset_s20_f40 g000:000006 g038 c##f40#4004000000000000$ 5     the same on doubles
//   s4cjmp_s20 g032 c##s20#0000000A$ 3 L000000000  to L when a >= b
//   s4cjmp_f40 g038 g039 0 L000000002              to L when a == b, doubles
//   s2cnv_f40_s20 g001:000002 g035                 d (double) = a (int)
//   s2cnv_s20_f40 g036 g038                        d (int) = a (double), truncated toward zero
//   s2cnv_f40_s20 f252 g035                        an int meeting a double: converted into f252,
//   s3mul_f40 g038 g038 f252                       which the next line reads
//   s2cnv_f40_s20 g038 g035                        d = n, d a double variable: the int converted
//   s2cp_f40 g038 c##f40#3FF0000000000000$         d = 1: an int constant converted here
//   s3div_s20 i252 g035 g036                       d = n / m: the int result computed into i252
//   s2cnv_f40_s20 g038 i252                        and converted into d
//   s2neg_f40 g038 g039                            d = - a             (doubles)
//   s2sqrt_f40 g038 g039                           d = sqrt ( a )      (also sin cos fabs floor)
//   s3atan2_f40 g038 g039 g040                     d = atan2 ( a , b )
//   s2cp_s20 i240 c##str#48690A$                   the address of a quoted text's bytes
//   n1label L000000004                             defines label 4
//   n1jmp L000000001                               plain goto of the IL
//   n1jmp      L000000000                          always-taken jump settled by foldConstJumps
//   /4cjmp_s20 g032 c##s20#0000000A$ 3 L000000000  never-taken jump: a comment line
//   n1call_ext c0x0804a1b0                         verbatim from an IL asm line
//   n1align 16                                     verbatim from an IL asm line
//   n3array a0003 s20 100                          array 3: 100 ints, zeroed; before any use
//   n4array a0004 f40 8 8                          array 4: 8 x 8 doubles, row by row
//   s3chk_s20 i252 g032 c##s20#00000008$           d = a, checked: a run fault unless 0 <= a < 8
//   s3ld_s20 g033 a0003 i252                       d = a0003 [ i ] (also _f40), i checked
//   s3st_s20 a0003 i252 g034                       a0003 [ i ] = s (also _f40), i checked
//                                                  against the array's whole length
//                                                  (the IL's "array", "chk", "load" and "store"
//                                                  lines become these: typing/elements.cpp)
//   n1jmp L000000007                               functions stand in place, jumped around:
//   n4func F0001 s20 2 5                           function 1 begins: result s20, f40 or n00
//                                                  (none), 2 parameters (slots 0 and 1), a
//                                                  frame of 5 slots, each zero at the call
//   s1ret_s20 l0003                                return the value (s1ret_f40 for doubles)
//   n0ret                                          return from a function without a result
//   n1fend F0001                                   end of function 1: a body that runs into it
//   n1label L000000007                             returns 0 (0.0)
//   s2arg_s20 1 l0002                              argument 1 of the call that follows (also
//   s2arg_f40 0 c##f40#3FF0000000000000$           _f40): the last argument first, right
//   s3call_s20 l0004 F0001 2                       before the call; d = function 1 called with
//                                                  2 arguments (s3call_f40 for a double result)
//   n2call F0001 2                                 a call whose result is not used
//   n2arg 1 a0003                                  argument 1 is array 3 itself (its descriptor:
//                                                  codegen/arrays.cpp), or an array parameter's
//                                                  slot passed on
//   s4chk_s20 l0002 g032 l0001 0                   d = a checked against dimension 0 (or 1) of
//                                                  the array in slot l0001 (an array parameter,
//                                                  which also stands where aK stands in s3ld
//                                                  and s3st)
//
// Operands:
//   g032              named variable, slot 32 + its number in the name table
//   g001:000007       temporary: its cell, colon, serial (T / 4096); the cell is the slot
//                     T mod 4096 for the first 16 of a statement, 32 + its name number after
//                     (text/layout.h)
//   i240 f241         int and double slots named by the IL ("$if0", "$ff1")
//   c##s20#0000002A$  int constant; c##f40#3FF0000000000000$ double constant (high word first)
//   c##str#48690A$    string constant: its bytes in hexadecimal; its value is their address
//   L000000003        label, numbered by first occurrence in the IL
//   a0003             array, numbered by the front end from 0; its declaration line says its
//                     element type and the length of each dimension (text/arrays.h). An
//                     element of m [ i ] [ j ] (8 x 8) is two checks and the flat index i * 8 + j
//   F0001             function, numbered from 1 in the order of the definitions, at least 4
//                     decimal digits
//   l0003             slot 3 of the running function's frame, at least 4 decimal digits, int
//                     or double by the op as a cell is; only between n4func and n1fend, where
//                     a g cell is a variable shared with the main program
//   0 .. 7            condition: == != < >= <= > (a&b)==0 (a&b)!=0; XOR 1 negates
//                     keep in step with the "cc" of front/il.h and kCondSwap in codegen/ph2.h
// Slot and label numbers are decimal, zero-padded to the width shown, wider when larger.
//
// A line whose first byte is '/' is a comment; a line without tokens (an asm line with empty
// text) is skipped by readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/reason.h"

#include "text/layout.h"

// Every op an op line can name: the typing pass writes them (kPh0Patterns, foldConstJumps)
// and asm lines pass them on verbatim. Both code generators' tables have a row for each, in
// this order, which tests/unit/opt/optable_test.cpp checks: kPh2OpTable of the default tier,
// and the optimizing tier's table, whose rows mark the ops it declines.
// keep in step with kPh2OpTable in codegen/dispatch.cpp and kOptOpTable in opt/plan.cpp
constexpr const char* kOpNames[] = {
    "n0sysEnt",      "n0sysRet",       "s2cp_s20",    "s3or_s20",      "s3xor_s20",
    "s3and_s20",     "s3add_s20",      "s3sub_s20",   "s3mul_s20",     "s3shl_s20",
    "s3shr_s20",     "s3div_s20",      "s3mod_s20",   "n1align",       "n1label",
    "s4cjmp_s20",    "n1jmp",          "n1call_ext",  "s4cset_s20_s20", "s2cnv_f40_s20",
    "s3add_f40",     "s3sub_f40",      "s3mul_f40",   "s3div_f40",     "s2cp_f40",
    "s4cjmp_f40",    "s4cset_s20_f40", "s2neg_f40",   "s2sqrt_f40",    "s2sin_f40",
    "s2cos_f40",     "s2fabs_f40",     "s2floor_f40", "s3atan2_f40",   "s2cnv_s20_f40",
    "n3array",       "n4array",        "s3chk_s20",   "s3ld_s20",      "s3ld_f40",
    "s3st_s20",      "s3st_f40",
    // functions
    "n4func",        "n1fend",         "s1ret_s20",   "s1ret_f40",     "n0ret",
    "s2arg_s20",     "s2arg_f40",      "s3call_s20",  "s3call_f40",    "n2call",
    "n2arg",         "s4chk_s20",
};
constexpr int kOpNameCount = static_cast<int>(sizeof kOpNames / sizeof kOpNames[0]);

// Type codes of the name table.
constexpr int32_t kTypeUnseen = -1;  // no assignment seen yet (only during inference)
constexpr int32_t kTypeNone = 0;     // never assigned a value that has a type
constexpr int32_t kTypeS20 = 1;      // signed 32-bit int
constexpr int32_t kTypeF40 = 2;      // 64-bit double


// Variables and temporaries of one typing run, numbered by first lookup. The names point into
// the IL text (a name is the token there); the first null entry ends the used part, and the
// entries past it are not touched. Every operand of
// every sweep is looked up, so the entries are also chained by a hash of their bytes, over a
// number of chains that inferTypes_ph0 chooses from the IL text's size: the table is set up in
// time linear in the program, not in the capacity, and only the part in use is ever touched.
struct NameTable {
  const char* names[kNameCapacity];  // filled from the front
  int32_t types[kNameCapacity];      // type code of each entry
  bool declared[kNameCapacity];      // the type was declared, so no assignment changes it
  bool full;                         // an absent name found no room
  int32_t count;                     // entries in use
  int32_t newType;                   // code of an entry added now: unseen while inferring, none after
  uint32_t chainMask;                // chains in use - 1
  int32_t chainStart[kNameHashMax];  // first entry of each hash chain, -1 for none
  int32_t chainNext[kNameCapacity];  // next entry of the same chain, -1 at its end
};
static_assert((kNameHashMax & (kNameHashMax - 1)) == 0 && kNameHashMax >= kHashMin);

// Labels of one typing run; a label's number is its index, given at its first "@l" operand.
// As in the name table, the entries are chained by a hash of their bytes over chainMask + 1
// chains; resetLabelTable_ph0 sets it up for an IL text.
struct LabelTable {
  const char* labels[kLabelCapacity];      // label tokens in the IL text, filled from the front
  int32_t count;                           // entries in use
  uint32_t chainMask;                      // chains in use - 1
  int32_t chainStart[kLabelHashMax];       // first entry of each chain, -1 for none
  int32_t chainNext[kLabelCapacity];       // next entry of the same chain, -1 at its end
};
static_assert((kLabelHashMax & (kLabelHashMax - 1)) == 0 && kLabelHashMax >= kHashMin);

// Chains for an IL text of length bytes: a power of two from kHashMin up to most, about one
// for every 16 bytes, so that chains stay short and the set-up stays linear.
uint32_t chainCountFor(size_t length, int most);
// Empties the label table and chooses its chains for an IL text of length bytes.
void resetLabelTable_ph0(LabelTable* t, size_t length);

// Index of the name token at tok, appended when absent; -1 (and full set) when no room is left.
int findOrAddName_ph0(const char* tok, NameTable* t);
// Hash chain of the token at tok among the chains of mask + 1 (a power of two).
int tokenChain(const char* tok, uint32_t mask);
// Int test and double test of an IL operand token; a name token enters the table. An empty
// token, and any token once the table is full, fails both.
bool intTest_ph0(const char* tok, NameTable* t);
bool doubleTest_ph0(const char* tok, NameTable* t);
// The type code of an IL operand token as the tests above read it: an int or double slot or
// constant by its form, any other constant none, a name its entry's code (a name enters the
// table; none once the table is full).
int32_t operandType_ph0(const char* tok, NameTable* t);
// Gives a name the type code type; returns whether its code changed.
bool setType_ph0(const char* tok, int32_t type, NameTable* t);

// Types every variable and temporary of the IL text by a fixed point over all its lines.
// Returns 0, or kErrRange with *failLine at the IL line where the name table ran full.
int inferTypes_ph0(const char* il, NameTable* t, const char** failLine);

// The array lines of the IL (typing/elements.cpp). resetArrays_ph0 forgets the arrays of the
// run before and notes the numbers that the asm lines of il declare; the inference's sweep reads the declarations and types a load's temporary as
// the element and a check's as an int (returns whether a type changed); emitElementLine_ph0
// writes the op lines of one such line and returns their end, or null with *failCode and *why.
void resetArrays_ph0(const char* il);
bool isElementLine_ph0(const char* p);
bool sweepElementLine_ph0(const char* p, NameTable* t);
char* emitElementLine_ph0(const char* p, char* out, NameTable* names, int* failCode, Reason* why);

// Writes the op-text form of the IL operand at token and one space; returns the position after
// the space, or nullptr with *failCode set (kErrRange: full name table; kErrOperand: "$i"/"$f"
// slot without two hexadecimal digits). A temporary in slot 16 or more of its statement takes
// the cell of its own name number (layout in text/layout.h).
char* emitOperand_ph0(const char* token, char* out, NameTable* names, int* failCode);

// Index of the label token at tok, appended when absent; -1 when the table is full.
int findOrAddLabel_ph0(const char* tok, LabelTable* t);

// One row of the IL-to-op translation: the IL line prefix (operator and its space included),
// the op name to write and the signature of operands to check and write.
struct Ph0Pattern {
  const char* pattern;
  const char* opName;
  const char* signature;
};
extern const Ph0Pattern kPh0Patterns[];
