// The IL writer: appendIL and its formatter, the names of temporaries, and the lines of the
// pending postfix updates (grammar in front/il.h).
#include <cstdarg>
#include <cstdio>

#include "front/il.h"
#include "text/operand.h"

namespace {

constexpr const char* kLowerHex = "0123456789abcdef";

}  // namespace

// Contract in front/il.h.
int formatIL(char* out, int room, const char* format, va_list args) {
  int n = 0;
  auto put = [&](char c) {
    if (n < room - 1) out[n] = c;
    n++;
  };
  for (const char* f = format; *f; f++) {
    if (*f != '%') {
      put(*f);
      continue;
    }
    f++;
    if (f[0] == 's') {
      for (const char* t = va_arg(args, const char*); *t; t++) put(*t);
    } else if (f[0] == '.' && f[1] == '*' && f[2] == 's') {
      int len = va_arg(args, int);
      const char* t = va_arg(args, const char*);
      for (int i = 0; (len < 0 || i < len) && t[i]; i++) put(t[i]);
      f += 2;
    } else if (f[0] == 'c') {
      put(static_cast<char>(va_arg(args, int)));
    } else if (f[0] == 'd') {
      char digits[12];
      int v = va_arg(args, int);
      uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
      int k = 0;
      do digits[k++] = static_cast<char>('0' + u % 10), u /= 10; while (u);
      if (v < 0) put('-');
      while (k) put(digits[--k]);
    } else if (f[0] == '0' && (f[1] == '2' || f[1] == '8') && f[2] == 'x') {
      char digits[8];
      uint32_t v = va_arg(args, unsigned);
      int k = 0;
      do digits[k++] = kLowerHex[v & 15], v >>= 4; while (v);
      for (int pad = f[1] - '0' - k; pad > 0; pad--) put('0');
      while (k) put(digits[--k]);
      f += 2;
    } else {
      return -1;
    }
  }
  if (room > 0) out[n < room - 1 ? n : room - 1] = 0;
  return n;
}

void appendIL(FrontEndState* st, const char* format, ...) {
  if (outputFull(st)) return;
  va_list args;
  va_start(args, format);
  int room = static_cast<int>(st->outEnd - st->out);
  va_list again;
  va_copy(again, args);
  int n = formatIL(st->out, room, format, args);
  if (n < 0) n = vsnprintf(st->out, room, format, again);
  va_end(again);
  va_end(args);
  if (n < 0 || n >= room) {
    // Keep the text terminated where it was before this line.
    *st->out = 0;
    st->out = st->outEnd;
    return;
  }
  st->out += n;
}

const char* newTemporary(FrontEndState* st) {
  // Slot 0xFFF is never given out: the step after it would carry into the running number.
  uint32_t slot = st->tempCounter & kTempSlotMask;
  if (slot >= static_cast<uint32_t>(kTempSlots) - 1) syntaxError(st);
  char* name = st->tempNames + slot * kTempNameSize;
  *writeTemporary(name, st->tempCounter) = 0;
  st->tempCounter += kTempStep;
  return name;
}

void writePending(FrontEndState* st) {
  for (int i = 0; i < st->pendingCount; i++) {
    const char* x = st->pending[i].operand;
    appendIL(st, "=1 %s %.*s\n", st->pending[i].op, operandLength(x), x);
  }
  st->pendingCount = 0;
}
