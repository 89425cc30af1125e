// statementPass: statement splitting, labels, gotos, asm statements, output bounds.
#include "il_harness.h"

#include <string>
#include <vector>

namespace {

// The IL lines of the worked example, whether it arrives lowered by hand or from source.
std::string workedExampleIl() {
  return lines({
      "=2 = x ##s20#00000000$",
      "ifgoto x ##s20#0000000A$ 3 $L00000003",
      ":: $L00000000",
      "=2 += s x",
      "=1 ++ x",
      "ifgoto x ##s20#0000000A$ 2 $L00000000",
      ":: $L00000002",
      ":: $L00000003",
      "=3 * $00000000 x ##s20#00000002$",
      "=3 + y $00000000 ##s20#0000000C$",
      "=3 & $00001000 y ##s20#00000001$",
      "ifgoto $00001000 ##s20#00000001$ 7 done",
      "=2 double $00002001 y",
      "=3 / z $00002001 ##f40#4004000000000000$",
      ":: done",
  });
}

// The worked example, as the loop and if lowering hand it over (labels 0, 2, 3).
TEST(StatementPass, WorkedExample) {
  const char* lowered =
      " x = 0 ;"
      " if !( x < 10 ) goto $L00000003  $L00000000::"
      " s += x ;"
      " x ++ ;  if ( x < 10 ) goto $L00000000 $L00000002::   $L00000003::"
      " y = x * 2 + 3 * 4 ;"
      " if ( y & 1 ) goto done ;"
      " z = double y / 2.5 ;"
      " done ::";
  expectIl({{lowered, workedExampleIl()}});
}

// Source text through the structural passes and the statement pass.
std::string sourceToIl(const char* source) {
  IlHarness h;
  std::vector<char> a(kHarnessBuffer), b(kHarnessBuffer);
  h.st.nextLabel = scanLabels(source);
  int r = macroPass(source, a.data(), a.data() + a.size(), &h.st);
  if (r >= 0) r = whilePass(a.data(), b.data(), b.data() + b.size(), &h.st);
  if (r >= 0) r = doPass(b.data(), a.data(), a.data() + a.size(), &h.st);
  if (r >= 0) r = ifPass(a.data(), b.data(), b.data() + b.size(), &h.st);
  EXPECT_GE(r, 0) << source;
  std::string il = h.run(b.data());
  EXPECT_GE(h.result, 0) << source;
  return il;
}

TEST(StatementPass, WorkedExampleFromSource) {
  const char* source =
      "x = 0 ;\n"
      "while ( x < 10 ) {\n"
      "  s += x ;\n"
      "  x ++ ; }\n"
      "y = x * 2 + 3 * 4 ;\n"
      "if ( y & 1 ) goto done ;\n"
      "z = double y / 2.5 ;\n"
      "done ::\n";
  EXPECT_EQ(sourceToIl(source), workedExampleIl());
}

TEST(StatementPass, BreakBecomesAPlainGoto) {
  EXPECT_EQ(sourceToIl("do { x ++ ; if ( x == 3 ) { break ; } } while ( x < 5 ) ;"),
            lines({":: $L00000000", "=1 ++ x", "ifgoto x ##s20#00000003$ 1 $L00000003", "goto $L00000002",
                   ":: $L00000003", "ifgoto x ##s20#00000005$ 2 $L00000000", ":: $L00000002"}));
}

TEST(StatementPass, Splitting) {
  expectIl({
      {"", ""},
      {"  // only a comment\n ", ""},
      {";;;", ""},
      {"L1 ::", lines({":: L1"})},
      {"::", ""},
      {"if ::", lines({":: if"})},
      {"x = 1 y = 2", lines({"=2 = x ##s20#00000001$", "=2 = y ##s20#00000002$"})},
      // leftovers compile to nothing: a lone name, braces, "else"
      {"x } { else ;", ""},
      // an if without goto is three expression statements: the assignment is not conditional
      {"if ( c ) x = 1 ;", lines({"=2 = x ##s20#00000001$"})},
      // an unknown operator ends the expression and starts the next statement
      {"x =- 1", ""},
  });
}

TEST(StatementPass, EmptyInputGivesOneLineBreak) {
  IlHarness h;
  EXPECT_EQ(h.run(""), "");
  EXPECT_EQ(h.result, 1);
}

TEST(StatementPass, TemporariesRestartAfterExpressionStatements) {
  expectIl({
      // the low bits are cleared after each expression statement, the running number stays
      {"a = b * c + d ; e = f * g + h",
       lines({"=3 * $00000000 b c", "=3 + a $00000000 d", "=3 * $00001000 f g", "=3 + e $00001000 h"})},
      // a conditional jump keeps them: the next statement continues at 0x1001
      {"if ( p ) goto L a = b * c + d",
       lines({"=2 = $00000000 p", "ifgoto $00000000 ##s20#00000001$ 7 L", "=3 * $00001001 b c",
              "=3 + a $00001001 d"})},
  });
}

TEST(StatementPass, ALongRunOfJumpsRestartsItsTemporaries) {
  // Sixteen jumps use cells 0 to 15; the seventeenth would need cell 16, so it is compiled
  // again from cell 0 (its running number has moved on), and so is what follows it.
  std::string text, expected;
  for (int i = 0; i < 16; i++) {
    char line[96];
    text += "if ( p ) goto L ";
    snprintf(line, sizeof line, "=2 = $%08x p\nifgoto $%08x ##s20#00000001$ 7 L\n", i * 0x1001, i * 0x1001);
    expected += line;
  }
  text += "if ( p ) goto L a = b * c + d";
  expected += lines({"=2 = $00011000 p", "ifgoto $00011000 ##s20#00000001$ 7 L", "=3 * $00012001 b c",
                     "=3 + a $00012001 d"});
  expectIl({{text.c_str(), expected}});
}

TEST(StatementPass, PlainGoto) {
  expectIl({
      {"goto $L00000002 ;", lines({"goto $L00000002"})},
      {"x ++ ; goto done done ::", lines({"=1 ++ x", "goto done", ":: done"})},
      {"goto ::", lines({":: goto"})},
      // "goto" before an operator is the variable of that name
      {"goto = 1", lines({"=2 = goto ##s20#00000001$"})},
      {"goto", ""},
  });
}

TEST(StatementPass, AsmStatements) {
  expectIl({
      {"asm \"n1label L000000001\"", "asm \"n1label L000000001\" "},
      // the next statement continues on the same text line
      {"asm \" s2cp_s20 g001 g002 \" x = 1",
       "asm \" s2cp_s20 g001 g002 \" =2 = x ##s20#00000001$\n"},
      {"asm\t\"\"", "asm \"\" "},
      // "=" takes over the destination of the line behind the asm item
      {"asm \" $00000000 $00000000 \" x = a + b", "asm \" $00000000 $00000000 \" =3 + x a b\n"},
  });
}

TEST(StatementPass, Declarations) {
  expectIl({
      {"int n = 5 ;", lines({"decl int n", "=2 = n ##s20#00000005$"})},
      {"double x ;", lines({"decl double x", "=2 = x ##s20#00000000$"})},
      {"int a = 1 , b , c = a + b", lines({"decl int a", "=2 = a ##s20#00000001$", "decl int b", "=2 = b ##s20#00000000$",
                                         "decl int c", "=3 + c a b"})},
      // a declaration after an asm statement starts a line of its own
      {"asm \"n1align 16\" int q", "asm \"n1align 16\" \ndecl int q\n=2 = q ##s20#00000000$\n"},
      // the old readings: int as a name, the conversion of a parenthesis, of a register, and of
      // a name the program assigns elsewhere
      {"int = 4", lines({"=2 = int ##s20#00000004$"})},
      {"int ( d )", lines({"=2 int $00000000 d"})},
      {"int $i00", lines({"=2 int $00000000 $i00"})},
      {"x = 1 int x", lines({"=2 = x ##s20#00000001$", "=2 int $00000000 x"})},
  });
}

TEST(StatementPass, WrongDeclarations) {
  struct Case {
    const char* source;
    Reason reason;
    long errOffset;
  } cases[] = {
      {"int x , 5", Reason::kDeclNoName, 8},
      {"int x ,", Reason::kDeclNoName, 7},
      {"int sqrt = 1", Reason::kDeclReservedName, 4},
      {"int a , while ;", Reason::kDeclReservedName, 8},
      {"double x = ;", Reason::kDeclNoValue, 9},
      {"int n ; double n", Reason::kDeclTwice, 15},
  };
  for (const Case& c : cases) {
    IlHarness h;
    h.run(c.source);
    EXPECT_EQ(h.result, kErrForm) << c.source;
    EXPECT_EQ(static_cast<int>(h.st.reason), static_cast<int>(c.reason)) << c.source;
    EXPECT_EQ(h.errOffset(), c.errOffset) << c.source;
  }
}

TEST(StatementPass, MalformedAsm) {
  struct Case {
    const char* source;
    long errOffset;
  } cases[] = {
      {"asm x", 0},
      {"asm", 0},
      {"asm\n\"text\"", 0},             // the blank skip stops at a line break
      {"x = 1 ; asm \"no end", 7},     // errPos where the failing statement begins
  };
  for (const Case& c : cases) {
    IlHarness h;
    h.run(c.source);
    EXPECT_EQ(h.result, kErrOperand) << c.source;
    EXPECT_EQ(h.errOffset(), c.errOffset) << c.source;
  }
}

TEST(StatementPass, OutputBound) {
  // 1 + 23 bytes for the first statement; the second does not fit in 40.
  IlHarness fits(48);
  EXPECT_EQ(fits.run("x = 1 y = 2"), lines({"=2 = x ##s20#00000001$", "=2 = y ##s20#00000002$"}));
  IlHarness full(40);
  full.run("x = 1 y = 2");
  EXPECT_EQ(full.result, kErrMargin);
  EXPECT_EQ(full.errOffset(), 6);
  IlHarness none(1);
  none.run("x = 1");
  EXPECT_EQ(none.result, kErrMargin);
}

TEST(StatementPass, OutputBoundInsideLines) {
  // Each form that edits lines already written stops at the bound as well.
  const char* sources[] = {
      "x = a + bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy = a + b",
      "if ( a + b ) goto Lxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
      "if ( a < b ) goto Lxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
      "asm \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"",
      "L12345678901234567890123456789012345678901234567890123456789012345678901234567890 ::",
      "printi ( 1 )",
  };
  for (const char* s : sources) {
    IlHarness h(32);
    h.run(s);
    EXPECT_EQ(h.result, kErrMargin) << s;
    EXPECT_EQ(h.errOffset(), 0) << s;
  }
}

}  // namespace
