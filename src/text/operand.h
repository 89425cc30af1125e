// The operand forms that cross the pass boundaries: each is read and written here, once.
//
//   ##s20#0000002A$     int constant: "##s20#", the 32-bit value in 8 upper-case hex digits, "$"
//   ##f40#3FF00000...$  double constant: "##f40#", the IEEE bits in 16 hex digits, high first, "$"
//   ##str#48690A$       text constant: "##str#", two hex digits a byte, "$" (no NUL written)
//   $0000100a           temporary: "$" and 8 lower-case hex digits (running number, slot)
//   g032  g001:000007   cell: at least 3 decimal digits, a temporary's ":" and 6-digit number
//   i240  f252          argument slot: the class letter and at least 3 decimal digits
//   L000000007          label: "L" and 9 decimal digits
//   $L0000000a          source label, as the structural passes write it: "$L", 8 lower-case hex digits
//   c0x0804A000         address constant: "c0x" and 8 upper-case hex digits
//   F0001               function: "F" and at least 4 decimal digits, numbered from 1
//   l0003               frame slot of the running function: "l" and at least 4 decimal digits
//
// The readers take the digits and report what they saw (how many, where they stopped, what
// value); each pass keeps its own acceptance rule as a named wrapper beside the pass, so that
// what one pass accepts never follows from another pass's rule. The writers spell each form the
// one way the table above gives it, letter case included.
//
// Layering: text/ is the bottom layer and includes nothing of the project outside it; front/,
// typing/, codegen/, asm/, opt/ and runtime/ include text/ and their own folder only, but for
// one header that is genuinely theirs: front/ includes runtime/runtime.h for the built-in
// table its calls are lowered by. What both code generators share is in text/x86.h and
// text/linehooks.h.
// diag/ and driver/ sit above them all.
#pragma once

#include <cstdint>
#include <cstring>

// Value of every byte as a digit of bases up to maxBase: '0'..'9' 0..9, letters from 10 in
// either case, anything else -1. Tables, since every constant and slot passes through digit by
// digit, and the assembler reads each line's encoding string as hexadecimal digits.
struct DigitTable {
  signed char of[256];
};

constexpr DigitTable makeDigitTable(int maxBase) {
  DigitTable t{};
  for (int c = 0; c < 256; c++) t.of[c] = -1;
  for (int c = '0'; c <= '9'; c++) t.of[c] = static_cast<signed char>(c - '0');
  for (int c = 'A'; c < 'A' + maxBase - 10; c++) t.of[c] = static_cast<signed char>(c - 'A' + 10);
  for (int c = 'a'; c < 'a' + maxBase - 10; c++) t.of[c] = static_cast<signed char>(c - 'a' + 10);
  return t;
}

inline constexpr DigitTable kDigitValues = makeDigitTable(36);
inline constexpr DigitTable kHexDigitValues = makeDigitTable(16);

// The digit value of c in bases up to 36, or -1.
inline int digitValue(char c) { return kDigitValues.of[static_cast<unsigned char>(c)]; }
// The value of c as a hexadecimal digit (either case), or -1.
inline int hexDigitValue(char c) { return kHexDigitValues.of[static_cast<unsigned char>(c)]; }

// True when text begins with the bytes of prefix.
inline bool hasPrefix(const char* text, const char* prefix) {
  while (*prefix != 0 && *text == *prefix) text++, prefix++;
  return *prefix == 0;
}

constexpr const char* kIntConstPrefix = "##s20#";
constexpr const char* kDoubleConstPrefix = "##f40#";
constexpr const char* kStringConstPrefix = "##str#";
constexpr int kConstPrefixLength = 6;       // each of the three prefixes above
constexpr int kIntConstDigits = 8;
constexpr int kDoubleConstDigits = 16;

// How readDigits reads: the base, whether '_' may stand anywhere among the digits, how many
// digits at most, and what the value does past 40 bits.
struct DigitRules {
  int base;           // 2 .. 16
  bool separators;    // '_' is skipped (not counted as a digit)
  bool saturate;      // the value stops growing at 2^40 or above, so no long number wraps into
                      // range; otherwise it wraps, its low 32 bits exact
  int maxDigits;      // reading stops after this many digits
};


