// Double handlers of fpmath.cpp: negation and the one-instruction math ops, floor and the
// truncating conversion under their rounding modes, atan2's two pushes.
#include "codegen/ph2.h"
#include "gen_fixture.h"

namespace {

using gentest::GenCase;

TEST(GenFpMath, OneInstructionOps) {
  const GenCase rows[] = {
    { "s2neg_f40 g040 g041",   "FLD g041 | FCHS | FSTP g040" },
    { "s2sqrt_f40 g040 f002",  "FLD $ST2 | FSQRT | FSTP g040" },
    { "s2sin_f40 f000 g041",   "FLD g041 | FSIN | FSTP $ST1" },
    { "s2cos_f40 f240 c##f40#3FF0000000000000$",  "FLD c##f40#3FF0000000000000$ | FCOS | FSTP f240" },
    { "s2fabs_f40 f003 f003",  "FLD $ST3 | FABS | FSTP $ST4" },
    // the value the last store left is taken from ST0
    { "s2cp_f40 g041 g045 | s2sqrt_f40 g040 g041",  "FLD g045 | FST  g041 | FSQRT | FSTP g040" },
  };
  gentest::expectListings(rows);
}

TEST(GenFpMath, RoundingModes) {
  const GenCase rows[] = {
    { "s2floor_f40 g040 g041",
      "FLD g041 | FNSTCW i254 | MOV $EAX i254 | AND $EAX c##s20#FFFFF3FF$ | OR $EAX c##s20#00000400$ | "
      "MOV i253 $EAX | FLDCW i253 | FRNDINT | FLDCW i254 | FSTP g040" },
    { "s2cnv_s20_f40 g032 g041",
      "FLD g041 | FNSTCW i254 | MOV $EAX i254 | AND $EAX c##s20#FFFFF3FF$ | OR $EAX c##s20#00000C00$ | "
      "MOV i253 $EAX | FLDCW i253 | FISTP g032 | FLDCW i254" },
    // a register destination through the spare cell
    { "s2cnv_s20_f40 i002 f001",
      "FLD $ST1 | FNSTCW i254 | MOV $EAX i254 | AND $EAX c##s20#FFFFF3FF$ | OR $EAX c##s20#00000C00$ | "
      "MOV i253 $EAX | FLDCW i253 | FISTP i255 | FLDCW i254 | MOV $EDI i255" },
    // EAX held g032 before the conversion: it is loaded again after it
    { "s2cp_s20 g032 c##s20#00000001$ | s2cnv_s20_f40 g033 g041 | s2cp_s20 g034 g032",
      "MOV $EAX c##s20#00000001$ | MOV g032 $EAX | FLD g041 | FNSTCW i254 | MOV $EAX i254 | "
      "AND $EAX c##s20#FFFFF3FF$ | OR $EAX c##s20#00000C00$ | MOV i253 $EAX | FLDCW i253 | FISTP g033 | "
      "FLDCW i254 | MOV $EAX g032 | MOV g034 $EAX" },
  };
  gentest::expectListings(rows);
}

TEST(GenFpMath, Atan2) {
  const GenCase rows[] = {
    { "s3atan2_f40 g040 g041 g042",  "FLD g041 | FLD g042 | FPATAN | FSTP g040" },
    // x is pushed above y: register variables one place further down
    { "s3atan2_f40 f000 f001 f002",  "FLD $ST1 | FLD $ST3 | FPATAN | FSTP $ST1" },
    { "s3atan2_f40 g040 c##f40#3FF0000000000000$ f000",
      "FLD c##f40#3FF0000000000000$ | FLD $ST1 | FPATAN | FSTP g040" },
  };
  gentest::expectListings(rows);
}

}  // namespace
