// Array handlers: the declaration line, the checked index and the element load and store.
// An index goes through EAX, where BOUND checks it against the pool pair [0, n - 1] of
// "c<n>" (a run fault otherwise); an element is addressed by the index scaled by its size,
// plus its array's offset in the array area.
//
//   n3array a0001 s20 100         (no code: the array takes the next place of the area)
//   s3chk_s20 g034 g033 c10       MOV $EAX g033 / BOUND $EAX c10 / MOV g034 $EAX
//   s3ld_s20 g034 a0001 g033      MOV $EAX g033 / BOUND $EAX c100 / MOV $EAX M[$EAX*4+A0] /
//                                 MOV g034 $EAX
//   s3st_s20 a0001 g033 g035      MOV $EAX g033 / BOUND $EAX c100 / PUSH $EDX /
//                                 MOV $EDX g035 / MOV M[$EAX*4+A0] $EDX / POP $EDX
//   s3st_s20 a0001 g033 i000      ... / MOV M[$EAX*4+A0] $EBX
//   s3ld_f40 f000 a0002 g033      MOV $EAX g033 / BOUND $EAX c64 / FLD Q[$EAX*8+A400] /
//                                 FSTP $ST1
//   s3st_f40 a0002 g033 g040      ... / FLD g040 / FSTP Q[$EAX*8+A400]
//
// An array passed to a function is its descriptor, a pool constant of 32 bytes that the call
// pushes as the argument: the three bound pairs of its checks (the whole length, dimension 0,
// dimension 1) and the array's offset in the area. In the function, the parameter's slot
// stands where the array stands; EDX, saved around the line, takes the descriptor, then the
// offset, and ECX, saved likewise, the value of an int store:
//
//   n2arg 0 a0001                 PUSH c0 / PUSH c##str#<the descriptor's 32 bytes>$
//   s3ld_s20 g034 l0000 g033      MOV $EAX g033 / PUSH $EDX / MOV $EDX M[$EBP+8] /
//                                 BOUND $EAX M[$EDX+0] / MOV $EDX M[$EDX+24] /
//                                 MOV $EAX M[$EDX+$EAX*4+A0] / POP $EDX / MOV g034 $EAX
//   s4chk_s20 g034 g033 l0000 1   MOV $EAX g033 / PUSH $EDX / MOV $EDX M[$EBP+8] /
//                                 BOUND $EAX M[$EDX+16] / POP $EDX / MOV g034 $EAX
#include <cstring>

#include "codegen/ph2.h"
#include "text/arrays.h"

// Fails the line with code and reason, the operand at fault in errorToken.
static char* failArray_ph2(int code, Reason why, const char* tok, char* out, BackEndState* st) {
  st->errorCode = code;
  st->reason = why;
  st->errorToken = tok;
  return out;
}

char* genArrayDecl_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  if (!st->arrays) return failArray_ph2(kErrOperand, Reason::kOperandsMalformed, nullptr, out, st);
  Reason why;
  int code = declareArray(tokens, st->tokenCount, st->arrays, &why);
  if (code < 0) return failArray_ph2(code, why, tokens[1], out, st);
  return out;
}

// "c" and n in decimal, in buf.
static const char* boundText(int32_t n, char* buf) {
  buf[0] = 'c';
  *writeDecimal(buf + 1, static_cast<uint32_t>(n), 1) = 0;
  return buf;
}

// Loads the index into EAX and checks it against n elements.
static char* checkedIndex_ph2(const char* index, int32_t n, char* out, BackEndState* st) {
  char bound[16];
  out = loadEax_ph2(index, out, st);
  return formatLine(out, "BOUND $EAX %s\n", boundText(n, bound));
}

// s3chk_s20 d index cN: d = index, which must be 0 to N - 1.
char* genCheck_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  int32_t n;
  if (tokens[3][0] != 'c' || !parseNumber(tokens[3] + 1, &n) || n <= 0)
    return failArray_ph2(kErrOperand, Reason::kOperandsMalformed, nullptr, out, st);
  out = checkedIndex_ph2(tokens[2], n, out, st);
  return storeEax_ph2(tokens[1], out, st);
}

// The declared array of the line's operand tok, of the line's element type; null with the
// line failed otherwise.
static const ArrayInfo* lineArray_ph2(const char* const* tokens, const char* tok, BackEndState* st) {
  const ArrayInfo* a = st->arrays ? findArray(tok, st->arrays) : nullptr;
  if (!a) {
    failArray_ph2(kErrOperand, Reason::kArrayUndeclared, tok, nullptr, st);
    return nullptr;
  }
  // "s3ld_f40", "s3st_f40": the type behind the op word
  bool doubleOp = strncmp(tokens[0] + 5, "f40", 3) == 0;
  if (doubleOp != static_cast<bool>(a->isDouble)) {
    failArray_ph2(kErrForm, Reason::kOperandForm, tok, nullptr, st);
    return nullptr;
  }
  return a;
}

// The element operand of array a indexed by EAX, in buf (text/operand.h).
static const char* elementText(const ArrayInfo* a, char* buf) {
  writeElement(buf, a->isDouble, static_cast<uint32_t>(a->offset));
  return buf;
}


