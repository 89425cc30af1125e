// Integer handlers: copy, the two-source family (or xor and add sub mul), shifts, division and
// remainder. Results pass through EAX (the accumulator form, ending in the integer store
// sequence) unless the destination is a register variable that can compute in place (the
// register form, which leaves EAX and the store table alone).
//
//   s3add_s20 g034 g032 g033      MOV $EAX g032 / ADD $EAX g033 / MOV g034 $EAX
//   s3add_s20 i000 i000 c1        ADD $EBX c1
//   s3div_s20 g034 g032 g033      MOV $EAX g032 / CDQ / IDIV g033 / MOV g034 $EAX
#include <cstring>

#include "codegen/ph2.h"

// The op word behind the class letter and the count: "add_s20", "shl_s20", "mod_s20".
static bool opIs(const char* const* tokens, const char* word) {
  return strncmp(tokens[0] + 2, word, strlen(word)) == 0;
}

// The operands of an int line "op d a b", and the value of b when it is a constant.
namespace {
struct IntOperands {
  const char* d;
  const char* a;
  const char* b;
  int32_t k;          // b's value, 0 when b is no constant
};
}  // namespace

// Reads the operands d a b of the line; false with errorCode -4 when b is a constant that
// parseNumber refuses.
static bool readOperands_ph2(const char* const* tokens, IntOperands* o, BackEndState* st) {
  *o = {tokens[1], tokens[2], tokens[3], 0};
  if (o->b[0] != 'c' || parseNumber(o->b + 1, &o->k)) return true;
  st->errorCode = kErrOperand;
  return false;
}

// Starts the register form in R (mapped d) when d is a register variable other than b'; the
// value of a is moved there unless d is a itself. Returns the target, "$EAX" after loading a
// for the accumulator form.
static const char* beginTarget_ph2(const char* d, const char* a, const char* b, char** out,
                                   BackEndState* st) {
  const char* r = intRegName(d);
  if (isIntRegVar(d) && !tokenEquals(r, intRegName(b))) {
    if (tokenEquals(d, a)) {
      markRead_ph2(r, st);
    } else {
      *out = formatLine(*out, "MOV %s %s\n", r, intRegName(a));
      markRead_ph2(intRegName(a), st);
    }
    forgetEax_ph2(r, st);
    return r;
  }
  *out = loadEax_ph2(a, *out, st);
  return "$EAX";
}

// s2cp_s20 d a: a direct move when a register is involved, else through EAX.
char* genCopyInt_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  const char* d = intRegName(tokens[1]);
  const char* a = intRegName(tokens[2]);
  if (d[0] == '$' || a[0] == '$') {
    out = formatLine(out, "MOV %s %s\n", d, a);
    markRead_ph2(a, st);
    if (tokenEquals(d, "$EAX")) clearEax_ph2(st);
    forgetEax_ph2(d, st);
    return out;
  }
  out = loadEax_ph2(tokens[2], out, st);
  return storeEax_ph2(tokens[1], out, st);
}

// Members of the two-source family, told apart by the op word.
namespace {
struct IntArith {
  const char* word;
  const char* format;      // the instruction: target, source
  const char* minusOne;    // the one-operand form when b is the constant -1, or null
};
}  // namespace
// clang-format off
static constexpr IntArith kIntArith[] = {
  { "or_",  "OR %s %s\n",   nullptr     },
  { "xor_", "XOR %s %s\n",  "NOT %s\n"  },
  { "and_", "AND %s %s\n",  nullptr     },
  { "add_", "ADD %s %s\n",  nullptr     },
  { "sub_", "SUB %s %s\n",  nullptr     },
  { "mul_", "IMUL %s %s\n", "NEG %s\n"  },
};
// clang-format on

// s3{or,xor,and,add,sub,mul}_s20 d a b. A commutative op orders its sources by the exchange
// rule (ph2.h), so that the first can be loaded cheaply.
char* genArithInt_ph2(const char* flag, const char* const* tokens, char* out, BackEndState* st) {
  IntOperands o;
  if (!readOperands_ph2(tokens, &o, st)) return out;
  auto& [d, a, b, k] = o;
  if (flag[0] == 's') exchangeSources(&a, &b, st->eaxName, true);
  const IntArith* op = &kIntArith[0];
  for (const IntArith& row : kIntArith)
    if (opIs(tokens, row.word)) op = &row;
  const char* target = beginTarget_ph2(d, a, b, &out, st);
  const char* b1 = intRegName(b);
  markRead_ph2(b1, st);
  // k comes from the b of the op line: a -1 exchanged into b is an ordinary operand.
  if (k == -1 && op->minusOne) {
    out = formatLine(out, op->minusOne, target);
  } else {
    out = formatLine(out, op->format, target, b1);
  }
  if (tokenEquals(target, "$EAX")) out = storeEax_ph2(d, out, st);
  return out;
}

// s3shl_s20 / s3shr_s20 d a b: SHL, or the arithmetic SAR. A variable count goes through CL.
char* genShift_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  IntOperands o;
  if (!readOperands_ph2(tokens, &o, st)) return out;
  const auto& [d, a, b, k] = o;
  const char* mnemonic = opIs(tokens, "shl_") ? "SHL" : "SAR";
  const char* b1 = intRegName(b);
  const char* target;
  // Into ECX by a variable count, the register form would shift the count by itself: compute
  // in EAX instead.
  if (b[0] != 'c' && tokenEquals(intRegName(d), "$ECX")) {
    out = loadEax_ph2(a, out, st);
    target = "$EAX";
  } else {
    target = beginTarget_ph2(d, a, b, &out, st);
  }
  if (b[0] == 'c') {
    out = formatLine(out, "%s %s %s\n", mnemonic, target, b);
  } else {
    markRead_ph2(b1, st);
    if (!tokenEquals(b1, "$ECX")) {
      if (st->eaxName && tokenEquals(st->eaxName, b1)) {
        out = formatLine(out, "MOV $ECX $EAX\n");
      } else {
        out = formatLine(out, "MOV $ECX %s\n", b1);
      }
    }
    forgetEax_ph2("$ECX", st);
    out = formatLine(out, "%s %s $CL\n", mnemonic, target);
  }
  if (tokenEquals(target, "$EAX")) out = storeEax_ph2(d, out, st);
  return out;
}

// s3div_s20 / s3mod_s20 d a b: CDQ and IDIV; the quotient is in EAX, the remainder in EDX.
// A divisor in EDX (i005) is lost to CDQ and fails the pass with -999.
char* genDivMod_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  IntOperands o;
  if (!readOperands_ph2(tokens, &o, st)) return out;
  const auto& [d, a, b, k] = o;
  if (isIntRegVar(a)) {
    out = formatLine(out, "MOV $EAX %s\n", intRegName(a));
    markRead_ph2(intRegName(a), st);
  } else {
    out = loadEax_ph2(a, out, st);
  }
  out = formatLine(out, "CDQ\n");
  const char* b1 = intRegName(b);
  markRead_ph2(b1, st);
  if (tokenEquals(b1, "$EDX")) {
    st->errorCode = kErrForm;
  } else {
    out = formatLine(out, "IDIV %s\n", b1);
  }
  bool remainder = opIs(tokens, "mod_");
  if (isIntRegVar(d)) {
    out = formatLine(out, "MOV %s %s\n", intRegName(d), remainder ? "$EDX" : "$EAX");
    clearEax_ph2(st);
    return out;
  }
  if (remainder) out = formatLine(out, "MOV $EAX $EDX\n");
  return storeEax_ph2(d, out, st);
}
