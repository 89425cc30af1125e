// Runs genCode_ph2 on op lines and gives its asm text back as one line, " | " between the asm
// lines, so that a table row reads like the listing and a mismatch shows every blank.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <string>

#include "codegen/codegen.h"
#include "text/state.h"
#include "text/text.h"

namespace gentest {

// The RuntimeContext address of most examples; generated text only prints it.
constexpr uint32_t kRuntimeAt = 4096;

struct GenResult {
  int result;            // genCode_ph2's return value
  std::string listing;   // the asm lines joined by " | " (leading empty line dropped)
  int errorLine;         // index of the op line errorPos points at
  BackEndState st;       // the state after the pass
};

inline std::string joinLines(const char* text) {
  std::string s(text);
  if (!s.empty() && s[0] == '\n') s.erase(0, 1);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  std::string out;
  for (char c : s) {
    if (c == '\n') out += " | ";
    else out += c;
  }
  return out;
}

inline char* outputBuffer() {
  static char buf[kCodeBlockSize + kLineMargin];
  return buf;
}

inline StoreTable* storeTable() {
  static StoreTable table;
  return &table;
}

inline ArrayTable* arrayTable() {
  static ArrayTable table;
  return &table;
}

// Translates ops (op lines separated by "\n") with `room` bytes of output buffer.
inline GenResult generate(const std::string& ops, uint32_t runtimeAt = kRuntimeAt,
                          long room = kCodeBlockSize) {
  GenResult r{};
  r.st.runtime = reinterpret_cast<RuntimeContext*>(static_cast<uintptr_t>(runtimeAt));
  r.st.storeTable = storeTable();
  r.st.arrays = arrayTable();
  r.st.dataAreaSize = kDataAreaSize;
  char* out = outputBuffer();
  out[0] = 0;
  r.result = genCode_ph2(ops.c_str(), out, out + room, &r.st);
  r.listing = joinLines(out);
  r.errorLine = 0;
  for (const char* p = ops.c_str(); r.st.errorPos && p < r.st.errorPos; p++)
    if (*p == '\n') r.errorLine++;
  return r;
}

// Runs ops expecting a fatal message; returns what was printed.
inline jmp_buf& fatalJump() {
  static jmp_buf env;
  return env;
}
inline void jumpBack() { longjmp(fatalJump(), 1); }

inline std::string generateFatal(const std::string& ops) {
  setFatalHook(jumpBack);
  testing::internal::CaptureStdout();
  if (setjmp(fatalJump()) == 0) generate(ops);
  std::string printed = testing::internal::GetCapturedStdout();
  setFatalHook(nullptr);
  return printed;
}

// One row: op lines in (" | " between them too), asm lines out.
struct GenCase {
  const char* ops;
  const char* listing;
};

inline std::string opLines(const char* joined) {
  std::string s(joined);
  for (size_t i; (i = s.find(" | ")) != std::string::npos;) s.replace(i, 3, "\n");
  return s + "\n";
}

inline void expectListings(const GenCase* rows, size_t n) {
  for (size_t i = 0; i < n; i++) {
    GenResult r = generate(opLines(rows[i].ops));
    EXPECT_GE(r.result, 0) << "ops: " << rows[i].ops;
    EXPECT_EQ(r.listing, rows[i].listing) << "ops: " << rows[i].ops;
  }
}

template <size_t N>
void expectListings(const GenCase (&rows)[N]) {
  expectListings(rows, N);
}

}  // namespace gentest
