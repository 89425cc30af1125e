// Helpers that the unit tests of every folder share.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

// The text with each blank shown as "·" and each line end as "\n" before the line break, so
// that a mismatch in blanks or line ends shows in a failure report. Compared on both sides, it
// tells a blank from every other byte.
inline std::string visible(const std::string& s) {
  std::string v;
  for (char c : s) {
    if (c == ' ') v += "\xc2\xb7";
    else if (c == '\n') v += "\\n\n";
    else v += c;
  }
  return v;
}

// A heap buffer of exactly `size` bytes followed by a guard that must stay untouched, so
// that a write past the end shows in the plain build as well as under the sanitizer.
struct GuardedBuffer {
  static constexpr int kGuard = 64;
  static constexpr char kGuardByte = 0x5A;
  explicit GuardedBuffer(long size) : size(size), bytes(static_cast<char*>(malloc(size + kGuard))) {
    memset(bytes, 0, size);
    memset(bytes + size, kGuardByte, kGuard);
  }
  ~GuardedBuffer() { free(bytes); }
  bool guardIntact() const {
    for (int i = 0; i < kGuard; i++)
      if (bytes[size + i] != kGuardByte) return false;
    return true;
  }
  char* end() const { return bytes + size; }
  long size;
  char* bytes;
};
