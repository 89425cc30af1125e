// The IL writer's formatter: each row's text and length as vsnprintf gives them, the
// truncation to the room, and the conversions it leaves to vsnprintf.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "front/il.h"

namespace {

constexpr int kRoom = 64;
constexpr char kUntouched = '#';

struct Formatted {
  std::string text;  // what out holds up to its NUL, or "<unterminated>"
  int length;        // the return value
  bool pastNul;      // a byte after the NUL (within the room) or past the room was written
};

Formatted formatWithRoom(int room, const char* format, va_list args) {
  char out[kRoom + 8];
  memset(out, kUntouched, sizeof out);
  int n = formatIL(out, room, format, args);
  const void* nul = room > 0 ? memchr(out, 0, room) : nullptr;
  Formatted f{nul ? std::string(out) : "<unterminated>", n, false};
  for (size_t i = nul ? static_cast<const char*>(nul) - out + 1 : 0; i < sizeof out; i++)
    if (out[i] != kUntouched) f.pastNul = true;
  return f;
}

// formatIL with room bytes, beside what vsnprintf writes for the same arguments.
struct Row {
  Formatted il, reference;
};

Row row(int room, const char* format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  Row r{formatWithRoom(room, format, args), {}};
  char ref[kRoom + 8];
  r.reference.length = vsnprintf(ref, room, format, again);
  r.reference.text = room > 0 ? std::string(ref) : "<unterminated>";
  va_end(again);
  va_end(args);
  return r;
}

// formatIL alone, for formats vsnprintf must not be given the arguments of.
Formatted formatOnly(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Formatted f = formatWithRoom(kRoom, format, args);
  va_end(args);
  return f;
}

TEST(IlWriter, ConversionsAsVsnprintf) {
  const Row rows[] = {
      row(kRoom, "=3 %s %s %.*s %.*s\n", "+", "$00000000", 1, "ab", 2, "cd"),
      row(kRoom, "plain text, no conversion"),
      row(kRoom, ""),
      row(kRoom, "%s|%s", "", "x"),
      // %.*s stops at the text's NUL, and a negative length means the whole text
      row(kRoom, "[%.*s]", 9, "abc"),
      row(kRoom, "[%.*s]", 0, "abc"),
      row(kRoom, "[%.*s]", -1, "abc"),
      row(kRoom, "%c%c%c", 'a', ' ', '\n'),
      row(kRoom, "%d %d %d %d %d", 0, 7, -1, INT32_MAX, INT32_MIN),
      row(kRoom, "%02x %02x %02x %02x", 0u, 5u, 0xABu, 0x1FFu),
      row(kRoom, "%08x %08x %08x", 0u, 0x804A1B0u, 0xFFFFFFFFu),
      row(kRoom, "asm \"n1call_ext c0x%08x\"", 0x0804A1B0u),
      // a text longer than the room: cut to room - 1 bytes and terminated, full length returned
      row(8, "=3 %s %s", "atan2", "$00001001"),
      row(1, "%d", 12345),
      row(4, "%08x", 0x1234u),
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.il.text, r.reference.text);
    EXPECT_EQ(r.il.length, r.reference.length) << r.reference.text;
    EXPECT_FALSE(r.il.pastNul) << r.reference.text;
  }
}

TEST(IlWriter, NoRoomWritesNothing) {
  Row r = row(0, "%s %d", "abc", 42);
  EXPECT_EQ(r.il.length, 6);
  EXPECT_FALSE(r.il.pastNul);
}

// Conversions the passes do not use are left to vsnprintf: -1, whatever was written so far.
TEST(IlWriter, OtherConversionsRefused) {
  for (const char* format : {"%x", "%5d", "%u", "%%", "%08d", "%.3s", "ab%"}) {
    EXPECT_EQ(formatOnly(format, 1u).length, -1) << format;
  }
}

}  // namespace
