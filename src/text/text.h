// Token text helpers shared by every pass after the source tokenizer.
//
// A text is a NUL-terminated byte string of lines ended by "\n" (the last line may end with
// the NUL). A blank is a byte 0x01..0x20 other than "\n"; a token is a maximal run of bytes
// above 0x20, compared unsigned, referred to by a pointer to its first byte and never copied
// or terminated. A line holds at most 16 tokens. A line whose first token begins with "/" is
// dead: the code generator, the peephole pass and the assembler skip it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "text/layout.h"

// Return codes of every pass: non-negative results are byte counts.
// keep in step with the failure table in docs/language.md
constexpr int kErrMargin = -1;      // output buffer margin exhausted
constexpr int kErrTokens = -2;      // more than 16 tokens on a line
constexpr int kErrUnknown = -3;     // unknown op or mnemonic
constexpr int kErrOperand = -4;     // malformed operand or asm statement
constexpr int kErrRange = -5;       // slot or label out of range
constexpr int kErrTwice = -6;       // label defined twice
constexpr int kErrUndefined = -7;   // undefined label
constexpr int kErrQ = -888;         // malformed "Q[" operand
constexpr int kErrForm = -999;      // malformed structure or an operand form a handler rejects

inline bool isBlank(unsigned char c) { return c != 0 && c <= 0x20 && c != '\n'; }

// Number of bytes above 0x20 starting at p.
inline int tokenLength(const char* p) {
  int n = 0;
  while (static_cast<unsigned char>(p[n]) > 0x20) n++;
  return n;
}

// True when the tokens at a and b have the same length and bytes.
inline bool tokenEquals(const char* a, const char* b) {
  while (static_cast<unsigned char>(*a) > 0x20 && *a == *b) a++, b++;
  return static_cast<unsigned char>(*a) <= 0x20 && static_cast<unsigned char>(*b) <= 0x20;
}

// First position at or after p that holds NUL, "\n" or a byte above 0x20.
inline const char* skipBlanks(const char* p) {
  while (isBlank(static_cast<unsigned char>(*p))) p++;
  return p;
}

// Start of the next token on the line after the token at p, or the "\n"/NUL ending the line.
inline const char* skipToken(const char* p) { return skipBlanks(p + tokenLength(p)); }

// Copies at most size - 1 bytes of the token at src into dst and a NUL; returns bytes copied.
inline int copyToken(const char* src, char* dst, int size) {
  int n = 0;
  while (n < size - 1 && static_cast<unsigned char>(src[n]) > 0x20) dst[n] = src[n], n++;
  dst[n] = 0;
  return n;
}

// Splits the line at p into tokens; returns their number (or kErrTokens for a 17th) and stores
// in *end the "\n" or NUL that ends the line.
inline int splitLine(const char* p, const char* tokens[kMaxTokens], const char** end = nullptr) {
  int n = 0;
  for (;;) {
    p = skipBlanks(p);
    if (*p == 0 || *p == '\n') break;
    if (n == kMaxTokens) {
      if (end) *end = p;
      return kErrTokens;
    }
    tokens[n++] = p;
    p += tokenLength(p);
  }
  if (end) *end = p;
  return n;
}

// Where the IL line at p (its first byte) ends, as the typing pass reads the IL: an asm line
// ends after its closing quote, since the next IL line may follow on the same text line; any
// other at its "\n", or at the NUL.
inline const char* ilLineEnd(const char* p) {
  if (p[0] == 'a' && p[1] == 's' && p[2] == 'm' && static_cast<unsigned char>(p[3]) <= 0x20) {
    const char* q = strchr(p + 3, '"');
    if (q) q = strchr(q + 1, '"');
    return q ? q + 1 : p + strlen(p);
  }
  const char* e = strchr(p, '\n');
  return e ? e : p + strlen(p);
}

// Whether the IL line at p becomes op lines: a declaration's and a parameter's do not.
inline bool ilLineWritesOps(const char* p) { return strncmp(p, "decl ", 5) != 0 && strncmp(p, "param ", 6) != 0; }

// FNV-1a hash of the token at p (its bytes above 0x20): where the name indexes of the tables
// start their search.
constexpr uint32_t tokenHash(const char* p) {
  uint32_t h = 2166136261u;
  for (; static_cast<unsigned char>(*p) > 0x20; p++) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

// An index of a constant table's rows by name, for tables that every line looks up: open
// addressing over Size slots (a power of two above twice the rows), row number + 1 in each
// used slot, filled in table order so that of two equal names the first row's is met first.
template <int Size>
struct RowIndex {
  static_assert((Size & (Size - 1)) == 0, "a power of two");
  uint16_t rowPlusOne[Size];
};

template <int Size, typename Row>
constexpr RowIndex<Size> buildRowIndex(const Row* rows, int count) {
  RowIndex<Size> index = {};
  for (int row = 0; row < count; row++) {
    uint32_t slot = tokenHash(rows[row].name) & (Size - 1);
    while (index.rowPlusOne[slot] != 0) slot = (slot + 1) & (Size - 1);
    index.rowPlusOne[slot] = static_cast<uint16_t>(row + 1);
  }
  return index;
}

// The row whose name is exactly the token at tok, or null.
template <int Size, typename Row>
const Row* findRow(const RowIndex<Size>& index, const Row* rows, const char* tok) {
  for (uint32_t slot = tokenHash(tok) & (Size - 1); index.rowPlusOne[slot] != 0; slot = (slot + 1) & (Size - 1)) {
    const Row* row = &rows[index.rowPlusOne[slot] - 1];
    if (tokenEquals(row->name, tok)) return row;
  }
  return nullptr;
}

// Writes format into out, "%s" copying one token and "%c" one byte; "%" and any other byte
// writes that byte. Returns the position of the NUL written at the end, so calls chain.
char* formatLine(char* out, const char* format, ...);
char* formatLineV(char* out, const char* format, va_list args);

// Prints a fatal message to standard output and ends the process with status 1. Every fatal
// message of every pass goes through here, so a harness can take the ending over.
[[noreturn]] void fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A harness (the fuzz targets) may install a function that fatalf calls instead of exit(1);
// it must not return (for example it longjmps back into the harness).
using FatalHook = void (*)();
// Returns the hook it replaces.
FatalHook setFatalHook(FatalHook hook);
