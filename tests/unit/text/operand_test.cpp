// parseNumber: the literal forms the code generator and the assembler share.
#include <gtest/gtest.h>

#include "text/operand.h"

namespace {

struct NumberCase {
  const char* text;
  bool ok;
  int32_t value;
};

// clang-format off
const NumberCase kNumberCases[] = {
  // op-text hexadecimal form: one to eight digits, either case, an optional '$', then a blank
  { "##s20#0000002A$",        true,  42 },
  { "##s20#FFFFFFFF$",        true,  -1 },
  { "##s20#ffffffff$",        true,  -1 },
  { "##s20#80000000$ rest",   true,  INT32_MIN },
  { "##s20#80000000$\n",      true,  INT32_MIN },
  { "##s20#1234",             true,  0x1234 },
  { "##s20#7$",               true,  7 },
  // ... and what an asm line can spell that is none (the value would be made up)
  { "##s20#$",                false, 0 },
  { "##s20#",                 false, 0 },
  { "##s20#100000001$",       false, 0 },          // a ninth digit
  { "##s20#000000000000000000000001$", false, 0 },
  { "##s20#G$",               false, 0 },
  { "##s20#0000000G$",        false, 0 },
  { "##s20#ZZZZZZZZ$",        false, 0 },
  { "##s20#-$",               false, 0 },
  { "##s20#12345678extra$",   false, 0 },
  { "##s20#00000001$junk",    false, 0 },
  { "##s20#00000001$$",       false, 0 },
  // decimal, signed, '_' separators, ends at a blank or ':'
  { "0",                      true,  0 },
  { "7",                      true,  7 },
  { "-12",                    true,  -12 },
  { "1_000",                  true,  1000 },
  { "12:3",                   true,  12 },
  { "032:000007",             true,  32 },
  { "4096\n",                 true,  4096 },
  { "4294967295",             true,  -1 },         // wraps at 32 bits
  { "-2147483648",            true,  INT32_MIN },
  { "-4294967295",            true,  1 },
  { "123456789",              true,  123456789 },  // nine digits: the short loop
  { "0000000000000000000007", true,  7 },
  // base prefixes, the letter in either case
  { "0x1F",                   true,  31 },
  { "0X10",                   true,  16 },
  { "0xffffffff",             true,  -1 },
  { "0x00401234",             true,  0x401234 },
  { "0o17",                   true,  15 },
  { "0b101",                  true,  5 },
  { "0B11",                   true,  3 },
  { "0x",                     true,  0 },
  { "-0x10",                  true,  -16 },
  // not numbers
  { "x1",                     false, 0 },
  { "-",                      false, 0 },
  { "",                       false, 0 },
  { "9A",                     false, 0 },
  { "0x1G",                   false, 0 },
  { "0b102",                  false, 0 },
  { "0o8",                    false, 0 },
  { "12$",                    false, 0 },
  { "##f40#3FF0000000000000$", false, 0 },
  { "--1",                    false, 0 },
  // a magnitude beyond 32 bits: no wrapping into a small cell or label number
  { "4294967296",             false, 0 },
  { "4294967328",             false, 0 },          // would be 32
  { "-4294967296",            false, 0 },
  { "0x100000000",            false, 0 },
  { "123456789012345678901234", false, 0 },
  { "4294967296:000001",      false, 0 },
};
// clang-format on

TEST(ParseNumber, Table) {
  for (const NumberCase& c : kNumberCases) {
    int32_t v = 12345;
    EXPECT_EQ(parseNumber(c.text, &v), c.ok) << "text: " << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << "text: " << c.text;
    }
  }
}

TEST(ParseNumber, ValueIsOptional) {
  EXPECT_TRUE(parseNumber("0x10", nullptr));
  EXPECT_FALSE(parseNumber("9A", nullptr));
  int32_t v = 77;
  EXPECT_FALSE(parseNumber("1x", &v));
  EXPECT_EQ(v, 77);  // a refused text leaves the value alone
}

}  // namespace
