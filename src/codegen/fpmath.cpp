// Double handlers beyond the four operations: negation and the math built-ins computed by one
// x87 instruction, floor under a rounding mode, atan2, and the truncating conversion to int.
// Like the handlers of fpops.cpp each pushes its first source with loadFp0_ph2 and leaves the
// stack holding just the six register variables.
//
//   s2sqrt_f40 g040 g041        FLD g041 / FSQRT / FSTP g040
//   s3atan2_f40 g040 g041 g042  FLD g041 / FLD g042 / FPATAN / FSTP g040
//   s2floor_f40 g040 g041       FLD g041 / (rounding down) FRNDINT (the old mode) / FSTP g040
//   s2cnv_s20_f40 g032 g041     FLD g041 / (rounding toward zero) FISTP g032 (the old mode)
#include "codegen/ph2.h"

// Argument cells no built-in reaches (built-ins take at most three arguments): the control
// word found, the one set for a rounding mode, and an int result bound for a register.
static constexpr const char* kControlSaved = "i254";
static constexpr const char* kControlSet = "i253";
static constexpr const char* kIntSpare = "i255";

// x87 control word: the rounding-control field and its modes.
static constexpr const char* kRoundMask = "c##s20#FFFFF3FF$";
static constexpr const char* kRoundDown = "c##s20#00000400$";
static constexpr const char* kRoundToZero = "c##s20#00000C00$";

// Loads the control word with the rounding mode set (mode is OR-ed into the field); EAX is
// used. restoreRounding puts the saved word back.
static char* setRounding_ph2(const char* mode, char* out, BackEndState* st) {
  out = formatLine(out, "FNSTCW %s\nMOV $EAX %s\n", kControlSaved, kControlSaved);
  out = formatLine(out, "AND $EAX %s\nOR $EAX %s\n", kRoundMask, mode);
  out = formatLine(out, "MOV %s $EAX\nFLDCW %s\n", kControlSet, kControlSet);
  clearEax_ph2(st);
  return out;
}

static char* restoreRounding(char* out) { return formatLine(out, "FLDCW %s\n", kControlSaved); }

// s2{neg,sqrt,sin,cos,fabs}_f40 d a: the flag is the one instruction that works on ST0.
char* genUnaryFp_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st) {
  out = loadFp0_ph2(tokens[2], out, st);
  out = formatLine(out, "%s\n", flag);
  return storeFp0_ph2(tokens[1], out, st);
}

// s2floor_f40 d a: FRNDINT rounding toward minus infinity.
char* genFloor_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  out = loadFp0_ph2(tokens[2], out, st);
  out = setRounding_ph2(kRoundDown, out, st);
  out = formatLine(out, "FRNDINT\n");
  out = restoreRounding(out);
  return storeFp0_ph2(tokens[1], out, st);
}

// s3atan2_f40 d y x: FPATAN takes y in ST1 and x in ST0, so x is pushed second, with register
// variables one place further down.
char* genAtan2_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  const char* x = tokens[3];
  out = loadFp0_ph2(tokens[2], out, st);
  markRead_ph2(x, st);
  int n = regVarNumber(x, 'f');
  if (n >= 0) out = formatLine(out, "FLD $ST%c\n", '0' + n + 1);
  else out = formatLine(out, "FLD %s\n", x);
  out = formatLine(out, "FPATAN\n");
  return storeFp0_ph2(tokens[1], out, st);
}

// s2cnv_s20_f40 d a: FISTP rounding toward zero, as C's cast; a register destination takes the
// value through a spare cell.
char* genTruncate_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  const char* d = tokens[1];
  out = loadFp0_ph2(tokens[2], out, st);
  out = setRounding_ph2(kRoundToZero, out, st);
  bool reg = isIntRegVar(d);
  const char* cell = reg ? kIntSpare : d;
  out = formatLine(out, "FISTP %s\n", cell);
  out = restoreRounding(out);
  if (reg) out = formatLine(out, "MOV %s %s\n", intRegName(d), kIntSpare);
  // The destination changed behind the caches' back: no pending store of it may die later for
  // a store that this one made dead, and EAX knows nothing.
  markRead_ph2(intRegName(d), st);
  clearEax_ph2(st);
  clearFp0_ph2(st);
  return out;
}
