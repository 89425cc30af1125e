// The two diagnostic modes end to end: "va" prints the op text, "na" the asm text after the
// peephole pass. Expected texts are worked out by hand from the lowering, typing, code
// generation and peephole rules; built-in entry addresses vary per build and are masked, the
// save-area addresses are written relative to the runtime context that the call pushes.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_util.h"
#include "check.h"

namespace {

// Runs linejit in a mode on source text; the output with built-in entries masked.
std::string runMode(const std::string& source, const char* mode, int* status = nullptr) {
  // The counter gives each call its own file name, so one run never overwrites the source of
  // another in the same process.
  static int counter = 0;
  std::string path = writeTempFile("modes" + std::to_string(counter++) + ".src", source);
  RunResult r = runLinejit(path + " " + mode);
  if (status) *status = r.status;
  std::string out = r.out;
  // "PUSH c0x%08X" carries the context address B; "Q[n]" becomes "Q[B+k]".
  std::smatch m;
  long base = 0;
  // The match object points into out, so the base is read from it before out is assigned the
  // masked text. Output without a context push, such as a program with no call or a "va" dump,
  // leaves base at 0.
  if (std::regex_search(out, m, std::regex("PUSH c0x([0-9A-F]{8})\n"))) {
    base = std::stol(m[1].str(), nullptr, 16);
    out = std::regex_replace(out, std::regex("PUSH c0x[0-9A-F]{8}\n"), "PUSH c0xBBBBBBBB\n");
  }
  std::string masked;
  // The pushed address is hexadecimal but the save-area addresses are decimal: after PUSH
  // c0x00001000, Q[4104] becomes Q[B+8].
  std::regex q("Q\\[([0-9]+)\\]");
  auto it = std::sregex_iterator(out.begin(), out.end(), q);
  // Everything in out before last has already been carried over to masked; out itself must stay
  // unchanged while the iterator walks it.
  size_t last = 0;
  for (; it != std::sregex_iterator(); ++it) {
    masked += out.substr(last, it->position() - last);
    masked += "Q[B+" + std::to_string(std::stol((*it)[1].str()) - base) + "]";
    last = it->position() + it->length();
  }
  // The tail after the final match; with no match at all this copies the whole output.
  masked += out.substr(last);
  // Both spellings are needed: CALL stands in the asm text and n1call_ext in the op text. $1 puts
  // the matched prefix back, so only the eight digits are lost.
  return std::regex_replace(masked, std::regex("(CALL |n1call_ext )c0x[0-9a-fA-F]{8}"), "$1c0x########");
}

// Six zeros fill six of the eight x87 registers, which leaves two for working values. A value
// pushed on top shifts the others by one, so $f01 is written as $ST2 while a result lies above it.
const char* const kEntry = "\nPUSHAD\nFLDZ\nFLDZ\nFLDZ\nFLDZ\nFLDZ\nFLDZ\n";
// Six pops balance the six FLDZ of the entry, so the x87 stack is left as it was found.
const char* const kExit = "FSTP $ST0\nFSTP $ST0\nFSTP $ST0\nFSTP $ST0\nFSTP $ST0\nFSTP $ST0\nPOPAD\nRET\n\n";

// Each FSTP pops the top, so the old top lands at B+0 and the deepest value at B+40. The reloads
// run from B+40 down to B+0, which puts every value back in its old place. POP drops the pushed
// context address before POPAD restores the integer registers.
const char* const kCall =
    "FSTP Q[B+0]\nFSTP Q[B+8]\nFSTP Q[B+16]\nFSTP Q[B+24]\nFSTP Q[B+32]\nFSTP Q[B+40]\n"
    "PUSHAD\nPUSH c0xBBBBBBBB\nCALL c0x########\nPOP $EAX\nPOPAD\n"
    "FLD Q[B+40]\nFLD Q[B+32]\nFLD Q[B+24]\nFLD Q[B+16]\nFLD Q[B+8]\nFLD Q[B+0]\n";

struct Golden {
  const char* what;
  const char* source;
  std::string text;  // the whole output
};

// Constants show their type and bits: 2.5 is the double 4004000000000000, and 3 is the int
// 00000003.
TEST(Modes, VaGoldenDump) {
  // Register variables are typed by their names; the if block's jump is negated (> gives <=).
  const Golden c{"double and int register variables, a double if block",
                 "$f01 = 2.5 ;\nd = $f01 * 2.0 ;\n$i00 = 3 ;\nif ( d > 4.0 ) { $i00 ++ ; }\n",
                 "\nn0sysEnt\n"
                 "s2cp_f40 f001 c##f40#4004000000000000$\n"
                 "s3mul_f40 g032 f001 c##f40#4000000000000000$\n"
                 "s2cp_s20 i000 c##s20#00000003$\n"
                 "s4cjmp_f40 g032 c##f40#4010000000000000$ 4 L000000000\n"
                 "s3add_s20 i000 i000 c##s20#00000001$\n"
                 "n1label L000000000\n"
                 "n0sysRet\n\n"};
  int status = -1;
  std::string out = runMode(c.source, "va", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, c.text) << c.what << "\nexpected:\n" << visible(c.text) << "actual:\n" << visible(out);
}

TEST(Modes, NaGoldenDumps) {
  // In the second case the temporary takes g033, which is why b is g034; its dropped store remains
  // visible as a /OV line. In the third, SAHF copies the x87 result into the flags as an unsigned
  // compare would set them, hence JBE and not JLE. In the last, x is known to be 0, so 0 < 3 needs
  // no test before the loop, and the only compare stands at its end.
  const Golden cases[] = {
      {"a copy and an increment: the cached load is left out, ADD of 1 becomes INC",
       "x = 5 ; y = x + 1 ;\n",
       std::string(kEntry) +
           "MOV $EAX c##s20#00000005$\n"
           "MOV g032 $EAX\n"
           "INC $EAX $EAX            \n"
           "MOV g033 $EAX\n" + kExit},
      {"a temporary that nothing reads loses its store; the temporary takes a name number",
       "a = 2 ; b = a * 3 + a ;\n",
       std::string(kEntry) +
           "MOV $EAX c##s20#00000002$\n"
           "MOV g032 $EAX\n"
           "IMUL $EAX c##s20#00000003$\n"
           "/OV g000:000000 $EAX\n"
           "ADD $EAX g032\n"
           "MOV g034 $EAX\n" + kExit},
      {"x87 register variables: stores kept on the stack as FST, a double compare-and-jump",
       "$f01 = 2.5 ;\nd = $f01 * 2.0 ;\n$i00 = 3 ;\nif ( d > 4.0 ) { $i00 ++ ; }\n",
       std::string(kEntry) +
           "FLD c##f40#4004000000000000$\n"
           "FST  $ST2\n"
           "FMUL c##f40#4000000000000000$\n"
           "FST  g032\n"
           "MOV $EBX c##s20#00000003$\n"
           "FCOMP c##f40#4010000000000000$\n"
           "FNSTSW $AX\n"
           "SAHF\n"
           "JBE L000000000\n"
           "INC $EBX $EBX            \n"
           "label L000000000\n" + kExit},
      {"the road of one program: the settled entry test, the call sequence, XOR and INC",
       "x = 0 ;\nwhile ( x < 3 ) { printi ( x ) ; x ++ ; }\n",
       std::string(kEntry) +
           "XOR $EAX $EAX            \n"
           "MOV g032 $EAX\n"
           "label L000000001\n"
           "MOV $EAX g032\n"
           "MOV i240 $EAX\n" + kCall +
           "MOV $EAX g032\n"
           "INC $EAX $EAX            \n"
           "MOV g032 $EAX\n"
           "CMP $EAX c##s20#00000003$\n"
           "JL L000000001\n"
           "label L000000002\n"
           "label L000000000\n" + kExit},
  };
  for (const Golden& c : cases) {
    int status = -1;
    std::string out = runMode(c.source, "na", &status);
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(out, c.text) << c.what << "\nexpected:\n" << visible(c.text) << "actual:\n" << visible(out);
  }
}

// The first token of every line of the "na" output between the entry and exit sequences,
// blank-separated; removed lines show as "/OV" or "/ST".
std::string bodyMnemonics(const std::string& na) {
  // Extraction fails on a blank line, so the empty lines around the dump add no word.
  std::vector<std::string> words;
  std::istringstream in(na);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string first;
    if (l >> first) words.push_back(first);
  }
  const std::vector<std::string> entry = {"PUSHAD", "FLDZ", "FLDZ", "FLDZ", "FLDZ", "FLDZ", "FLDZ"};
  const std::vector<std::string> exit = {"FSTP", "FSTP", "FSTP", "FSTP", "FSTP", "FSTP", "POPAD", "RET"};
  // The size test comes first because the two comparisons would otherwise read outside words. An
  // empty program body has exactly 7 + 8 = 15 words and passes.
  if (words.size() < entry.size() + exit.size() ||
      !std::equal(entry.begin(), entry.end(), words.begin()) ||
      !std::equal(exit.begin(), exit.end(), words.end() - exit.size()))
    return "no entry and exit sequence in: " + na;
  std::string body;
  // The size check above keeps the unsigned subtraction from wrapping.
  for (size_t i = entry.size(); i < words.size() - exit.size(); ++i) body += (body.empty() ? "" : " ") + words[i];
  return body;
}

