// Every fixed capacity, at its limit and one past it. The past case must end with its code or
// message and exit status 1, never with a crash or a write past a buffer (the sanitizer build
// runs these too). Programs are generated here; the op text and the code blocks, which no
// source fills to the byte, are driven through the driver's own routines. The limits inside a
// back-end pass are tested beside it (tests/unit/codegen and tests/unit/asm limits_test.cpp).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/state.h"
#include "driver/setup.h"
#include "check.h"
#include "run_util.h"
#include "text/text.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// One program and what it must give. A failing case (status 1) checks the start of standard
// output; a run checks the program's own output; a "va" or "na" case that succeeds checks
// that its text contains `expect`.
struct Case {
  std::string name;
  std::string source;
  std::string mode;     // "", "va" or "na"
  int status;
  std::string expect;
};

int fileCounter = 0;

RunResult runCase(const Case& c) {
  std::string path = writeTempFile("limit" + std::to_string(fileCounter++) + ".src", c.source);
  return runLinejit(path + (c.mode.empty() ? "" : " " + c.mode), 60);
}

void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    RunResult r = runCase(c);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out.substr(0, 200) << r.err;
    // A sanitizer report or a crash would show here; a failure has its located error.
    EXPECT_TRUE(onlyLocatedMessages(r.err, c.status != 0)) << c.name << ":\n" << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.out.substr(0, c.expect.size()), c.expect) << c.name;
    } else if (c.mode.empty()) {
      EXPECT_EQ(programOutput(r.out), c.expect) << c.name;
    } else {
      EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.name;
    }
  }
}

// The text a "va" or "na" run prints, without the line break the driver adds.
std::string printedText(const std::string& source, const char* mode) {
  RunResult r = runCase({"measure", source, mode, 0, ""});
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 200);
  return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
}

const std::string kSyntax = "norik: syntax error : ";

// Macros that reach capacities no source of 65,535 bytes reaches by itself: name0 is base and
// nameK is name(K-1) + name(K-1), an expression of 2^K leaves.
std::string doubling(const std::string& name, const std::string& base, int k) {
  std::string s = name + "0 :== " + base + " ; ";
  for (int i = 1; i <= k; i++)
    s += name + std::to_string(i) + " :== " + name + std::to_string(i - 1) + " + " + name +
         std::to_string(i - 1) + " ; ";
  return s;
}

// An expression of n leaves (n > 0) made of the macros of doubling: one for each bit of n.
std::string leaves(const std::string& name, int n) {
  std::string s;
  for (int j = 0; n; j++, n >>= 1)
    if (n & 1) s += (s.empty() ? "" : " + ") + name + std::to_string(j);
  return s;
}

// Statements that call rgb n times (n > 0): about 408 bytes of asm text each, and no constant
// that would take room in scratch. Each statement has at most 1024 calls, whose results and
// sums stay within the 4095 temporaries of one statement.
std::string rgbCalls(int n) {
  std::string s = "a = 1 ; " + doubling("R", "rgb ( a , a , a )", 10);
  for (int i = 0; i < n >> 10; i++) s += "x = R10 ; ";
  if (n & 1023) s += "x = " + leaves("R", n & 1023) + " ; ";
  return s;
}

// ---------------------------------------------------------------------------------------
// Front end

TEST(Limits, Source65535Bytes) {
  // Blanks in front of one call; past the limit its ")" is cut off.
  const std::string call = "printi ( 7 )";
  auto source = [&](int size) { return std::string(size - call.size(), ' ') + call; };
  checkCases({
      {"65,535 bytes", source(kSourceMax), "", 0, "7"},
      {"65,536 bytes", source(kSourceMax + 1), "", 1, kSyntax + "printi ( 7"},
  });
}

TEST(Limits, Macros) {
  auto defs = [](int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "m" + std::to_string(i) + " :== " + std::to_string(i) + " ; ";
    return s;
  };
  checkCases({
      {"256 macros", defs(256) + "printi ( m255 )", "", 0, "255"},
      {"257 macros", defs(257) + "printi ( m255 )", "", 1, "norik error : i=-999, p0: m256 :== 256"},
      {"self-recursive macro", "M :== M + 1 ; x = M", "", 1, "norik error : i=-999, p0:"},
      {"macros calling each other", "A :== B + 1 ; B :== 2 ; C :== A ; A :== C ; x = A", "", 0,
       ""},
      {"mutually recursive macros", "B :== 1 ; A :== B + C ; C :== A * 2 ; x = C", "", 1,
       "norik error : i=-999, p0:"},
  });
}