// What readDigits saw.
struct DigitRun {
  uint64_t value;     // see DigitRules::saturate
  const char* end;    // the first byte not read: no digit of the base, or the digit over maxDigits
  int digits;         // digits read, separators not counted
};

constexpr uint64_t kDigitSaturate = uint64_t{1} << 40;
constexpr int kNoDigitLimit = 1 << 30;

// The digit at p by rules, p moved past any separators before it; -1 when there is none.
inline int digitAt(const char*& p, const DigitRules& rules) {
  if (rules.separators)
    while (*p == '_') p++;
  int d = digitValue(*p);
  return d < rules.base ? d : -1;
}

// Reads the digits at text by rules. The first digits go in 32-bit arithmetic, which is all
// most operands need: 64-bit arithmetic is slow on this target.
inline DigitRun readDigits(const char* text, DigitRules rules) {
  const int safe = rules.base <= 10 ? 9 : 8;   // digits whose value always fits 32 bits
  const uint32_t base = static_cast<uint32_t>(rules.base);
  const char* p = text;
  uint32_t low = 0;
  int n = 0;
  for (; n < safe && n < rules.maxDigits; n++, p++) {
    int d = digitAt(p, rules);
    if (d < 0) return {low, p, n};
    low = low * base + static_cast<uint32_t>(d);
  }
  uint64_t v = low;
  for (; n < rules.maxDigits; n++, p++) {
    int d = digitAt(p, rules);
    if (d < 0) break;
    if (!rules.saturate || v < kDigitSaturate) v = v * base + static_cast<uint32_t>(d);
  }
  return {v, p, n};
}

// The base a number's "0x", "0o" or "0b" prefix (either case) names, or 10 without one.
inline int numberBase(const char* p) {
  if (p[0] != '0') return 10;
  char prefix = static_cast<char>(p[1] | 0x20);  // folds upper-case letters only
  if (prefix == 'x') return 16;
  if (prefix == 'o') return 8;
  if (prefix == 'b') return 2;
  return 10;
}

inline bool isTokenEnd(char c) { return static_cast<unsigned char>(c) <= 0x20; }

constexpr DigitRules kDecimalRules = {10, false, true, kNoDigitLimit};
constexpr DigitRules kHexRules = {16, false, false, kNoDigitLimit};

// ---- writers ----

constexpr const char* kUpperHexDigits = "0123456789ABCDEF";
constexpr const char* kLowerHexDigits = "0123456789abcdef";

// Writes the low `digits` hexadecimal digits of v at out, letters from alphabet; returns the end.
inline char* writeHex(char* out, uint64_t v, int digits, const char* alphabet) {
  for (int i = digits - 1; i >= 0; i--, v >>= 4) out[i] = alphabet[v & 15];
  return out + digits;
}

// Writes v in decimal, zero-padded to at least width digits ("%0*u"); returns the end.
inline char* writeDecimal(char* out, uint32_t v, int width) {
  char digits[10];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + v % 10), v /= 10; while (v);
  for (int pad = width - n; pad > 0; pad--) *out++ = '0';
  while (n) *out++ = digits[--n];
  return out;
}

// Writes v in decimal with its sign ("%d"); returns the end.
inline char* writeSignedDecimal(char* out, int32_t v) {
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (v < 0) *out++ = '-';
  return writeDecimal(out, u, 1);
}

// "##s20#" and the value in 8 upper-case digits and "$"; returns the end.
inline char* writeIntConstant(char* out, int32_t v) {
  memcpy(out, kIntConstPrefix, kConstPrefixLength);
  out = writeHex(out + kConstPrefixLength, static_cast<uint32_t>(v), kIntConstDigits, kUpperHexDigits);
  *out = '$';
  return out + 1;
}

// "##f40#" and the IEEE bits in 16 upper-case digits and "$"; returns the end.
inline char* writeDoubleConstant(char* out, uint64_t bits) {
  memcpy(out, kDoubleConstPrefix, kConstPrefixLength);
  out = writeHex(out + kConstPrefixLength, bits, kDoubleConstDigits, kUpperHexDigits);
  *out = '$';
  return out + 1;
}