// The head of an element line through a parameter slot: the index into EAX, EDX saved and
// given the descriptor, and the index checked against the pair at the place; then, unless
// only checking, EDX the array's offset.
static char* descriptorIndex_ph2(const char* slot, const char* index, int place, bool offset, char* out, BackEndState* st) {
  out = loadEax_ph2(index, out, st);
  markRead_ph2(slot, st);
  char pair[4];
  *writeDecimal(pair, static_cast<uint32_t>(place), 1) = 0;
  out = formatLine(out, "PUSH $EDX\nMOV $EDX %s\nBOUND $EAX M[$EDX+%s]\n", slot, pair);
  if (offset) out = formatLine(out, "MOV $EDX M[$EDX+%s]\n", kArrayDescriptorOffsetText);
  return out;
}

// s4chk_s20 d index slot k: d = index, checked against dimension k of the array in the slot.
char* genCheckDim_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  int32_t k;
  if (!isArraySlot(tokens[3]) || !parseNumber(tokens[4], &k) || k < 0 || k >= kMaxArrayDims)
    return failArray_ph2(kErrOperand, Reason::kOperandsMalformed, nullptr, out, st);
  out = descriptorIndex_ph2(tokens[3], tokens[2], kArrayDescriptorDims + 8 * k, false, out, st);
  out = formatLine(out, "POP $EDX\n");
  forgetEax_ph2("$EDX", st);
  return storeEax_ph2(tokens[1], out, st);
}

// s3ld_s20 d slot index, s3ld_f40 d slot index: an element of the array passed in the slot.
static char* loadThroughSlot_ph2(const char* const* tokens, char* out, BackEndState* st) {
  bool isDouble = strncmp(tokens[0] + 5, "f40", 3) == 0;
  out = descriptorIndex_ph2(tokens[2], tokens[3], kArrayDescriptorLength, true, out, st);
  clearEax_ph2(st);
  if (isDouble) {
    clearFp0_ph2(st);
    out = formatLine(out, "FLD Q[$EDX+$EAX*8+A0]\nPOP $EDX\n");
    return storeFp0_ph2(tokens[1], out, st);
  }
  out = formatLine(out, "MOV $EAX M[$EDX+$EAX*4+A0]\nPOP $EDX\n");
  return storeEax_ph2(tokens[1], out, st);
}

// s3st_s20 slot index a, s3st_f40 slot index a: the same for a store; an int value goes
// through ECX, saved around it, taken before EDX changes.
static char* storeThroughSlot_ph2(const char* const* tokens, char* out, BackEndState* st) {
  const char* src = tokens[3];
  if (strncmp(tokens[0] + 5, "f40", 3) == 0) {
    out = loadEax_ph2(tokens[2], out, st);
    out = loadFp0_ph2(src, out, st);
    clearFp0_ph2(st);
    out = descriptorIndex_ph2(tokens[1], tokens[2], kArrayDescriptorLength, true, out, st);
    return formatLine(out, "FSTP Q[$EDX+$EAX*8+A0]\nPOP $EDX\n");
  }
  out = loadEax_ph2(tokens[2], out, st);
  const char* value = intRegName(src);
  markRead_ph2(value, st);
  out = formatLine(out, "PUSH $ECX\n");
  if (!tokenEquals(value, "$ECX")) out = formatLine(out, "MOV $ECX %s\n", value);
  out = descriptorIndex_ph2(tokens[1], tokens[2], kArrayDescriptorLength, true, out, st);
  return formatLine(out, "MOV M[$EDX+$EAX*4+A0] $ECX\nPOP $EDX\nPOP $ECX\n");
}

// s3ld_s20 d aN index, s3ld_f40 d aN index: d = aN [ index ].
char* genLoad_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  if (isArraySlot(tokens[2])) return loadThroughSlot_ph2(tokens, out, st);
  const ArrayInfo* a = lineArray_ph2(tokens, tokens[2], st);
  if (!a) return out;
  char element[32];
  out = checkedIndex_ph2(tokens[3], a->count, out, st);
  if (a->isDouble) {
    clearFp0_ph2(st);
    out = formatLine(out, "FLD %s\n", elementText(a, element));
    return storeFp0_ph2(tokens[1], out, st);
  }
  out = formatLine(out, "MOV $EAX %s\n", elementText(a, element));
  clearEax_ph2(st);
  return storeEax_ph2(tokens[1], out, st);
}

// s3st_s20 aN index a, s3st_f40 aN index a: aN [ index ] = a. Every register but EAX may hold
// a register variable, so an int value that is in none is moved through EDX, saved around it.
char* genStore_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  if (isArraySlot(tokens[1])) return storeThroughSlot_ph2(tokens, out, st);
  const ArrayInfo* a = lineArray_ph2(tokens, tokens[1], st);
  if (!a) return out;
  const char* src = tokens[3];
  char element[32];
  out = checkedIndex_ph2(tokens[2], a->count, out, st);
  elementText(a, element);
  if (a->isDouble) {
    out = loadFp0_ph2(src, out, st);
    clearFp0_ph2(st);
    return formatLine(out, "FSTP %s\n", element);
  }
  markRead_ph2(intRegName(src), st);
  if (isIntRegVar(src)) return formatLine(out, "MOV %s %s\n", element, intRegName(src));
  return formatLine(out, "PUSH $EDX\nMOV $EDX %s\nMOV %s $EDX\nPOP $EDX\n", src, element);
}