// The mnemonics are one string with single blanks, compared whole with what bodyMnemonics returns.
struct OpSequence {
  const char* what;
  const char* source;
  const char* mnemonics;
};

// XOR changes flags that MOV leaves alone, and INC keeps the carry that ADD sets, which is why a
// following jump blocks both rewrites. In the accumulator case x goes 0, -1, -2, -1 in $EAX: three
// of four stores die and the last MOV stays. In the compare case e is still on the x87 stack, so d
// < e is tested as e > d, giving SETA.
const OpSequence kOpSequences[] = {
    {"zero into a register becomes XOR, register increment and decrement INC and DEC",
     "$i00 = 0 ; $i00 ++ ; $i01 = $i00 - 1 ;", "XOR INC MOV DEC"},
    {"a jump right after the MOV or ADD may read the flags: both stay",
     "$i00 = 0 ; goto a ; a :: $i01 = 1 ; $i01 ++ ; goto b ; b ::", "MOV JMP label MOV ADD JMP label"},
    {"accumulator form: stores overwritten in the block die, -1 turns ADD into DEC and SUB into INC",
     "x = 0 ; x -= 1 ; x += -1 ; x -= -1 ;", "XOR /OV DEC /OV DEC /OV INC MOV"},
    {"of two temporaries only the one read keeps its store; cached sources are exchanged",
     "a = 2 ; b = ( a + 1 ) * ( a + 2 ) ;", "MOV MOV INC MOV MOV ADD /OV IMUL MOV"},
    {"negation and complement are single instructions",
     "x = 5 ; y = - x ; z = ! x ; w = ~ x ;", "MOV MOV NEG MOV MOV NOT MOV MOV NOT MOV"},
    {"a double compare loads the last store's value and swaps the condition",
     "d = 1.5 ; e = 2.5 ; $i00 = d < e ;", "FLD FSTP FLD FST FCOMP FNSTSW SAHF SETA MOVZX MOV"},
    {"a double stored before a call and read after it is loaded again: a C function may use "
     "every x87 register, so nothing of the program's may sit on the stack during the call",
     "a = 1.5 ; t = a + a ; printi ( 1 ) ; u = t * 2.0 ;",
     "FLD FST FADD FSTP MOV MOV FSTP FSTP FSTP FSTP FSTP FSTP PUSHAD PUSH CALL POP POPAD "
     "FLD FLD FLD FLD FLD FLD FLD FMUL FSTP"},
    {"an int compare-and-set into a register variable needs no store",
     "a = 1 ; $i02 = a < 7 ;", "MOV MOV CMP SETL MOVZX"},
    {"a variable shift count goes through ECX, a division through CDQ and IDIV",
     "a = 40 ; n = 3 ; b = a >> n ; c = a / n ;", "MOV MOV MOV MOV MOV MOV SAR MOV MOV CDQ IDIV MOV"},
};