// The temporary name "$" and counter in 8 lower-case digits; returns the end.
inline char* writeTemporary(char* out, uint32_t counter) {
  *out = '$';
  return writeHex(out + 1, counter, 8, kLowerHexDigits);
}

constexpr int kCellDigits = 3;          // "g032", "i240": at least three digits
constexpr int kRunningDigits = 6;       // the ":000007" of a temporary's cell
constexpr int kLabelDigits = 9;         // "L000000007"

// A slot operand: the class letter ('g', 'i' or 'f') and n in at least 3 digits; returns the end.
inline char* writeSlot(char* out, char letter, uint32_t n) {
  *out = letter;
  return writeDecimal(out + 1, n, kCellDigits);
}

// True for a register-variable form past the six the back end has: "i006".."i009" and
// "f006".."f009" (and whatever follows them in the token), which no stage can compile.
inline bool isPastRegisterVariables(const char* tok) {
  return (tok[0] == 'i' || tok[0] == 'f') && tok[1] == '0' && tok[2] == '0' && tok[3] >= '6' && tok[3] <= '9';
}

// A temporary's cell "g032:000007": the cell and the temporary's running number; returns the end.
inline char* writeTemporaryCell(char* out, uint32_t cell, uint32_t running) {
  out = writeSlot(out, 'g', cell);
  *out = ':';
  return writeDecimal(out + 1, running, kRunningDigits);
}

// "L" and the label number in 9 digits; returns the end.
inline char* writeLabel(char* out, uint32_t n) {
  *out = 'L';
  return writeDecimal(out + 1, n, kLabelDigits);
}

// A source label "$L" and its number in 8 lower-case digits, as the structural passes write
// them; returns the end.
inline char* writeSourceLabel(char* out, uint32_t n) {
  out[0] = '$';
  out[1] = 'L';
  return writeHex(out + 2, n, 8, kLowerHexDigits);
}

// "c0x" and an address in 8 upper-case digits; returns the end.
inline char* writeAddressConstant(char* out, uint32_t address) {
  memcpy(out, "c0x", 3);
  return writeHex(out + 3, address, 8, kUpperHexDigits);
}

constexpr int kArrayDigits = 4;         // "a0003": at least four digits

// "a" and the array number in at least 4 digits; returns the end.
inline char* writeArray(char* out, uint32_t n) {
  *out = 'a';
  return writeDecimal(out + 1, n, kArrayDigits);
}

// "A" and an offset in the array area, in decimal; returns the end.
inline char* writeArrayOffset(char* out, uint32_t offset) {
  *out = 'A';
  return writeDecimal(out + 1, offset, 1);
}

// The element operand of an array at offset, indexed by EAX: "M[$EAX*4+A<offset>]" for an int
// array, "Q[$EAX*8+A<offset>]" for a double one, and a NUL; returns the end (before the NUL).
inline char* writeElement(char* out, bool isDouble, uint32_t offset) {
  memcpy(out, isDouble ? "Q[$EAX*8+" : "M[$EAX*4+", 9);
  out = writeArrayOffset(out + 9, offset);
  *out++ = ']';
  *out = 0;
  return out;
}

constexpr int kFunctionDigits = 4;      // "F0001": at least four digits
constexpr int kFrameSlotDigits = 4;     // "l0003": at least four digits

// "F" and the function number in at least 4 digits; returns the end.
inline char* writeFunction(char* out, uint32_t n) {
  *out = 'F';
  return writeDecimal(out + 1, n, kFunctionDigits);
}

// "l" and the frame slot number in at least 4 digits; returns the end.
inline char* writeFrameSlot(char* out, uint32_t n) {
  *out = 'l';
  return writeDecimal(out + 1, n, kFrameSlotDigits);
}

// ---- readers of whole forms ----

