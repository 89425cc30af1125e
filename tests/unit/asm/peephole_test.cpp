// Peephole pass: asm text in, asm text out. Every row also checks that the output keeps the
// input's length, since the rewrites work in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/asm.h"
#include "text/state.h"
#include "text/text.h"
#include "check.h"

namespace {

// code is the pass's return value: the output length when it is 0 or more, otherwise an error
// code. text is filled only on success.
struct PassResult {
  int code;
  std::string text;
  // Points into the caller's input text, not into a copy, so that text must still be alive when a
  // test compares the pointer.
  const char* errorPos;
};

// One set of use marks for every run, as the driver's set-up takes them once: every table
// below then also shows that each call leaves the marks clear for the next one.
uint8_t useMarks[kUseMarkBytes];

// Runs the pass over text into a buffer of room bytes followed by guard bytes.
PassResult runPass(const char* text, long room = kCodeBlockSize) {
  constexpr int kGuard = 64;
  // The fill character makes two things visible: a write past room changes a guard byte, and a
  // missing NUL leaves '#' behind the text. The guard also keeps the vector non-empty when room is
  // 0.
  std::vector<char> out(room + kGuard, '#');
  // The marks are the only field set; all others stay zero or null, so a row can only depend on
  // the marks and the text.
  BackEndState st{};
  st.useMarks = useMarks;
  int r = peepholePass(text, out.data(), out.data() + room, &st);
  for (int i = 0; i < kGuard; i++) EXPECT_EQ(out[room + i], '#') << "written beyond outEnd";
  // The text is read up to the first NUL the pass wrote. A NUL that comes too early therefore
  // gives a shorter string, which the size check in checkCases catches although the returned
  // length is right.
  return {r, r >= 0 ? std::string(out.data()) : std::string(), st.errorPos};
}

struct Case {
  const char* name;
  const char* in;
  const char* out;  // null: the text comes out unchanged
};

// Walks a table up to the row whose name is null, so a table without that last row would be read
// past its end. A wrong return code ends the walk, and later rows of that table go unchecked; a
// wrong text only fails its own row.
void checkCases(const Case* cases) {
  for (const Case* c = cases; c->name != nullptr; c++) {
    SCOPED_TRACE(c->name);
    PassResult r = runPass(c->in);
    std::string expected = c->out ? c->out : c->in;
    // The returned length must equal the input's even for rewritten lines, because a shorter
    // instruction is padded with blanks and a dead one only changes its first byte.
    ASSERT_EQ(r.code, static_cast<int>(strlen(c->in))) << visible(c->in);
    EXPECT_EQ(visible(r.text), visible(expected)) << "input:\n" << visible(c->in);
    EXPECT_EQ(r.text.size(), strlen(c->in));
  }
}

// ---- dead stores ----

const Case kDeadStoreCases[] = {
    {"store never read",
     "\nMOV g040:000007 $EAX\n",
     "\n/OV g040:000007 $EAX\n"},
    {"store read by a later line",
     "\nMOV g040:000007 $EAX\nADD $EAX g040:000007\n", nullptr},
    {"store read by an earlier line (a loop)",
     "\nlabel L000000001\nMOV $EAX g040:000007\nMOV g040:000007 $EAX\nJMP L000000001\n", nullptr},
    {"FST with two spaces, never read",
     "\nFST  g041:000003\n",
     "\n/ST  g041:000003\n"},
    {"FSTP is never removed, and its operand counts as read",
     "\nFST  g041:000003\nFSTP g041:000003\n", nullptr},
    {"slot without a version is never removed and marks nothing",
     "\nMOV g040 $EAX\nMOV g040:000007 $EAX\nMOV $EAX g040\n",
     "\nMOV g040 $EAX\n/OV g040:000007 $EAX\nMOV $EAX g040\n"},
    {"a second store of the same version is no read",
     "\nMOV g040:000007 $EAX\nMOV g040:000007 $EBX\n",
     "\n/OV g040:000007 $EAX\n/OV g040:000007 $EBX\n"},
    {"a read on a dead line does not count",
     "\nMOV g040:000007 $EAX\n/DD $EAX g040:000007\n",
     "\n/OV g040:000007 $EAX\n/DD $EAX g040:000007\n"},
    {"the version alone marks, whatever the slot",
     "\nMOV g040:000007 $EAX\nMOV $EAX g041:000007\n", nullptr},
    {"a version anywhere after operand 1 marks",
     "\nMOV g040:000007 $EAX\nINC $EBX g040:000007\n", nullptr},
    {"operand 1 of other mnemonics marks",
     "\nMOV g040:000007 $EAX\nNEG g040:000007\n", nullptr},
    {"leading blanks: the first byte of the mnemonic becomes /",
     "\n  \tMOV g040:000007 $EAX\n",
     "\n  \t/OV g040:000007 $EAX\n"},
    {"the last line without a line break",
     "\nMOV g040:000007 $EAX",
     "\n/OV g040:000007 $EAX"},
    {"largest version inside the marks",
     "\nMOV g040:1048575 $EAX\n",
     "\n/OV g040:1048575 $EAX\n"},
    {"version 2^20 is outside the marks: kept", "\nMOV g040:1048576 $EAX\n", nullptr},
    {"a version too large for 32 bits: kept", "\nMOV g040:99999999999 $EAX\n", nullptr},
    {"not versions: fifth byte, digits, empty version",
     "\nMOV g40:00007 $EAX\nMOV g040:7x $EAX\nMOV g040: $EAX\nMOV gab0:000007 $EAX\n", nullptr},
    {"MOV alone on a line", "\nMOV\nMOV", nullptr},
    {nullptr, nullptr, nullptr},
};

// The rows with a later and an earlier read together show that the place of the read does not
// matter: a store may go only when no live line of the whole text reads its version. Versions
// 1048575 and 1048576 fix the upper edge: the first has a mark and can be found unread, the second
// has none and so must be kept.
TEST(Peephole, DeadStores) { checkCases(kDeadStoreCases); }

// A failing call clears the marks it set before the failure too; a state without marks fails
// as a refused allocation of them would.
TEST(Peephole, UseMarksAfterAFailure) {
  // The ADD line marks versions 7 and 1048575 before the INC line, with its 17 tokens, stops the
  // pass. Both versions also occur in kDeadStoreCases, where a mark left behind would keep a store
  // that the table expects to be dead.
  std::string tooManyTokens = "\nADD $EAX g040:000007 g040:1048575\nINC";
  for (int i = 0; i < 16; i++) tooManyTokens += " $EBX";
  EXPECT_EQ(runPass(tooManyTokens.c_str()).code, kErrTokens);
  // The ADD line and its line break end after 22 bytes and fit into 25; the RET line does not, so
  // this failure too comes after a version was marked.
  EXPECT_EQ(runPass("\nADD $EAX g040:000003\nRET $EAX $EAX $EAX\n", 25).code, kErrMargin);
  static const uint8_t kClear[kUseMarkBytes] = {};
  EXPECT_EQ(memcmp(useMarks, kClear, kUseMarkBytes), 0);
  checkCases(kDeadStoreCases);

  // The 64 bytes are ample for this text, so the margin error can only come from the null
  // useMarks. The error position is then the start of the text.
  BackEndState st{};
  char out[64];
  EXPECT_EQ(peepholePass("\nRET\n", out, out + sizeof out, &st), kErrMargin);
  EXPECT_STREQ(st.errorPos, "\nRET\n");
}

// ---- register with a constant ----

const Case kRegisterCases[] = {
    {"MOV of zero becomes XOR, padded to the old length",
     "\nMOV $EBX c##s20#00000000$\nADD $EBX $ESI\n",
     "\nXOR $EBX $EBX            \nADD $EBX $ESI\n"},
    {"ADD of 1 becomes INC",
     "\nADD $EBX c##s20#00000001$",
     "\nINC $EBX $EBX            "},
    {"SUB of 1 becomes DEC",
     "\nSUB $ECX c##s20#00000001$",
     "\nDEC $ECX $ECX            "},
    {"ADD of -1 becomes DEC",
     "\nADD $ESI c##s20#FFFFFFFF$",
     "\nDEC $ESI $ESI            "},
    {"SUB of -1 becomes INC",
     "\nSUB $EDI c##s20#FFFFFFFF$",
     "\nINC $EDI $EDI            "},
    {"other operands and trailing blanks are blanked too",
     "\n  MOV $EBX c##s20#00000000$ extra  \t\nRET\n",
     "\n  XOR $EBX $EBX                     \nRET\n"},
    {"other spellings of zero are left alone", "\nMOV $EBX c0x00000000\nMOV $EBX c0\n", nullptr},
    {"destination not a register", "\nMOV g040 c##s20#00000000$\n", nullptr},
    {"ADD of 2 is left alone", "\nADD $EBX c##s20#00000002$\n", nullptr},
    {"ADD of a register is left alone", "\nADD $EBX $EAX\n", nullptr},
    {"MOV of 1 is left alone", "\nMOV $EBX c##s20#00000001$\n", nullptr},
    {"INC of a constant is no candidate", "\nINC $EBX c##s20#00000001$\n", nullptr},
    {"lines after are seen as they stand: the SUB still writes the flags for the ADD",
     "\nADD $EBX c##s20#00000001$\nSUB $ECX c##s20#00000001$\nJE L000000001\n",
     "\nINC $EBX $EBX            \nSUB $ECX c##s20#00000001$\nJE L000000001\n"},
    {"two zeros in a row before a compare",
     "\nMOV $EBX c##s20#00000000$\nMOV $ECX c##s20#00000000$\nCMP $EBX $ECX\n",
     "\nXOR $EBX $EBX            \nXOR $ECX $ECX            \nCMP $EBX $ECX\n"},
    {"a register of sixteen bytes fills the line exactly",
     "\nMOV $ABCDEFGHIJKLMNO c##s20#00000000$\nRET\n",
     "\nXOR $ABCDEFGHIJKLMNO $ABCDEFGHIJKLMNO\nRET\n"},
    {"a longer register would overrun the line: left alone",
     "\nMOV $ABCDEFGHIJKLMNOP c##s20#00000000$\nRET\n", nullptr},
    {"a dead store is not rewritten further",
     "\nMOV g040:000001 c##s20#00000000$\n",
     "\n/OV g040:000001 c##s20#00000000$\n"},
    {nullptr, nullptr, nullptr},
};

TEST(Peephole, RegisterRewrites) { checkCases(kRegisterCases); }

// ---- when the flags are dead ----

// Each row: the lines after «MOV $EBX c##s20#00000000$», and whether it becomes the XOR.
struct FlagCase {
  // Is either empty or begins with a line break, since the MOV line put before it has none.
  const char* after;
  bool rewritten;
};

// MOV leaves the flags alone and XOR changes them, so the rewrite is right only if no later line
// needs the old flags. The first line that reads or writes them decides. INC and DEC count as
// readers because they keep the carry flag, and JMP because the code at its target may read the
// flags. The INCX row shows that the whole mnemonic is compared: taken as INC it would block the
// rewrite.
const FlagCase kFlagCases[] = {
    // the end of the text
    {"", true},
    {"\n\n   \n", true},
    // readers
    {"\nJE L000000003", false},
    {"\nJMP L000000003", false},
    {"\nSETL $AL", false},
    {"\nSETAE $AL", false},
    {"\nINC $EAX", false},
    {"\nDEC $EAX", false},
    // the twelve writers
    {"\nCMP $EAX $EBX\nJE L000000003", true},
    {"\nADD $EAX $EBX\nJE L000000003", true},
    {"\nOR $EAX $EBX\nJE L000000003", true},
    {"\nAND $EAX $EBX\nJE L000000003", true},
    {"\nSUB $EAX $EBX\nJE L000000003", true},
    {"\nXOR $EAX $EBX\nJE L000000003", true},
    {"\nTEST $EAX c1\nJE L000000003", true},
    {"\nIDIV $ECX\nJE L000000003", true},
    {"\nIMUL $EAX c3\nJE L000000003", true},
    {"\nSHL $EAX c3\nJE L000000003", true},
    {"\nSAR $EAX c##s20#00000003$\nJE L000000003", true},
    {"\nSAHF\nJB L000000003", true},
    // neither: the scan goes on, across labels, calls and returns
    {"\nMOV $EAX g040:000002\nCMP $EAX $EBX", true},
    {"\nMOV $EAX g040:000002\nJNE L000000001", false},
    {"\nlabel L000000001\nJNE L000000001", false},
    {"\nCALL c0x08049000\nPOP $EAX\nRET\nCMP $EAX $EBX", true},
    {"\nPUSH $EAX\nNEG $EAX\nNOT $EAX\nMOVZX $EAX $AL\nCDQ\nJL L000000001", false},
    {"\nFLD g040\nFCOMP g041\nFNSTSW $AX\nSAHF\nJA L000000001", true},
    {"\nPUSHAD\nPOPAD\nalign 16\nFSTP $ST1\nJG L000000001", false},
    {"\n/OV g040:000002 $EAX\nJE L000000001", false},
    {"\n/E L000000001\nCMP $EAX $EBX", true},
    {"\nINCX $EAX", true},
    // a shift by CL keeps every flag when CL is 0
    {"\nSHL $EAX $CL\nJE L000000003", false},
    {"\nSAR $EAX $CL\nCMP $EAX $EBX\nJE L000000003", true},
    {nullptr, false},
};

TEST(Peephole, FlagsDeadAfter) {
  // Both spellings are 25 bytes long, so everything after the first line stays at the same offset
  // whether or not it is rewritten.
  const std::string zero = "MOV $EBX c##s20#00000000$";
  const std::string xored = "XOR $EBX $EBX            ";
  for (const FlagCase* c = kFlagCases; c->after != nullptr; c++) {
    std::string in = "\n" + zero + c->after;
    std::string expected = "\n" + (c->rewritten ? xored : zero) + c->after;
    PassResult r = runPass(in.c_str());
    ASSERT_EQ(r.code, static_cast<int>(in.size())) << visible(in);
    EXPECT_EQ(visible(r.text), visible(expected)) << "input:\n" << visible(in);
  }
}

// A block as the code generator writes it: a counted loop with a temporary.
TEST(Peephole, CodeGeneratorBlock) {
  // Combines the rewrites in one text. The first MOV may become XOR because the scan passes a MOV,
  // the label and another MOV before it meets ADD, which writes the flags. The last SUB has no
  // reader or writer of flags behind it and reaches the end of the text.
  const char* in =
      "\n"
      "PUSHAD\n"
      "MOV $EAX c##s20#00000000$\n"
      "MOV g032 $EAX\n"
      "label L000000001\n"
      "MOV $EAX g032\n"
      "ADD $EAX c##s20#00000001$\n"
      "MOV g001:000004 $EAX\n"
      "MOV g032 $EAX\n"
      "CMP $EAX c##s20#0000000A$\n"
      "JL L000000001\n"
      "MOV $EBX c##s20#00000000$\n"
      "SUB $EBX c##s20#FFFFFFFF$\n"
      "FST  g002:000005\n"
      "FSTP g002:000006\n"
      "POPAD\n"
      "RET\n";
  // Only versioned stores die: g001:000004 is never read and goes, while both stores to g032 stay
  // because they carry no version. The compare with a constant is no candidate and stays as it is.
  const char* expected =
      "\n"
      "PUSHAD\n"
      "XOR $EAX $EAX            \n"
      "MOV g032 $EAX\n"
      "label L000000001\n"
      "MOV $EAX g032\n"
      "INC $EAX $EAX            \n"
      "/OV g001:000004 $EAX\n"
      "MOV g032 $EAX\n"
      "CMP $EAX c##s20#0000000A$\n"
      "JL L000000001\n"
      "XOR $EBX $EBX            \n"
      "INC $EBX $EBX            \n"
      "/ST  g002:000005\n"
      "FSTP g002:000006\n"
      "POPAD\n"
      "RET\n";
  PassResult r = runPass(in);
  ASSERT_EQ(r.code, static_cast<int>(strlen(in)));
  EXPECT_EQ(visible(r.text), visible(expected));
}

// ---- failures ----

TEST(Peephole, SixteenTokensPassSeventeenFail) {
  // The mnemonic counts as a token: CMP and the letters a to o make 16, and adding p makes 17.
  const char* sixteen = "\nCMP a b c d e f g h i j k l m n o\n";
  EXPECT_EQ(runPass(sixteen).code, static_cast<int>(strlen(sixteen)));

  // In the first row the leading line break and the MOV line with its own break take 15 bytes, so
  // the CMP line starts at offset 15. The last row has no leading break and fails at offset 0.
  struct {
    const char* text;
    int errorLine;  // byte offset of the line errorPos must name
  } rows[] = {
      {"\nMOV $EAX g001\nCMP a b c d e f g h i j k l m n o p\nRET\n", 15},
      {"\n/ a b c d e f g h i j k l m n o p\n", 1},  // dead lines are split too
      {"CMP a b c d e f g h i j k l m n o p", 0},
  };
  for (const auto& row : rows) {
    PassResult r = runPass(row.text);
    EXPECT_EQ(r.code, kErrTokens) << row.text;
    // This compares pointers, not characters: errorPos must be the very address of the failing
    // line in the input.
    EXPECT_EQ(r.errorPos, row.text + row.errorLine) << row.text;
  }
}

TEST(Peephole, OutputRoomIsBounded) {
  const char* text = "\nMOV $EAX g001\nRET\n";  // 19 bytes and the NUL
  const long length = static_cast<long>(strlen(text));
  // The smallest room that works is 20 bytes, the text and its NUL. The guard bytes in runPass
  // show that an exact fit writes nothing beyond it.
  EXPECT_EQ(runPass(text, length + 1).code, length);

  // errorLine is the offset of the first line that no longer fits with its line break. RET starts
  // at 15 and ends with its break at 19, so 18 bytes of room fail there; 10 bytes already cut the
  // MOV line at offset 1, and with none even the empty first line fails.
  struct {
    long room;
    int errorLine;
  } rows[] = {
      {length, 19},  // only the NUL is missing: the empty last line
      {length - 1, 15},
      {10, 1},
      {0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.room);
    PassResult r = runPass(text, row.room);
    EXPECT_EQ(r.code, kErrMargin);
    EXPECT_EQ(r.errorPos, text + row.errorLine);
  }
}

TEST(Peephole, EmptyText) {
  PassResult r = runPass("");
  EXPECT_EQ(r.code, 0);
  // The buffer starts out full of '#', so an empty string here means that the NUL is written for
  // an empty input as well.
  EXPECT_EQ(r.text, "");
}

}  // namespace
