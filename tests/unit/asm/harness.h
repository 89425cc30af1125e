// Shared fixture of the assembler tests: fixed code and data buffers, one call of assemble,
// byte patterns with symbolic addresses, and GNU objdump as the decoding oracle.
//
// Symbols: "G+n" is the data area's address plus n, "C+n" the code buffer's, "A+n" the array
// area's. In a hex pattern
// a symbol stands for its four little-endian bytes, in asm text for its decimal value, and in
// an expected disassembly for its "0x" hexadecimal value as objdump prints it.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asm/asm.h"
#include "asm/format.h"
#include "text/state.h"
#include "text/text.h"
#include "../driver/run_util.h"

namespace asmtest {

alignas(4096) inline char code[kCodeBlockSize];
alignas(16) inline char data[kDataAreaSize];
inline uint32_t labels[kLabelCount];
inline uint8_t useMarks[kUseMarkBytes];
alignas(16) inline char arrayArea[4096];   // the assembler only takes its address

inline uint32_t addressOf(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

inline BackEndState freshState() {
  BackEndState st{};
  st.dataArea = data;
  st.dataAreaSize = kDataAreaSize;
  st.labelCount = kLabelCount;
  st.labels = labels;
  st.useMarks = useMarks;
  st.arrayArea = arrayArea;
  return st;
}

struct Result {
  int size;               // what assemble returned
  std::string code;       // the code bytes (size >= 0)
  std::string pool;       // the bytes behind the code: padding and constants
  const char* errorPos;   // the line of a failure
  BackEndState st;
};

// Assembles text into a code buffer of room bytes, which is first filled with CC so that
// padding the assembler failed to write shows.
inline Result run(const std::string& text, int room = kCodeBlockSize) {
  memset(code, 0xCC, sizeof code);
  Result r{};
  r.st = freshState();
  r.size = assemble(text.c_str(), code, code + room, &r.st);
  r.errorPos = r.st.errorPos;
  if (r.size >= 0) {
    int codeLen = static_cast<int>(r.st.poolPtr - addressOf(code));
    r.code.assign(code, codeLen);
    r.pool.assign(code + codeLen, r.size - codeLen);
  }
  return r;
}

// The address a symbol letter names.
inline uint32_t symbolBase(char c) {
  return addressOf(c == 'G' ? static_cast<const void*>(data) : c == 'A' ? static_cast<const void*>(arrayArea) : code);
}

// Replaces every "G+n", "A+n" and "C+n" in s by the address, in decimal or as objdump's "0x" form.
inline std::string expand(const std::string& s, bool hex) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if ((s[i] == 'G' || s[i] == 'C' || s[i] == 'A') && i + 1 < s.size() && s[i + 1] == '+') {
      char* end;
      unsigned long n = strtoul(s.c_str() + i + 2, &end, 10);
      uint32_t a = symbolBase(s[i]) + static_cast<uint32_t>(n);
      char buf[16];
      snprintf(buf, sizeof buf, hex ? "0x%x" : "%u", a);
      out += buf;
      i = static_cast<size_t>(end - s.c_str()) - 1;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The bytes of a pattern such as "8B 1D G+24".
inline std::string bytesOf(const std::string& pattern) {
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == ' ') {
      i++;
      continue;
    }
    size_t j = pattern.find(' ', i);
    if (j == std::string::npos) j = pattern.size();
    std::string t = pattern.substr(i, j - i);
    if (t.size() > 2 && (t[0] == 'G' || t[0] == 'C' || t[0] == 'A') && t[1] == '+') {
      uint32_t a = static_cast<uint32_t>(strtoul(expand(t, false).c_str(), nullptr, 10));
      for (int k = 0; k < 4; k++) out += static_cast<char>(a >> (8 * k));
    } else {
      out += static_cast<char>(strtoul(t.c_str(), nullptr, 16));
    }
    i = j;
  }
  return out;
}

// "83 C3 01" for the bytes, so that a mismatch reads like the rows.
inline std::string hexOf(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
    out += buf;
  }
  return out;
}

// The instructions GNU objdump decodes from bytes placed at vma, joined by " ; ", each with
// its runs of blanks folded to one space.
inline std::string objdump(const std::string& bytes, uint32_t vma) {
  static int counter = 0;
  std::string path = writeTempFile("asm" + std::to_string(counter++) + ".bin", bytes);
  char cmd[256];
  snprintf(cmd, sizeof cmd, "objdump -D -b binary -m i386 -M intel --adjust-vma=0x%x %s", vma, path.c_str());
  RunResult run = runCommand(cmd);
  if (run.status != 0) return "objdump failed: " + run.err;
  std::string out;
  for (size_t start = 0; start < run.out.size();) {
    size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    std::string line = run.out.substr(start, end - start);
    start = end + 1;
    // "  addr:\tbytes\tinstruction": continuation lines of long byte runs have no third field.
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    std::string ins;
    for (size_t i = tab2 + 1; i < line.size(); i++) {
      char c = line[i];
      if (c == ' ' || c == '\t') {
        if (!ins.empty() && ins.back() != ' ') ins += ' ';
      } else {
        ins += c;
      }
    }
    while (!ins.empty() && ins.back() == ' ') ins.pop_back();
    if (!out.empty()) out += " ; ";
    out += ins;
  }
  return out;
}

// size bytes of fresh read-write memory, page-aligned, for code that a test runs; null on
// refusal. sealExec makes it read-execute, freeExec gives it back.
inline char* execBuffer(size_t size) {
#ifdef _WIN32
  return static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
#endif
}

inline bool sealExec(char* p, size_t size) {
#ifdef _WIN32
  DWORD old;
  return VirtualProtect(p, size, PAGE_EXECUTE_READ, &old) != 0;
#else
  return mprotect(p, size, PROT_READ | PROT_EXEC) == 0;
#endif
}

inline void freeExec(char* p, size_t size) {
#ifdef _WIN32
  (void)size;
  VirtualFree(p, 0, MEM_RELEASE);
#else
  munmap(p, size);
#endif
}

}  // namespace asmtest