// The 1 to 8 hexadecimal digits of an int constant after its prefix, an optional "$" after
// them, and the token's end; false otherwise.
inline bool readIntConstantDigits(const char* digits, uint32_t* value) {
  DigitRun run = readDigits(digits, {16, false, false, kIntConstDigits + 1});
  const char* p = run.end;
  if (*p == '$') p++;
  if (run.digits == 0 || run.digits > kIntConstDigits || !isTokenEnd(*p)) return false;
  *value = static_cast<uint32_t>(run.value);
  return true;
}

// An int constant as the front end folds it: "##s20#" and hexadecimal digits up to a "$" or
// the token's end, any number of them (the value wraps to 32 bits); false otherwise.
inline bool readFoldedIntConstant(const char* text, int32_t* value) {
  if (!hasPrefix(text, kIntConstPrefix)) return false;
  DigitRun run = readDigits(text + kConstPrefixLength, kHexRules);
  if (!isTokenEnd(*run.end) && *run.end != '$') return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(run.value));
  return true;
}

// The 16 hexadecimal digits of a double constant after its prefix, an optional "$" after
// them, and the token's end; false otherwise.
inline bool readDoubleConstantDigits(const char* digits, uint64_t* bits) {
  DigitRun run = readDigits(digits, {16, false, false, kDoubleConstDigits});
  const char* p = run.end;
  if (*p == '$') p++;
  if (run.digits != kDoubleConstDigits || !isTokenEnd(*p)) return false;
  *bits = run.value;
  return true;
}

// The byte count of a text constant's digits after its prefix: pairs of hexadecimal digits
// closed by "$" and the token's end; -1 when the text is malformed.
inline int stringConstantLength(const char* hex) {
  int n = 0;
  while (hexDigitValue(hex[2 * n]) >= 0 && hexDigitValue(hex[2 * n + 1]) >= 0) n++;
  if (hex[2 * n] != '$' || !isTokenEnd(hex[2 * n + 1])) return -1;
  return n;
}

// Byte i of a text constant's digits (stringConstantLength accepted them).
inline int stringConstantByte(const char* hex, int i) {
  return hexDigitValue(hex[2 * i]) * 16 + hexDigitValue(hex[2 * i + 1]);
}

// An array area offset at p: "A" and decimal digits, the value (saturating) in *offset and the
// first byte after the digits in *end; false without the letter or a digit.
inline bool readArrayOffset(const char* p, uint64_t* offset, const char** end) {
  if (*p != 'A') return false;
  DigitRun run = readDigits(p + 1, kDecimalRules);
  if (run.digits == 0) return false;
  *offset = run.value;
  *end = run.end;
  return true;
}

// An array operand: "a" and at least 4 decimal digits up to the token's end, its number in
// *n (saturating far past any table); false for any other token.
inline bool readArray(const char* tok, uint32_t* n) {
  if (tok[0] != 'a') return false;
  DigitRun run = readDigits(tok + 1, kDecimalRules);
  if (run.digits < kArrayDigits || !isTokenEnd(*run.end)) return false;
  *n = run.value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(run.value);
  return true;
}

// The letter and at least minDigits decimal digits up to the token's end, the number in *n
// (saturating far past any table); false for any other token.
inline bool readNumbered(const char* tok, char letter, int minDigits, uint32_t* n) {
  if (tok[0] != letter) return false;
  DigitRun run = readDigits(tok + 1, kDecimalRules);
  if (run.digits < minDigits || !isTokenEnd(*run.end)) return false;
  *n = run.value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(run.value);
  return true;
}

// A function operand "F0001"; a frame slot operand "l0003".
inline bool readFunction(const char* tok, uint32_t* n) { return readNumbered(tok, 'F', kFunctionDigits, n); }
inline bool readFrameSlot(const char* tok, uint32_t* n) { return readNumbered(tok, 'l', kFrameSlotDigits, n); }

// The back end's number: an int constant's digits behind "##s20#" (see readIntConstantDigits),
// or an optional '-' and a number with an optional base prefix and '_' separators, ending at a
// blank or ':'. A magnitude beyond 32 bits is no number; within them the value wraps
// ("4294967295" is -1). Stores the value into *value when value is not null.
bool parseNumber(const char* text, int32_t* value);
