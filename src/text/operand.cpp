// parseNumber: the integer reader of the back end. The code generator reads constants and
// condition codes with it, the assembler slot numbers and constants, the optimizing tier both.
#include "text/operand.h"

// An optional '-' and a number with an optional base prefix and '_' separators, ending at a
// blank or ':'; false when a digit is bad or the magnitude leaves 32 bits.
static bool readSignedNumber(const char* p, uint32_t* value) {
  bool negative = *p == '-';
  if (negative) p++;
  if (*p < '0' || *p > '9') return false;
  int base = numberBase(p);
  if (base != 10) p += 2;
  DigitRun run = readDigits(p, {base, true, true, kNoDigitLimit});
  if (run.value > UINT32_MAX || !(isTokenEnd(*run.end) || *run.end == ':')) return false;
  uint32_t v = static_cast<uint32_t>(run.value);
  *value = negative ? 0u - v : v;
  return true;
}

bool parseNumber(const char* text, int32_t* value) {
  uint32_t v = 0;
  bool read;
  if (hasPrefix(text, kIntConstPrefix)) {
    // The op text's own form, which asm lines spell by hand: a stray letter, a ninth digit or
    // anything behind the '$' would otherwise become a value nobody wrote.
    read = readIntConstantDigits(text + kConstPrefixLength, &v);
  } else {
    // Most numbers here are plain decimal digits (slots, labels, condition codes): nine digits
    // always fit; longer ones and other forms take the general reader, which gives the same
    // value for them.
    DigitRun run = readDigits(text, {10, false, true, 9});
    read = run.digits > 0 && (isTokenEnd(*run.end) || *run.end == ':');
    if (read)
      v = static_cast<uint32_t>(run.value);
    else
      read = readSignedNumber(text, &v);
  }
  if (read && value) *value = static_cast<int32_t>(v);
  return read;
}
