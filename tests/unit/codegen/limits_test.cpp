// The code generator's capacities, with output buffers sized to the byte: the built-in call
// sequence that tests its own room, long operands of every op, the store table. Neither case
// may write past its buffer (a guard behind it shows that in the plain build too).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "codegen/codegen.h"
#include "text/state.h"
#include "text/text.h"

namespace {

// The driver's RuntimeContext address: eight decimal digits in the call sequence.
constexpr uintptr_t kDriverRuntime = 0x01010000;

struct GenRun {
  int result;
  std::string text;
  bool guardIntact;
};

GenRun generate(const std::string& ops, long room, uintptr_t runtime = kDriverRuntime) {
  static StoreTable table;
  BackEndState st{};
  st.runtime = reinterpret_cast<RuntimeContext*>(runtime);
  st.storeTable = &table;
  st.dataAreaSize = kDataAreaSize;
  GuardedBuffer out(room);
  GenRun r;
  r.result = genCode_ph2(ops.c_str(), out.bytes, out.end(), &st);
  r.text = std::string(out.bytes, strnlen(out.bytes, room));
  r.guardIntact = out.guardIntact();
  return r;
}

TEST(Limits, BuiltinCallNearTheMargin) {
  // With an eight-digit context address the sequence (254 bytes and its NUL) fits the line
  // margin; with nine digits it is 266 bytes and the handler tests its own room.
  const std::string call = "n1call_ext c0x00401234\n";
  struct Row {
    const char* name;
    uintptr_t runtime;
    int extra;       // bytes over the sequence and its NUL; negative: short by that much
    int result;      // 0: success
  } rows[] = {
      {"eight digits, margin left", kDriverRuntime, 2, 0},
      {"eight digits, margin reached", kDriverRuntime, 1, kErrMargin},
      {"nine digits, room for it", 0x10000000, 0, 0},
      {"nine digits, one byte short", 0x10000000, -1, kErrMargin},
  };
  for (const Row& row : rows) {
    int length = static_cast<int>(generate(call, kCodeBlockSize, row.runtime).text.size()) - 1;
    ASSERT_GE(length, 250) << row.name;
    GenRun r = generate(call, 1 + length + 1 + row.extra, row.runtime);
    if (row.result == 0) {
      EXPECT_EQ(r.result, 1 + length) << row.name;
    } else {
      EXPECT_EQ(r.result, row.result) << row.name;
    }
    EXPECT_TRUE(r.guardIntact) << row.name;
  }
}

TEST(Limits, EveryOpWithLongOperandsStaysInItsBuffer) {
  // Each op line with operands of about 300 bytes, given just the room the pass asks for
  // and one byte less: the first translates, the second fails -1; neither writes past.
  const std::string z(300, '0');
  const std::string g = "g" + z + "32", h = "g" + z + "33", k = "c" + z + "5", f = "g" + z + "40";
  const std::string label = "L" + z + "1";
  const std::vector<std::string> lines = {
      "s2cp_s20 " + g + " " + h,
      "s3add_s20 " + g + " " + h + " " + k,
      "s3sub_s20 i000 " + h + " " + g,
      "s3shl_s20 " + g + " " + h + " " + g,
      "s3div_s20 " + g + " " + h + " " + k,
      "s3mod_s20 " + g + " " + h + " " + g,
      "n1align " + k,
      "n1label " + label,
      "n1jmp " + label,
      "s4cjmp_s20 " + g + " " + k + " 2 " + label,
      "s4cset_s20_s20 " + g + " " + h + " " + k + " 4",
      "s2cnv_f40_s20 " + f + " " + g,
      "s3add_f40 " + f + " " + f + " " + f,
      "s2cp_f40 " + f + " " + f,
      "s4cjmp_f40 " + f + " " + f + " 3 " + label,
      "s4cset_s20_f40 " + g + " " + f + " " + f + " 1",
  };
  for (const std::string& line : lines) {
    std::string ops = line + "\n";
    std::string name = line.substr(0, line.find(' '));
    // Room asked for: the margin and the long operands, on top of the leading newline.
    long operands = 0;
    for (size_t p = line.find(' '); p != std::string::npos; p = line.find(' ', p + 1)) {
      size_t e = line.find(' ', p + 1);
      long len = static_cast<long>((e == std::string::npos ? line.size() : e) - p - 1);
      if (len > 24) operands += len;
    }
    long room = 1 + kLineMargin + operands + 1;
    GenRun fits = generate(ops, room);
    EXPECT_GT(fits.result, 1) << name;
    EXPECT_TRUE(fits.guardIntact) << name;
    GenRun tight = generate(ops, room - 1);
    EXPECT_EQ(tight.result, kErrMargin) << name;
    EXPECT_TRUE(tight.guardIntact) << name;
  }
}

TEST(Limits, StoreTableOf1000Entries) {
  // 999 names fit with the end marker. A store to a name the table holds makes the earlier
  // store dead; a name that found the table full is never recorded, so both its stores stay.
  auto ops = [](int others) {
    std::string s = "n0sysEnt\n";
    char line[64];
    for (int i = 0; i < others; i++) {
      snprintf(line, sizeof line, "s2cp_s20 g001:%06d c##s20#00000001$\n", i);
      s += line;
    }
    return s + "s2cp_s20 g033 c##s20#00000001$\ns2cp_s20 g033 c##s20#00000002$\n";
  };
  struct Row {
    int others;
    int deadStores;   // of g033
  } rows[] = {{998, 1}, {999, 0}, {1200, 0}};
  for (const Row& row : rows) {
    GenRun r = generate(ops(row.others), kCodeBlockSize);
    ASSERT_GT(r.result, 0) << row.others;
    int dead = 0;
    for (size_t p = r.text.find("/OV g033 $EAX"); p != std::string::npos;
         p = r.text.find("/OV g033 $EAX", p + 1))
      dead++;
    EXPECT_EQ(dead, row.deadStores) << row.others;
    EXPECT_EQ(r.text.find("/OV g001:"), std::string::npos) << row.others;   // all distinct
  }
}

}  // namespace