TEST(Limits, FrontEndWorkBuffers) {
  // Each macro doubles its predecessor: A12 is 4096 ones (folded to one constant), A21 needs
  // more than the 16 MiB of a work buffer.
  auto ones = [](int k) { return doubling("A", "1", k) + "printi ( A" + std::to_string(k) + " )"; };
  checkCases({
      {"4096 ones", ones(12), "", 0, "4096"},
      {"2,097,152 ones", ones(21), "", 1, "norik error : i=-1, p0: A21 )"},
  });
}

TEST(Limits, OperandStack) {
  // "v = v = ... = 1" keeps every left side on the stack until the last operand: n entries.
  auto chain = [](int n) { return repeat("v = ", n - 1) + "1 printi ( v )"; };
  checkCases({
      {"100 entries", chain(100), "", 0, "1"},
      {"101 entries", chain(101), "", 1, kSyntax + "v = v = v"},
  });
}

TEST(Limits, PendingList) {
  // Each postfix "++" of the variable waits in the pending list until the statement ends.
  auto updates = [](int n) { return "a = 0 y = a" + repeat(" ++", n) + " printi ( a )"; };
  checkCases({
      {"100 updates", updates(100), "", 0, "100"},
      {"101 updates", updates(101), "", 1, kSyntax + "y = a ++ ++"},
  });
}

TEST(Limits, Temporaries) {
  // "y = a + a ... + a" with n operators takes n - 1 temporaries (the last result is y). The
  // first 16 take cells 0 to 15, the 17th and later the cells of their name numbers; the
  // expression compiler's own limit is 4095 (slot 4095 would carry into the number).
  auto sum = [](int n) { return "a = 1 y = a" + repeat(" + a", n) + " printi ( y )"; };
  checkCases({
      {"16 temporaries", sum(17), "", 0, "18"},
      {"17 temporaries", sum(18), "", 0, "19"},
      {"4094 temporaries", sum(4095), "", 0, "4096"},
      {"4095 temporaries", sum(4096), "va", 1, kSyntax + "y = a + a"},
  });
}

TEST(Limits, Scratch1MiB) {
  // Every fold writes a 16-byte constant (24 for a double) into scratch, which holds those of
  // the whole program: 65,535 int folds or 43,690 double folds. A source reaches that only
  // through macros.
  auto folds = [](const char* one, int n, const char* print) {
    return doubling("A", one, 16) + "x = " + leaves("A", n + 1) + " ; " + print + " ( x )";
  };
  checkCases({
      {"65,535 int folds", folds("1", 65535, "printi"), "", 0, "65536"},
      {"65,536 int folds", folds("1", 65536, "printi"), "", 1, kSyntax + "x =  1 + ( ( ( ( ("},
      {"43,690 double folds", folds("1.0", 43690, "printf"), "", 0, "43691.000000"},
      {"43,691 double folds", folds("1.0", 43691, "printf"), "", 1, kSyntax + "x = ( (  1.0  +  1.0  )"},
  });
}

TEST(Limits, ConditionText) {
  // The condition "( i < NAME )" is n bytes; NAME is a variable holding 3.
  auto name = [](int n) { return std::string(n - 8, 'n'); };
  auto ifGoto = [&](int n) {
    return "i = 0 " + name(n) + " = 3 L :: i ++ if ( i < " + name(n) + " ) goto L printi ( i )";
  };
  auto loop = [&](int n) {
    return "i = 0 " + name(n) + " = 3 while ( i < " + name(n) + " ) { i ++ } printi ( i )";
  };
  // The jump lowering compiles "$=" + condition + "\n" in a 4096-byte buffer with its NUL:
  // 4092 bytes. The while pass keeps the condition with a blank on either side, at most
  // 4095 bytes, and so lets through one of 4093 that the jump lowering then refuses.
  checkCases({
      {"if goto, 4092 bytes", ifGoto(4092), "", 0, "3"},
      {"if goto, 4093 bytes", ifGoto(4093), "", 1, kSyntax + "if ( i < nnn"},
      {"while, 4092 bytes", loop(4092), "", 0, "3"},
      {"while, 4093 bytes", loop(4093), "", 1, kSyntax + "if    !( i < nnn"},
      {"while, 4094 bytes", loop(4094), "", 1, "norik error : i=-999, p0: while ( i < nnn"},
  });
}

