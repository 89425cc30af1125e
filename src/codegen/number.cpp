// parseNumber: the one integer literal parser of the back end. The code generator reads
// constants and condition codes with it, the assembler slot numbers and constants.
#include "codegen/codegen.h"

// Digit value of every byte: '0'..'9' 0..9, letters 10..35 in either case, anything else -1.
// A table, since every constant and slot of the back end passes through here digit by digit.
struct DigitTable {
  signed char of[256];
};

static constexpr DigitTable makeDigitTable() {
  DigitTable t{};
  for (int c = 0; c < 256; c++) t.of[c] = -1;
  for (int c = '0'; c <= '9'; c++) t.of[c] = static_cast<signed char>(c - '0');
  for (int c = 'A'; c <= 'Z'; c++) t.of[c] = static_cast<signed char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'z'; c++) t.of[c] = static_cast<signed char>(c - 'a' + 10);
  return t;
}

static constexpr DigitTable kDigits = makeDigitTable();

static int digitValue(unsigned char c) { return kDigits.of[c]; }

// Reads the literal at the start of text: "##s20#", one to eight hexadecimal digits and an
// optional '$', ending at a blank; or an optional '-' and a decimal number with an optional
// "0x"/"0o"/"0b" base prefix and '_' separators, ending at a blank or ':'. A magnitude beyond
// 32 bits is no number; within them the value wraps ("4294967295" is -1). Stores the value
// into *value when value is not null.
bool parseNumber(const char* text, int32_t* value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t v = 0;
  if (p[0] == '#' && p[1] == '#' && p[2] == 's' && p[3] == '2' && p[4] == '0' && p[5] == '#') {
    // The op text's own form, which asm lines spell by hand: a stray letter, a ninth digit or
    // anything behind the '$' would otherwise become a value nobody wrote.
    int digits = 0;
    for (p += 6; *p > 0x20 && *p != '$'; p++, digits++) {
      int d = digitValue(*p);
      if (d < 0 || d >= 16 || digits == 8) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    if (*p == '$') p++;
    if (digits == 0 || *p > 0x20) return false;
    if (value) *value = static_cast<int32_t>(v);
    return true;
  }
  // Most numbers here are plain decimal digits (slots, labels, condition codes): read them in
  // one tight loop. Nine digits always fit; longer ones take the general loop below, which
  // gives the same value for them.
  const unsigned char* q = p;
  while (*q >= '0' && *q <= '9') v = v * 10 + (*q++ - '0');
  if (q != p && q - p <= 9 && (*q <= 0x20 || *q == ':')) {
    if (value) *value = static_cast<int32_t>(v);
    return true;
  }
  uint64_t w = 0;
  bool negative = false;
  if (*p == '-') negative = true, p++;
  if (*p < '0' || *p > '9') return false;
  uint32_t base = 10;
  if (p[0] == '0') {
    unsigned char prefix = p[1] | 0x20;  // folds upper-case letters only; others stay unequal
    if (prefix == 'x') base = 16;
    if (prefix == 'o') base = 8;
    if (prefix == 'b') base = 2;
    if (base != 10) p += 2;
  }
  for (; *p > 0x20 && *p != ':'; p++) {
    if (*p == '_') continue;
    int d = digitValue(*p);
    if (d < 0 || static_cast<uint32_t>(d) >= base) return false;
    w = w * base + static_cast<uint32_t>(d);
    if (w > UINT32_MAX) return false;
  }
  v = static_cast<uint32_t>(w);
  if (negative) v = 0u - v;
  if (value) *value = static_cast<int32_t>(v);
  return true;
}
