// The operand vocabulary: the digit reader under every pass's wrapper, the readers of whole
// forms, parseNumber (the back end's number), and the writers, which must spell each form
// exactly as the passes always have.
#include <gtest/gtest.h>

#include <string>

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

// readDigits: what it reports for each rule a wrapper relies on.
struct DigitCase {
  const char* text;
  DigitRules rules;
  uint64_t value;
  int digits;
  int endOffset;      // where reading stopped
};

constexpr DigitRules kDecimal = kDecimalRules;
constexpr DigitRules kHex = kHexRules;
constexpr DigitRules kSeparated = {10, true, true, kNoDigitLimit};

// clang-format off
const DigitCase kDigitCases[] = {
  { "",                      kDecimal, 0,          0,  0 },
  { "x",                     kDecimal, 0,          0,  0 },
  { "123 ",                  kDecimal, 123,        3,  3 },
  { "12a",                   kDecimal, 12,         2,  2 },   // a letter is no decimal digit
  { "4294967295",            kDecimal, 4294967295, 10, 10 },  // past the 32-bit loop
  // saturation: the value stops growing once at or above 2^40, the digits are still read
  { "1099511627775",         kDecimal, 1099511627775,  13, 13 },
  { "10995116277759",        kDecimal, 10995116277759, 14, 14 },
  { "1099511627776",         kDecimal, 1099511627776,  13, 13 },
  { "10995116277760",        kDecimal, 1099511627776,  14, 14 },
  { "99999999999999999999",  kDecimal, 9999999999999,  20, 20 },
  // wrapping: the low 32 bits stay exact however long the number
  { "100000000",             {16, false, false, kNoDigitLimit}, 0x100000000, 9, 9 },
  { "12345678123456789",     kHex,     0x2345678123456789, 17, 17 },
  { "aBcD$",                 kHex,     0xABCD,     4,  4 },
  { "fg",                    kHex,     15,         1,  1 },
  // separators anywhere, not counted; the end lies past trailing ones
  { "1_000_",                kSeparated, 1000,     4,  6 },
  { "_7",                    kSeparated, 7,        1,  2 },
  { "1_000",                 kDecimal, 1,          1,  1 },
  // maxDigits: reading stops at the digit over the limit
  { "123456789",             {16, false, false, 8}, 0x12345678, 8, 8 },
  { "12",                    {10, false, true, 9}, 12, 2, 2 },
  { "0123456789",            {10, false, true, 9}, 12345678, 9, 9 },
  { "101201",                {2, false, true, kNoDigitLimit}, 5, 3, 3 },
  { "778",                   {8, false, true, kNoDigitLimit}, 63, 2, 2 },
};
// clang-format on

TEST(ReadDigits, Table) {
  for (const DigitCase& c : kDigitCases) {
    DigitRun run = readDigits(c.text, c.rules);
    EXPECT_EQ(run.value, c.value) << "text: " << c.text;
    EXPECT_EQ(run.digits, c.digits) << "text: " << c.text;
    EXPECT_EQ(run.end - c.text, c.endOffset) << "text: " << c.text;
  }
}

// The readers of whole forms: what each accepts and refuses.
TEST(FormReaders, Constants) {
  uint32_t v = 0;
  EXPECT_TRUE(readIntConstantDigits("0000002A$ ", &v));
  EXPECT_EQ(v, 42u);
  EXPECT_TRUE(readIntConstantDigits("f", &v));
  EXPECT_EQ(v, 15u);
  EXPECT_TRUE(readIntConstantDigits("1 2", &v));   // the token ends at the blank
  for (const char* bad : {"", "$", "123456789$", "12$$", "12g$"})
    EXPECT_FALSE(readIntConstantDigits(bad, &v)) << bad;

  uint64_t bits = 0;
  EXPECT_TRUE(readDoubleConstantDigits("3FF0000000000000$", &bits));
  EXPECT_EQ(bits, 0x3FF0000000000000u);
  EXPECT_TRUE(readDoubleConstantDigits("3ff0000000000000$\n", &bits));
  EXPECT_TRUE(readDoubleConstantDigits("3ff0000000000000", &bits));
  for (const char* bad : {"3FF000000000000$", "3FF00000000000000", "3FF0000000000000$$", "3FF000000000000G"})
    EXPECT_FALSE(readDoubleConstantDigits(bad, &bits)) << bad;

  // The front end's fold: any number of digits up to a "$" or the token's end, wrapping.
  int32_t k = 0;
  EXPECT_TRUE(readFoldedIntConstant("##s20#FFFFFFFF$", &k));
  EXPECT_EQ(k, -1);
  EXPECT_TRUE(readFoldedIntConstant("##s20#100000001$junk", &k));
  EXPECT_EQ(k, 1);
  EXPECT_TRUE(readFoldedIntConstant("##s20#", &k));
  EXPECT_EQ(k, 0);
  EXPECT_FALSE(readFoldedIntConstant("##s20#12G$", &k));
  EXPECT_FALSE(readFoldedIntConstant("##f40#0000000000000000$", &k));

  EXPECT_EQ(stringConstantLength("48690A$"), 3);
  EXPECT_EQ(stringConstantByte("48690A$", 2), 0x0A);
  EXPECT_EQ(stringConstantLength("$"), 0);
  for (const char* bad : {"486$", "48690A", "48690A$x", "4G$", "48 69$"})
    EXPECT_EQ(stringConstantLength(bad), -1) << bad;
}

// The writers: each form spelled as the passes spell it, and read back by its reader.
TEST(FormWriters, Spelling) {
  char buf[64];
  auto text = [&](char* end) { return std::string(buf, end); };
  EXPECT_EQ(text(writeIntConstant(buf, 42)), "##s20#0000002A$");
  EXPECT_EQ(text(writeIntConstant(buf, -1)), "##s20#FFFFFFFF$");
  EXPECT_EQ(text(writeDoubleConstant(buf, 0x3FF0000000000000u)), "##f40#3FF0000000000000$");
  EXPECT_EQ(text(writeTemporary(buf, 0x0000100au)), "$0000100a");
  EXPECT_EQ(text(writeTemporaryCell(buf, 1, 7)), "g001:000007");
  EXPECT_EQ(text(writeSlot(buf, 'i', 240)), "i240");
  EXPECT_EQ(text(writeSlot(buf, 'g', 32)), "g032");
  EXPECT_EQ(text(writeSlot(buf, 'g', 12345)), "g12345");
  EXPECT_EQ(text(writeLabel(buf, 7)), "L000000007");
  EXPECT_EQ(text(writeLabel(buf, 1234567890)), "L1234567890");
  EXPECT_EQ(text(writeAddressConstant(buf, 0x0804A00Fu)), "c0x0804A00F");
  EXPECT_EQ(text(writeSignedDecimal(buf, 0)), "0");
  EXPECT_EQ(text(writeSignedDecimal(buf, -5)), "-5");
  EXPECT_EQ(text(writeSignedDecimal(buf, INT32_MIN)), "-2147483648");
  EXPECT_EQ(text(writeDecimal(buf, UINT32_MAX, 3)), "4294967295");

  for (int32_t v : {0, 1, -1, 42, INT32_MIN, INT32_MAX}) {
    *writeIntConstant(buf, v) = 0;
    int32_t back = 0;
    EXPECT_TRUE(parseNumber(buf, &back)) << buf;
    EXPECT_EQ(back, v);
  }
  *writeLabel(buf, 32766) = 0;
  int32_t label = 0;
  EXPECT_TRUE(parseNumber(buf + 1, &label));
  EXPECT_EQ(label, 32766);
}

}  // namespace