TEST(Limits, NameTable) {
  // 65,535 names: x, y, 258 statements of 254 temporaries each ("y = X8" has 255 additions,
  // the last of which writes y) and the variables v0, v1, ... The last name is number 65,534,
  // slot g65566.
  auto names = [](int variables) {
    std::string s = "x = 1 ; " + doubling("X", "x", 8) + repeat("y = X8 ; ", 258);
    for (int i = 0; i < variables; i++) s += "v" + std::to_string(i) + " = 1 ; ";
    return s;
  };
  checkCases({
      {"65,535 names", names(1), "va", 0, "s2cp_s20 g65566 c##s20#00000001$\nn0sysRet"},
      {"65,536 names", names(2), "va", 1, "norik error : i=-5, p0:=2 = v1 "},
  });
}

TEST(Limits, OpTextToTheByte) {
  // The front end's output ends where its buffer does: with room for the text and its NUL it
  // succeeds, one byte less fails -1. No source fills the 4 MiB op text itself (the name table
  // is full first), so this runs the front end on a buffer of the text's own size.
  static Compiler c;
  if (!c.source) setUpFrontEnd(&c);
  const std::string source = repeat("x = 1 ", 1500) + "asm \"/" + std::string(5000, 'x') + "\" printi ( 7 )";
  GuardedBuffer out(kOpTextSize);
  int length = frontEnd(source.c_str(), out.bytes, out.end(), &c.fe);
  ASSERT_GT(length, 5000);
  for (int room : {length + 1, length}) {
    resetCompiler(&c);
    GuardedBuffer exact(room);
    int r = frontEnd(source.c_str(), exact.bytes, exact.end(), &c.fe);
    EXPECT_EQ(r, room == length ? kErrMargin : length) << room;
    EXPECT_TRUE(exact.guardIntact()) << room;
  }
}

// The number of rgb calls whose asm text ends between size - 1000 and size bytes, found by
// bisection (a call costs about 408 bytes, a little more or less with its statement's shape).
int callsToFill(int size) {
  auto length = [](int calls) {
    RunResult r = runCase({"measure", rgbCalls(calls), "na", 0, ""});
    return r.status == 0 ? static_cast<int>(r.out.size()) - 1 : INT_MAX;
  };
  int low = 1, high = size / 300;   // length(low) < size - 1000 <= length(high)
  while (high - low > 1) {
    int mid = (low + high) / 2;
    (length(mid) < size - 1000 ? low : high) = mid;
  }
  EXPECT_LT(length(high), size) << "no count of calls fills " << size << " bytes";
  return high;
}

TEST(Limits, AsmText8MiB) {
  // The code generator needs its line margin in front of every op line, the last one
  // (n0sysRet) included: that line may start at kAsmTextSize - 257 but not one later. Calls
  // fill the text; an alignment with a padded operand ("n1align 00...01") places n0sysRet
  // exactly.
  const std::string exitLines = repeat("FSTP $ST0\n", 6) + "POPAD\nRET\n";
  auto source = [](int calls, int pad) {
    return rgbCalls(calls) + "asm \"n1align " + std::string(pad, '0') + "1\"";
  };
  auto exitAt = [&](int calls, int pad) {
    std::string text = printedText(source(calls, pad), "na");
    EXPECT_EQ(text.substr(text.size() - exitLines.size()), exitLines);
    return static_cast<int>(text.size() - exitLines.size());
  };
  const int lastStart = kAsmTextSize - kLineMargin - 1;
  int calls = callsToFill(lastStart - 500);
  int pad = lastStart - exitAt(calls, 0);
  ASSERT_GT(pad, 0);
  ASSERT_LT(pad, 2000);
  ASSERT_EQ(exitAt(calls, pad), lastStart);
  checkCases({
      {"n0sysRet at the last place", source(calls, pad), "", 0, ""},
      {"n0sysRet one byte later", source(calls, pad + 1), "", 1, "pelta error : i=-1, p0:n0sysRet"},
  });
}

// ---------------------------------------------------------------------------------------
// Back end, through whole programs

TEST(Limits, VariablesAndLabelsPastTheOldTables) {
  // The data area has a cell for every name number and the assembler a label for every label
  // number of the typing pass, so whatever the typing pass numbers runs: a thousand variables
  // (up to g1031), and as many labels as fit in the source.
  auto vars = [](int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "v" + std::to_string(i) + " = " + std::to_string(i) + " ";
    return s + "printi ( v" + std::to_string(n - 1) + " )";
  };
  auto labels = [](int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "a" + std::to_string(i) + " :: ";
    return s + "printi ( 7 )";
  };
  checkCases({
      {"1000 variables", vars(1000), "", 0, "999"},
      {"1000 variables, va", vars(1000), "va", 0, "s2cp_s20 g1031 c##s20#000003E7$"},
      {"7000 labels", labels(7000), "", 0, "7"},
  });
}

