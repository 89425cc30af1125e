// The declaration lines of arrays and the lookup of array operands (text/arrays.h).
#include "text/arrays.h"

#include <cstring>

#include "text/operand.h"
#include "text/text.h"

void clearArrays(ArrayTable* t) {
  // Only a program that declared arrays pays for clearing the table.
  if (!t || t->used == 0) return;
  memset(t->arrays, 0, sizeof t->arrays);
  t->used = 0;
}

// A dimension's length: a positive int, plain or as an int constant.
static bool readLength(const char* tok, int32_t* n) {
  const char* p = tok[0] == 'c' ? tok + 1 : tok;
  return parseNumber(p, n) && *n > 0;
}

int declareArray(const char* const* tok, int count, ArrayTable* t, Reason* why) {
  *why = Reason::kOperandsMalformed;
  int dims = count - 3;
  uint32_t n;
  if (dims < 1 || dims > kMaxArrayDims || !readArray(tok[1], &n)) return kErrOperand;
  bool isDouble = tokenEquals(tok[2], "f40");
  if (!isDouble && !tokenEquals(tok[2], "s20")) return kErrOperand;
  int32_t length[kMaxArrayDims] = {};
  int64_t elements = 1;
  for (int k = 0; k < dims; k++) {
    if (!readLength(tok[3 + k], &length[k])) return kErrOperand;
    elements *= length[k];
  }
  if (elements > kArrayAreaSize) elements = kArrayAreaSize + 1;  // past the room, and no overflow
  if (n >= static_cast<uint32_t>(kMaxArrays)) {
    *why = Reason::kArrayRoom;
    return kErrRange;
  }
  ArrayInfo* a = &t->arrays[n];
  if (a->declared) {
    *why = Reason::kArrayTwice;
    return kErrOperand;
  }
  int64_t bytes = (elements * (isDouble ? 8 : 4) + 7) / 8 * 8;
  if (bytes > kArrayAreaSize - t->used) {
    *why = Reason::kArrayRoom;
    return kErrRange;
  }
  a->declared = 1;
  a->isDouble = isDouble;
  a->dims = static_cast<uint8_t>(dims);
  for (int k = 0; k < dims; k++) a->length[k] = length[k];
  a->count = static_cast<int32_t>(elements);
  a->offset = t->used;
  // An empty table is one with nothing used: a declaration always takes at least 8 bytes.
  t->used += static_cast<int32_t>(bytes);
  *why = Reason::kNone;
  return 0;
}

const ArrayInfo* findArray(const char* tok, const ArrayTable* t) {
  uint32_t n;
  if (!readArray(tok, &n) || n >= static_cast<uint32_t>(kMaxArrays)) return nullptr;
  const ArrayInfo* a = &t->arrays[n];
  return a->declared ? a : nullptr;
}

char* writeArrayDescriptor(char* out, const ArrayInfo* a) {
  int32_t words[kArrayDescriptorSize / 4] = {0, a->count - 1, 0, a->length[0] - 1, 0, a->dims > 1 ? a->length[1] - 1 : 0, a->offset, 0};
  memcpy(out, "c##str#", 7);
  out += 7;
  for (int32_t w : words)
    for (int b = 0; b < 4; b++) out = writeHex(out, static_cast<uint32_t>(w) >> (8 * b) & 0xFF, 2, kUpperHexDigits);
  *out++ = '$';
  *out = 0;
  return out;
}
