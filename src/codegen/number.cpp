// parseNumber: the one integer literal parser of the back end. The code generator reads
// constants and condition codes with it, the assembler slot numbers and constants.
#include "codegen/codegen.h"

// Digit value of c: '0'..'9' 0..9, letters 10..35 in either case, anything else -1.
static int digitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// Reads the literal at the start of text: "##s20#" and hexadecimal digits up to '$' or a blank
// (never fails; earlier digits shift out), or an optional '-' and a decimal number with an
// optional "0x"/"0o"/"0b" base prefix and '_' separators, ending at a blank or ':'. All
// arithmetic wraps at 32 bits. Stores the value into *value when value is not null.
bool parseNumber(const char* text, int32_t* value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t v = 0;
  if (p[0] == '#' && p[1] == '#' && p[2] == 's' && p[3] == '2' && p[4] == '0' && p[5] == '#') {
    // The op text's own form: a character that is no digit counts as -1 rather than failing.
    for (p += 6; *p > 0x20 && *p != '$'; p++) v = v * 16 + static_cast<uint32_t>(digitValue(*p));
    if (value) *value = static_cast<int32_t>(v);
    return true;
  }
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
    v = v * base + static_cast<uint32_t>(d);
  }
  if (negative) v = 0u - v;
  if (value) *value = static_cast<int32_t>(v);
  return true;
}