TEST(Modes, NaOpSequences) {
  for (const OpSequence& c : kOpSequences) {
    int status = -1;
    std::string out = runMode(c.source, "na", &status);
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(bodyMnemonics(out), c.mnemonics) << c.what << "\nsource: " << c.source << "\n" << out;
  }
}

struct Equivalence {
  const char* what;
  std::vector<const char*> sources;  // all give the same op text
};

TEST(Modes, EquivalentFormsGiveTheSameOpText) {
  // Label numbers are part of the text, so the goto form needs brk, which nothing jumps to, to
  // match the label a while loop places after its test. Macro expansions act as if parenthesized:
  // with a = 2, B * B is 7 * 7 = 49, where plain text pasting would give 4 + 3 * 4 + 3 = 19.
  const Equivalence cases[] = {
      {"a while loop, its if/do form and its goto form",
       {"x = 0 ; while ( x < 5 ) { x += 2 ; } printi ( x ) ;",
        "x = 0 ; if ( x < 5 ) { do { x += 2 ; } while ( x < 5 ) } printi ( x ) ;",
        "x = 0 ; if ! ( x < 5 ) goto out ; top :: x += 2 ; if ( x < 5 ) goto top ; brk :: out :: printi ( x ) ;"}},
      {"a break in an if block of a do loop, and the same with gotos",
       {"i = 0 ; do { i ++ ; if ( i == 3 ) { break ; } } while ( i < 9 )",
        "i = 0 ; top :: i ++ ; if ! ( i == 3 ) goto skip ; goto out ; skip :: if ( i < 9 ) goto top ; out ::"}},
      {"a negated while condition and the opposite comparison",
       {"x = 0 ; while ! ( x > 5 ) { x ++ ; }", "x = 0 ; while ( x <= 5 ) { x ++ ; }"}},
      {"macros, nested ones included, and their expansion",
       {"A :== 3 SQ :== a * a B :== SQ + A a = 2 ; b = B * B ;", "a = 2 ; b = ( ( a * a ) + 3 ) * ( ( a * a ) + 3 ) ;"}},
  };
  for (const Equivalence& c : cases) {
    int status = -1;
    std::string first = runMode(c.sources[0], "va", &status);
    EXPECT_EQ(status, 0) << c.what;
    // Without this, forms that all failed with the same output would count as equivalent.
    EXPECT_NE(first.find("n0sysRet"), std::string::npos) << c.what;
    for (size_t i = 1; i < c.sources.size(); ++i)
      EXPECT_EQ(runMode(c.sources[i], "va"), first) << c.what << "\nform: " << c.sources[i];
  }
}

// The modes stop before the stages that would fail: "va" before the code generator, "na"
// before the assembler, so a program that cannot be built still shows its text.
TEST(Modes, StopBeforeTheFailingStage) {
  int status = -1;
  std::string va = runMode("$i05 = 2 ; x = 10 / $i05 ;", "va", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(va, "\nn0sysEnt\ns2cp_s20 i005 c##s20#00000002$\ns3div_s20 g032 c##s20#0000000A$ i005\nn0sysRet\n\n");
  // The label is never defined, so the jump is printed with its number but no label line follows.
  std::string na = runMode("goto nowhere ;", "na", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(na, std::string(kEntry) + "JMP L000000000\n" + kExit);
}

}  // namespace
