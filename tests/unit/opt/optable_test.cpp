// The op list of typing/ops.h against the tables that translate it: the default tier's and the
// optimizing tier's have a row for every op, in the list's order; the typing pass writes no op
// outside it; and the optimizing tier takes every op it has a rule for and declines exactly
// the ops its table marks.
#include <gtest/gtest.h>

#include <string>

#include "codegen/ph2.h"
#include "driver/setup.h"
#include "opt/optgen.h"
#include "typing/ops.h"

namespace {

bool listed(const char* name) {
  for (const char* op : kOpNames)
    if (std::string(op) == name) return true;
  return false;
}

TEST(OpList, BothTiersHaveARowForEveryOp) {
  ASSERT_EQ(kPh2OpCount, kOpNameCount);
  ASSERT_EQ(opt::kOptOpCount, kOpNameCount);
  for (int i = 0; i < kOpNameCount; i++) {
    SCOPED_TRACE(kOpNames[i]);
    EXPECT_STREQ(kPh2OpTable[i].name, kOpNames[i]);
    EXPECT_STREQ(opt::kOptOpTable[i].name, kOpNames[i]);
    // The digit after the class letter counts the operands; a rule takes that many.
    const opt::OpRow& row = opt::kOptOpTable[i];
    if (row.kind != opt::OpKind::kDeclined) {
      EXPECT_EQ(static_cast<int>(std::string(row.operands).size()), kOpNames[i][1] - '0');
    }
  }
}

TEST(OpList, TheTypingPassWritesOnlyListedOps) {
  for (const Ph0Pattern* p = kPh0Patterns; p->pattern[0] || p->opName[0]; p++) {
    if (p->opName[0]) {
      EXPECT_TRUE(listed(p->opName)) << p->opName;
    }
  }
}

// The array ops need an array declared before them and a constant bound, the function ops a
// function around them or a call after them: their lines as a program writes them.
const char* arrayLines(const std::string& name) {
  static const std::pair<const char*, const char*> kLines[] = {
      {"n3array", "n3array a0000 s20 4"},
      {"n4array", "n4array a0000 f40 2 2"},
      {"s3chk_s20", "s3chk_s20 g040 g041 c##s20#00000004$"},
      {"s3ld_s20", "n3array a0000 s20 4\ns3ld_s20 g040 a0000 g041"},
      {"s3ld_f40", "n3array a0000 f40 4\ns3ld_f40 g040 a0000 g041"},
      {"s3st_s20", "n3array a0000 s20 4\ns3st_s20 a0000 g041 g042"},
      {"s3st_f40", "n3array a0000 f40 4\ns3st_f40 a0000 g041 g042"},
      // a function's lines inside its entry and end, arguments right before their call
      {"n4func", "n4func F0001 s20 1 2\nn1fend F0001"},
      {"n1fend", "n4func F0001 f40 0 0\nn1fend F0001"},
      {"s1ret_s20", "n4func F0001 s20 1 2\ns1ret_s20 l0001\nn1fend F0001"},
      {"s1ret_f40", "n4func F0001 f40 1 2\ns1ret_f40 l0001\nn1fend F0001"},
      {"n0ret", "n4func F0001 n00 0 0\nn0ret\nn1fend F0001"},
      {"s2arg_s20", "s2arg_s20 0 g040\nn2call F0001 1"},
      {"s2arg_f40", "s2arg_f40 0 g040\nn2call F0001 1"},
      {"s3call_s20", "s3call_s20 g040 F0001 0"},
      {"s3call_f40", "s3call_f40 g040 F0001 0"},
      {"n2call", "n2call F0001 0"},
      {"n2arg", "n3array a0000 s20 4\nn2arg 0 a0000\nn2call F0001 1"},
      {"s4chk_s20", "n4func F0001 s20 1 2\ns4chk_s20 l0001 g041 l0000 1\nn1fend F0001"},
  };
  for (const auto& l : kLines)
    if (name == l.first) return l.second;
  return nullptr;
}

// An op line of the op with an operand for each of its letters (a cell each, distinct), framed
// as the front end frames a program.
std::string programOf(const char* name) {
  if (const char* lines = arrayLines(name)) return std::string("\nn0sysEnt\n") + lines + "\nn0sysRet\n";
  std::string line = name;
  int count = name[1] - '0';
  const opt::OpRow* row = nullptr;
  for (const opt::OpRow& r : opt::kOptOpTable)
    if (std::string(r.name) == name) row = &r;
  for (int k = 0; k < count; k++) {
    char want = row && row->kind != opt::OpKind::kDeclined ? row->operands[k] : 'i';
    switch (want) {
      case 'k': line += " 0"; break;
      case 'L': line += " L000000000"; break;
      case 'n': line += " 4"; break;
      case 'a': line += " c0x00000010"; break;
      default: line += " g0" + std::to_string(40 + k); break;
    }
  }
  return "\nn0sysEnt\n" + line + "\nn0sysRet\n";
}

TEST(OpList, TheOptimizingTierDeclinesTheMarkedOps) {
  static Compiler c;
  static bool ready = (setUpFrontEnd(&c), setUpBackEnd(&c, RunPlace::kHeap));
  ASSERT_TRUE(ready);
  for (const opt::OpRow& row : opt::kOptOpTable) {
    if (row.kind == opt::OpKind::kSysEnt || row.kind == opt::OpKind::kSysRet) continue;
    SCOPED_TRACE(row.name);
    resetCompiler(&c);
    std::string text = programOf(row.name);
    int r = genCodeOpt(text.c_str(), c.be.finalAsm, c.be.finalAsmEnd, &c.be);
    if (row.kind == opt::OpKind::kDeclined) {
      EXPECT_EQ(r, kOptDeclined);
    } else {
      EXPECT_GT(r, 0);
    }
  }
}

}  // namespace
