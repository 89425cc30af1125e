// The accumulator cache, the pending-store table and the x87 cache, across the lines of a row.
#include "gen_fixture.h"

namespace {

using gentest::GenCase;

TEST(GenCache, AccumulatorAndDeadStores) {
  const GenCase rows[] = {
    // the second load comes from EAX
    { "s3add_s20 g032 g033 c##s20#00000001$ | s3add_s20 g034 g032 c##s20#00000002$",
      "MOV $EAX g033 | ADD $EAX c##s20#00000001$ | MOV g032 $EAX | ADD $EAX c##s20#00000002$ | "
      "MOV g034 $EAX" },
    // an unread store dies when the name is stored again
    { "s2cp_s20 g032 g033 | s2cp_s20 g032 g034",
      "MOV $EAX g033 | /OV g032 $EAX | MOV $EAX g034 | MOV g032 $EAX" },
    // a read keeps it
    { "s2cp_s20 g032 g033 | s3sub_s20 g035 g034 g032 | s2cp_s20 g032 g036",
      "MOV $EAX g033 | MOV g032 $EAX | MOV $EAX g034 | SUB $EAX g032 | MOV g035 $EAX | "
      "MOV $EAX g036 | MOV g032 $EAX" },
    // a load taken from EAX reads no memory: the store still dies
    { "s2cp_s20 g032 g033 | s2cp_s20 g034 g032 | s2cp_s20 g032 g035",
      "MOV $EAX g033 | /OV g032 $EAX | MOV g034 $EAX | MOV $EAX g035 | MOV g032 $EAX" },
    // a label empties the table and forgets EAX
    { "s2cp_s20 g032 g033 | n1label L000000001 | s2cp_s20 g032 g034",
      "MOV $EAX g033 | MOV g032 $EAX | label L000000001 | MOV $EAX g034 | MOV g032 $EAX" },
    { "s2cp_s20 g032 g033 | n1label L000000001 | s2cp_s20 g034 g032",
      "MOV $EAX g033 | MOV g032 $EAX | label L000000001 | MOV $EAX g032 | MOV g034 $EAX" },
    // a temporary's serial belongs to its name
    { "s2cp_s20 g001:000007 g033 | s2cp_s20 g001:000007 g034 | s2cp_s20 g001:000008 g035",
      "MOV $EAX g033 | /OV g001:000007 $EAX | MOV $EAX g034 | MOV g001:000007 $EAX | "
      "MOV $EAX g035 | MOV g001:000008 $EAX" },
    // register stores die the same way
    { "s3sub_s20 i000 g032 i000 | s2cp_s20 i000 g033",
      "MOV $EAX g032 | SUB $EAX $EBX | MOV $EBX $EAX | MOV $EBX g033" },
    { "s3sub_s20 i000 g032 i000 | s3sub_s20 i000 g033 i001",
      "MOV $EAX g032 | SUB $EAX $EBX | MOV $EBX $EAX | MOV $EBX g033 | SUB $EBX $ESI" },
  };
  gentest::expectListings(rows);
}

TEST(GenCache, X87StoreThenLoadBecomesFst) {
  const GenCase rows[] = {
    { "s3add_f40 g040 g041 g042 | s3mul_f40 g043 g040 g044",
      "FLD g041 | FADD g042 | FST  g040 | FMUL g044 | FSTP g043" },
    // the rewritten store dies at the next store of its name
    { "s3add_f40 g040 g041 g042 | s3mul_f40 g043 g040 g044 | s3add_f40 g040 g045 g046",
      "FLD g041 | FADD g042 | /ST  g040 | FMUL g044 | FSTP g043 | FLD g045 | FADD g046 | "
      "FSTP g040" },
    // a popping store never dies
    { "s3add_f40 g040 g041 g042 | s3mul_f40 g043 g047 g044 | s3add_f40 g040 g045 g046",
      "FLD g041 | FADD g042 | FSTP g040 | FLD g047 | FMUL g044 | FSTP g043 | FLD g045 | "
      "FADD g046 | FSTP g040" },
    // an FST that was read from memory stays
    { "s2cp_f40 g040 g041 | s3add_f40 g042 g040 g040 | s3sub_f40 g043 g044 g042 | "
      "s2cp_f40 g042 g045",
      "FLD g041 | FST  g040 | FADD $ST0 | FSTP g042 | FLD g044 | FSUB g042 | FSTP g043 | "
      "FLD g045 | FSTP g042" },
    { "s3add_f40 f001 f001 f002",  "FLD $ST1 | FADD $ST3 | FSTP $ST2" },
    { "s3add_f40 f001 f001 f002 | s3mul_f40 g040 f001 f001",
      "FLD $ST1 | FADD $ST3 | FST  $ST2 | FMUL $ST2 | FSTP g040" },
    // labels, jumps and compares end the rewrite's reach
    { "s2cp_f40 g040 g041 | n1label L000000001 | s2cp_f40 g042 g040",
      "FLD g041 | FSTP g040 | label L000000001 | FLD g040 | FSTP g042" },
    { "s2cp_f40 g040 g041 | n1jmp L000000001 | s2cp_f40 g042 g040",
      "FLD g041 | FSTP g040 | JMP L000000001 | FLD g040 | FSTP g042" },
    { "s2cp_f40 g040 g041 | s4cjmp_s20 g032 g033 0 L000000001 | s2cp_f40 g042 g040",
      "FLD g041 | FSTP g040 | MOV $EAX g032 | CMP $EAX g033 | JE L000000001 | FLD g040 | "
      "FSTP g042" },
    // int lines between the two leave the x87 cache alone
    { "s2cp_f40 g040 g041 | s2cp_s20 g032 g033 | s2cp_f40 g042 g040",
      "FLD g041 | FST  g040 | MOV $EAX g033 | MOV g032 $EAX | FSTP g042" },
  };
  gentest::expectListings(rows);
}

TEST(GenCache, FullStoreTableRecordsNoMore) {
  std::string ops;
  for (int i = 0; i < kStoreTableSize - 1; i++) ops += "s2cp_s20 g" + std::to_string(100 + i) + " g000\n";
  ops += "s2cp_s20 g032 g001\ns2cp_s20 g032 g002\n";   // the 1000th name: never dies
  ops += "s2cp_s20 g100 g003\n";                        // one of the first 999: still dies
  gentest::GenResult r = gentest::generate(ops);
  ASSERT_GT(r.result, 0);
  EXPECT_EQ(r.listing.rfind("MOV $EAX g000 | /OV g100 $EAX | MOV $EAX g000 | MOV g101 $EAX", 0), 0u);
  EXPECT_NE(r.listing.find("MOV $EAX g001 | MOV g032 $EAX | MOV $EAX g002 | MOV g032 $EAX | "
                           "MOV $EAX g003 | MOV g100 $EAX"),
            std::string::npos);
}

TEST(GenCache, FatalMessagesOfTheX87Load) {
  // The message shows 20 bytes of the op text from the operand on, newlines included.
  EXPECT_EQ(gentest::generateFatal("s2cp_f40 g040 i240\n"),
            "loadFp0_ph2(cache-mishit): error: i240\n\n");
  EXPECT_EQ(gentest::generateFatal("s2cp_f40 g040 $EAX\ns2cp_s20 g032 g033\n"),
            "loadFp0_ph2(cache-mishit): error: $EAX\ns2cp_s20 g032 g\n");
  EXPECT_EQ(gentest::generateFatal("s3add_f40 g040 i000 g041"),
            "loadFp0_ph2(cache-mishit): error: i000 g041\n");
  EXPECT_EQ(gentest::generateFatal("s4cjmp_f40 $ST0 g041 0 L000000001"),
            "loadFp0_ph2(cache-mishit): error: $ST0 g041 0 L0000000\n");
  // A double constant loads; an int constant is not told apart by its form.
  EXPECT_EQ(gentest::generate("s2cp_f40 g040 c##f40#3FF0000000000000$\n").listing,
            "FLD c##f40#3FF0000000000000$ | FSTP g040");
}

}  // namespace
