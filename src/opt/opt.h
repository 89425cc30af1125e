// The optimizing tier (-O): op text to x86 asm text, in place of the default code generator
// and its peephole pass. It reads the same op text and writes the same asm dialect, which the
// one assembler encodes; a program runs with the same output in either tier.
//
// What it does beyond the default tier (docs/language.md, "The optimizing tier"):
//   - the int cells a program uses most live in the registers its register variables leave
//     free, the double cells on the x87 stack beside $f00..$f05;
//   - intermediate results stay in EAX or on the x87 stack until a later line needs them in
//     memory (a label, a jump, a built-in call);
//   - doubles are computed in place (FADDP, FSUBRP, ...) rather than copied through ST0;
//   - division and remainder by a constant multiply by its reciprocal (magic.cpp), and a
//     multiplication by a constant is a LEA, a shift, an add or a subtraction where those are
//     shorter on the chain than IMUL;
//   - the x87 stack is popped by FSTPR (FSTP ST(i) as DD D8+i), which disassemblers follow.
//
// The tier takes every op the front end writes. A program whose op text holds anything outside
// those forms (an asm line with an odd operand or in an odd place) is declined, with
// st->errorPos at the line and st->reason kOptHandsBack: the caller then compiles it with the
// default tier (and warns where that tier takes it), which also reports its errors exactly as
// without -O.
#pragma once

#include <cstdint>

struct BackEndState;

// The result of genCodeOpt that asks the caller to use the default tier instead.
constexpr int kOptDeclined = -100000;

// Op text into asm text in [out, outEnd); returns the bytes written (leading newline counted,
// NUL not), or kOptDeclined. Uses st->runtime and st->dataAreaSize; sets errorPos.
int genCodeOpt(const char* opText, char* out, char* outEnd, BackEndState* st);

// The signed magic number of a divisor d, 2 <= d <= 2^31 - 1: the quotient of n by d is
// hi(m * n) (+ n when m < 0), shifted right arithmetically by shift, plus its own sign bit.
struct MagicDivisor {
  int32_t m;
  int32_t shift;
};
MagicDivisor magicDivisor(int32_t d);
