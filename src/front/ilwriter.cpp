// The IL writer: appendIL and its formatter, the names of temporaries, and the lines of the
// pending postfix updates (grammar in front/il.h).
#include <cstdarg>
#include <cstdio>

#include "front/il.h"
#include "text/operand.h"

namespace {

// What formatIL writes into: out has room bytes; n counts the whole text, the part past the
// room too.
struct FormattedText {
  char* out;
  int room;
  int n;
};

// One byte of the text: written while it fits before the room's last byte, counted always.
void put(FormattedText* o, char c) {
  if (o->n < o->room - 1) o->out[o->n] = c;
  o->n++;
}

// The bytes of t up to its NUL, or at most len of them when len is not negative.
void putText(FormattedText* o, const char* t, int len) {
  for (int i = 0; (len < 0 || i < len) && t[i]; i++) put(o, t[i]);
}

// v in decimal, with a "-" when negative (INT32_MIN too). Digit by digit into the text, not
// through the operand module's writer and a copy: every IL line has numbers, and the copy
// costs about 1% of the compile.
void putDecimal(FormattedText* o, int v) {
  char digits[12];
  uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  int k = 0;
  do digits[k++] = static_cast<char>('0' + u % 10), u /= 10; while (u);
  if (v < 0) put(o, '-');
  while (k) put(o, digits[--k]);
}

// v in lower-case hexadecimal, padded with zeros to width digits.
void putHex(FormattedText* o, uint32_t v, int width) {
  char digits[8];
  int k = 0;
  do digits[k++] = kLowerHexDigits[v & 15], v >>= 4; while (v);
  for (int pad = width - k; pad > 0; pad--) put(o, '0');
  while (k) put(o, digits[--k]);
}

// Writes the conversion whose letters start at f (after its "%") with its arguments from args;
// returns how many format bytes it took, or 0 for a conversion formatIL does not take.
int putConversion(FormattedText* o, const char* f, va_list* args) {
  switch (f[0]) {
    case 's':
      putText(o, va_arg(*args, const char*), -1);
      return 1;
    case 'c':
      put(o, static_cast<char>(va_arg(*args, int)));
      return 1;
    case 'd':
      putDecimal(o, va_arg(*args, int));
      return 1;
    case '.': {
      if (f[1] != '*' || f[2] != 's') return 0;
      int len = va_arg(*args, int);
      putText(o, va_arg(*args, const char*), len);
      return 3;
    }
    case '0':
      if ((f[1] != '2' && f[1] != '8') || f[2] != 'x') return 0;
      putHex(o, va_arg(*args, unsigned), f[1] - '0');
      return 3;
    default:
      return 0;
  }
}

}  // namespace

// Contract in front/il.h.
int formatIL(char* out, int room, const char* format, va_list args) {
  FormattedText o = {out, room, 0};
  // The conversions read the arguments through a copy, which a pointer reaches on every ABI.
  va_list rest;
  va_copy(rest, args);
  const char* f = format;
  for (; *f; f++) {
    if (*f != '%') {
      put(&o, *f);
      continue;
    }
    int taken = putConversion(&o, f + 1, &rest);
    if (taken == 0) break;
    f += taken;
  }
  va_end(rest);
  if (*f) return -1;
  if (room > 0) out[o.n < room - 1 ? o.n : room - 1] = 0;
  return o.n;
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

// An update of an element's temporary is stored back into the element.
static void storeUpdated(FrontEndState* st, const char* x) {
  const char* array = nullptr;
  int arrayLen = 0;
  if (elementOf(x, &array, &arrayLen)) storeElement(st, x, x);
}

void writePendingFrom(FrontEndState* st, int from) {
  for (int i = from; i < st->pendingCount; i++) {
    const char* x = st->pending[i].operand;
    appendIL(st, "=1 %s %.*s\n", st->pending[i].op, operandLength(x), x);
    storeUpdated(st, x);
  }
  if (from < st->pendingCount) st->pendingCount = from;
}

void writePending(FrontEndState* st) {
  for (int i = 0; i < st->pendingCount; i++) {
    const char* x = st->pending[i].operand;
    appendIL(st, "=1 %s %.*s\n", st->pending[i].op, operandLength(x), x);
    storeUpdated(st, x);
  }
  st->pendingCount = 0;
}
