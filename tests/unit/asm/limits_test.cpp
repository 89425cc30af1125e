// The capacities of the peephole pass and the assembler: the code margin and the constant
// pool at the end of a code buffer, and the tokens of one line.
#include <gtest/gtest.h>

#include <string>

#include "asm/asm.h"
#include "check.h"
#include "text/state.h"
#include "harness.h"
#include "text/text.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// Aligned to its own size, so that "align 256" pads to absolute multiples from its start.
// A code buffer on a 64 KiB boundary, carved from twice the room: PE objects (the Windows
// build) cannot align a static that far.
char codeRoom[2 * kCodeBlockSize];
char* const code = codeRoom + (kCodeBlockSize - reinterpret_cast<uintptr_t>(codeRoom) % kCodeBlockSize) % kCodeBlockSize;

BackEndState assemblerState() { return asmtest::freshState(); }

TEST(Limits, CodeMarginAndConstantPool) {
  // The code buffer starts on a 64 KiB boundary, so "align 256" pads to absolute multiples.
  // 254 groups reach 65,024; one-byte CDQ lines step from there. An instruction still starts
  // with 257 bytes left (at 65,279), not with 256. Pool constants count in that test: behind
  // 65,024 bytes, FLD c (6 bytes, 8 of pool) fits 19 times; the 20th would leave 398 bytes
  // for 256 of margin and 152 of pool.
  const std::string groups = repeat("CDQ\nalign 256\n", 254);
  struct Row {
    const char* name;
    std::string text;
    int size;   // or the error code
  } rows[] = {
      {"instruction at 65,279", groups + repeat("CDQ\n", 256), 65280},
      {"instruction at 65,280", groups + repeat("CDQ\n", 257), kErrMargin},
      {"19 pool constants", groups + repeat("FLD c1.5\n", 19), 65024 + 19 * 6 + 6 + 19 * 8},
      {"20 pool constants", groups + repeat("FLD c1.5\n", 20), kErrMargin},
      {"pool constants alone", repeat("FLD c1.5\n", 5000), kErrMargin},
  };
  for (const Row& row : rows) {
    BackEndState st = assemblerState();
    EXPECT_EQ(assemble(row.text.c_str(), code, code + kCodeBlockSize, &st), row.size) << row.name;
  }
}

TEST(Limits, SixteenTokensOnAnAsmLine) {
  // The peephole pass and the assembler split every line, dead ones included; operands past
  // those a mnemonic uses are ignored.
  auto line = [](const char* first, int tokens) { return first + repeat(" $EBX", tokens - 1) + "\n"; };
  struct Row {
    const char* name;
    std::string text;
    int peephole;    // 0: success
    int assembler;   // 0: success
  } rows[] = {
      {"16 tokens", line("INC", 16), 0, 0},
      {"17 tokens", line("INC", 17), kErrTokens, kErrTokens},
      {"dead line of 16", line("/NC", 16), 0, 0},
      {"dead line of 17", line("/NC", 17), kErrTokens, kErrTokens},
  };
  for (const Row& row : rows) {
    std::string text = "\n" + row.text + "RET\n";
    BackEndState st = assemblerState();
    GuardedBuffer opt(kCodeBlockSize);
    int r = peepholePass(text.c_str(), opt.bytes, opt.end(), &st);
    if (row.peephole == 0) {
      EXPECT_EQ(r, static_cast<int>(text.size())) << row.name;
    } else {
      EXPECT_EQ(r, row.peephole) << row.name;
      EXPECT_EQ(std::string(st.errorPos, 4), row.text.substr(0, 4)) << row.name;
    }
    st = assemblerState();
    int size = assemble(text.c_str(), code, code + kCodeBlockSize, &st);
    if (row.assembler == 0) {
      EXPECT_GT(size, 0) << row.name;
    } else {
      EXPECT_EQ(size, row.assembler) << row.name;
      EXPECT_EQ(std::string(st.errorPos, 4), row.text.substr(0, 4)) << row.name;
    }
  }
}

}  // namespace