TEST(Limits, CodeOfAProgram) {
  // Each group pads the code to the next multiple of 256 bytes. 254 groups still fit the
  // first code block at the mapping's start, where a program's code always went; 255 go to
  // the large block behind the data area, and so do the pool constants behind 240 groups.
  auto groups = [](int n) {
    return "x = 0 " + repeat("asm \"n1align 256\" x ++ ", n) + "printi ( x )";
  };
  auto constants = [](int n) {
    return "x = 0 y = 0.5 " + repeat("asm \"n1align 256\" x ++ ", 240) + repeat("z = y + 1.5 ", n) +
           "printf ( z )";
  };
  checkCases({
      {"254 groups", groups(254), "", 0, "254"},
      {"255 groups", groups(255), "", 0, "255"},
      {"2000 groups", groups(2000), "", 0, "2000"},
      {"140 pool constants", constants(140), "", 0, "2.000000"},
      {"200 pool constants", constants(200), "", 0, "2.000000"},
  });
}

TEST(Limits, SixteenTokensOnAnOpLine) {
  // A verbatim op line reaches the code generator's splitter unchanged. A dead line is
  // still split; a live one with 16 tokens passes the splitter and fails its operand count.
  auto dead = [](int tokens) { return "asm \"/" + repeat(" t", tokens - 1) + "\" printi ( 7 )"; };
  checkCases({
      {"dead line of 16 tokens", dead(16), "", 0, "7"},
      {"dead line of 17 tokens", dead(17), "", 1, "pelta error : i=-2, p0: /"},
      {"op line of 16 tokens", "asm \"n1label" + repeat(" L1", 15) + "\"", "", 1,
       "pelta error : i=-4, p0:n1label L1"},
      {"op line of 17 tokens", "asm \"n1label" + repeat(" L1", 16) + "\"", "", 1,
       "pelta error : i=-2, p0:n1label L1"},
  });
}

TEST(Limits, LongOperandsOfVerbatimLines) {
  // Operands copied from a verbatim line can be longer than the line margin; near the end
  // of the asm text they must fail -1 instead of running past it. Calls fill the text to
  // 1,000 to 2,000 bytes short of its 8 MiB.
  const std::string fill = rgbCalls(callsToFill(kAsmTextSize - 1000));
  const std::string zeros(2500, '0');
  checkCases({
      {"align", fill + "asm \"n1align " + zeros + "1\"", "", 1, "pelta error : i=-1, p0:n1align 000"},
      {"label", fill + "asm \"n1label L" + zeros + "1\"", "", 1, "pelta error : i=-1, p0:n1label L000"},
      {"jump", fill + "asm \"n1jmp L" + zeros + "1\"", "", 1, "pelta error : i=-1, p0:n1jmp L000"},
      {"call", fill + "asm \"n1call_ext c0x" + zeros + "1\"", "", 1,
       "pelta error : i=-1, p0:n1call_ext c0x000"},
      {"label early on", "asm \"n1label L" + zeros + "1\" printi ( 7 )", "", 0, "7"},
  });
}

TEST(Limits, CodeBlocks) {
  // assembleCode: code that fits the first block goes there; code that outgrows it goes to
  // the large block, whose end fails -1 like the first's. A five-byte MOV may start while
  // more than the line margin (256 bytes) is left.
  static Compiler c;
  if (!c.source) {
    setUpFrontEnd(&c);
    ASSERT_TRUE(setUpBackEnd(&c, RunPlace::kHeap));
  }
  auto fitting = [](int size) { return (size - kLineMargin - 1) / 5 + 1; };
  struct Row {
    const char* name;
    int moves;
    int size;       // or the error code
    bool large;     // in the large block
  } rows[] = {
      {"first block full", fitting(kCodeBlockSize), 5 * fitting(kCodeBlockSize), false},
      {"one more: the large block", fitting(kCodeBlockSize) + 1, 5 * (fitting(kCodeBlockSize) + 1), true},
      {"large block full", fitting(kLargeCodeSize), 5 * fitting(kLargeCodeSize), true},
      {"one more than both", fitting(kLargeCodeSize) + 1, kErrMargin, true},
  };
  for (const Row& row : rows) {
    resetCompiler(&c);
    std::string text = repeat("MOV $EAX c7\n", row.moves);
    char* asmText = c.be.finalAsm;
    c.be.finalAsm = const_cast<char*>(text.c_str());
    EXPECT_EQ(assembleCode(&c), row.size) << row.name;
    EXPECT_EQ(c.entry, row.large ? c.mem.largeCode : c.mem.code) << row.name;
    c.be.finalAsm = asmText;
  }
}

}  // namespace
