// The modes beside va and na, end to end: the listing's bytes and addresses against objdump's
// decoding of the same bytes, the name table against the cells the va text and the code use,
// the IL text, the check -c and the stage times -t.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_util.h"

namespace {

std::string sourceFile(const std::string& source) {
  static int counter = 0;
  return writeTempFile("explore" + std::to_string(counter++) + ".src", source);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One instruction line of a listing: "ADDRESS  BYTES  ASM".
struct Listed {
  unsigned long address;
  std::string bytes;  // "a1 18 02 01 01", empty for a label
  std::string text;   // the asm line
};

std::vector<Listed> listedLines(const std::string& listing) {
  std::vector<Listed> out;
  std::regex row("([0-9a-f]{8})  ((?:[0-9a-f]{2} ?)*) +(\\S.*)");
  for (const std::string& line : linesOf(listing)) {
    if (line.rfind("; pool:", 0) == 0) break;
    std::smatch m;
    if (line[0] == ';' || !std::regex_match(line, m, row)) continue;
    std::string bytes = m[2].str();
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    out.push_back({std::stoul(m[1].str(), nullptr, 16), bytes, m[3].str()});
  }
  return out;
}

// objdump's decoding of the listed bytes laid at their addresses: address -> (bytes, text).
std::map<unsigned long, std::pair<std::string, std::string>> objdumpOf(const std::vector<Listed>& lines) {
  std::string code;
  for (const Listed& l : lines) {
    std::istringstream in(l.bytes);
    for (std::string b; in >> b;) code += static_cast<char>(std::stoi(b, nullptr, 16));
  }
  std::string bin = writeTempFile("listing.bin", code);
  unsigned long start = lines.empty() ? 0 : lines[0].address;
  char vma[32];
  snprintf(vma, sizeof vma, "0x%lx", start);
  RunResult r = runCommand("objdump -D -b binary -mi386 -M intel --adjust-vma=" + std::string(vma) + " " + bin);
  std::map<unsigned long, std::pair<std::string, std::string>> out;
  std::regex row(" *([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\\s*\t?(.*)");
  for (const std::string& line : linesOf(r.out)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    std::string bytes = m[2].str();
    bytes.pop_back();
    out[std::stoul(m[1].str(), nullptr, 16)] = {bytes, m[3].str()};
  }
  return out;
}

// The mnemonic objdump writes for an asm line's.
std::string expectedMnemonic(const std::string& asmLine) {
  std::string op = asmLine.substr(0, asmLine.find(' '));
  if (op == "PUSHAD") return "pusha";
  if (op == "POPAD") return "popa";
  if (op == "FSTPR") return "fstp";   // -O's FSTP ST(i), in the encoding objdump decodes
  for (char& ch : op) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return op;
}

struct ListingCase {
  const char* what;
  const char* source;
};

const ListingCase kListingCases[] = {
    {"loops, an if and else, a call", "s = 0 ;\nfor ( i = 0 ; i < 30 ; i ++ ) {\n  if ( i % 3 == 0 ) s += i ; else s -= 1 ;\n}\nprinti ( s ) ;\n"},
    {"doubles and their pool", "double d ;\nd = 2.5 ;\nx = 7 ;\nd = d * x + 0.25 ;\nprintf ( d ) ;\n"},
    {"arrays, a switch, a do loop",
     "int a [ 8 ] ;\nk = 3 ;\ndo { a [ k ] = k * k ; k -- ; } while ( k > 0 ) ;\nswitch ( a [ 2 ] ) {\n  case 4 : printi ( 1 ) ; break ;\n"
     "  default : printi ( 2 ) ;\n}\n"},
};

TEST(Explorer, ListingBytesAreTheInstructionsObjdumpDecodes) {
  // Every listed line is one whole instruction: objdump, decoding the listed bytes laid end to
  // end, starts an instruction at each listed address, with the same bytes and mnemonic, and a
  // jump's target is the address the listing gives its label; code and pool are all of it.
  for (const char* tier : {"", "-O "}) {
    for (const ListingCase& c : kListingCases) {
      SCOPED_TRACE(std::string(tier) + c.what);
      std::string path = sourceFile(c.source);
      RunResult r = runLinejit(std::string(tier) + path + " ls");
      ASSERT_EQ(r.status, 0) << r.err;
      std::vector<Listed> lines = listedLines(r.out);
      ASSERT_GT(lines.size(), 20u);
      auto decoded = objdumpOf(lines);
      std::map<std::string, unsigned long> labels;
      for (const Listed& l : lines)
        if (l.text.rfind("label ", 0) == 0) labels[l.text.substr(6)] = l.address;
      size_t instructions = 0;
      for (size_t i = 0; i < lines.size(); i++) {
        const Listed& l = lines[i];
        // Each line starts where the one before ended.
        if (i > 0) {
          EXPECT_EQ(l.address, lines[i - 1].address + (lines[i - 1].bytes.size() + 1) / 3) << l.text;
        }
        if (l.bytes.empty()) continue;
        // An alignment is one-byte NOPs, each an instruction of its own.
        if (l.text.rfind("align ", 0) == 0) {
          EXPECT_TRUE(std::regex_match(l.bytes, std::regex("90( 90)*"))) << l.bytes;
          instructions += (l.bytes.size() + 1) / 3;
          continue;
        }
        instructions++;
        auto it = decoded.find(l.address);
        ASSERT_NE(it, decoded.end()) << "no instruction at " << std::hex << l.address << ": " << l.text;
        EXPECT_EQ(it->second.first, l.bytes) << l.text;
        std::string mnemonic = it->second.second.substr(0, it->second.second.find(' '));
        // objdump has no name for FSTP's register form (D9 D8+i).
        if (l.text.rfind("FSTP $ST", 0) != 0) {
          EXPECT_EQ(mnemonic, expectedMnemonic(l.text)) << l.text << " | " << it->second.second;
        }
        std::smatch m;
        if (l.text[0] == 'J' && std::regex_search(l.text, m, std::regex(" (L[0-9]+)$"))) {
          ASSERT_TRUE(labels.count(m[1].str())) << l.text;
          char target[16];
          snprintf(target, sizeof target, "0x%lx", labels[m[1].str()]);
          EXPECT_NE(it->second.second.find(target), std::string::npos) << l.text << " | " << it->second.second;
        }
      }
      EXPECT_EQ(decoded.size(), instructions);
      // Code and pool together are the size a run reports.
      std::smatch pool, size;
      ASSERT_TRUE(std::regex_search(r.out, pool, std::regex("; pool: ([0-9]+) bytes at ([0-9a-f]{8})\n")));
      std::string run = runLinejit(std::string(tier) + path).out;
      ASSERT_TRUE(std::regex_search(run, size, std::regex("size: ([0-9]+)\n")));
      const Listed& end = lines.back();
      unsigned long codeEnd = end.address + (end.bytes.size() + 1) / 3;
      EXPECT_EQ(std::stoul(pool[2].str(), nullptr, 16), codeEnd);
      EXPECT_EQ(codeEnd - lines[0].address + std::stoul(pool[1].str()), std::stoul(size[1].str()));
      // The asm lines are na's, in its order, dead lines left out.
      std::vector<std::string> live;
      for (const std::string& line : linesOf(runLinejit(std::string(tier) + path + " na").out)) {
        std::string t = std::regex_replace(line, std::regex(" +$"), "");
        if (!t.empty() && t[0] != '/') live.push_back(t);
      }
      ASSERT_EQ(live.size(), lines.size());
      for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].text, live[i]);
    }
  }
}

TEST(Explorer, ListingPutsEachStatementUnderItsSourceLine) {
  // A for loop spread over lines: its update is compiled behind the body and its condition
  // again at the end, each under its own line; the if's two branches under theirs, the jump
  // past the else with the branch before it.
  const char* source =
      "s = 0 ;\n"
      "for ( i = abs ( 0 ) ;\n"
      "      i < 3 ;\n"
      "      i ++ ) {\n"
      "  if ( i == 1 )\n"
      "    s += i ;\n"
      "  else\n"
      "    s -= 2 ;\n"
      "}\n"
      "printi ( s ) ;\n";
  RunResult r = runLinejit(sourceFile(source) + " ls");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> heads;
  for (const std::string& line : linesOf(r.out))
    if (line[0] == ';' && line.rfind("; pool", 0) != 0) heads.push_back(line.substr(2, line.find(':') - 2));
  // The entry code comes first under no heading, the exit code last under "-".
  std::vector<std::string> want = {"1", "2", "3", "5", "6", "8", "4", "3", "10", "-"};
  EXPECT_EQ(heads, want) << r.out;
  EXPECT_NE(r.out.find("; 6:     s += i ;\n"), std::string::npos);
}

// The rows of nm's table after its heading, by name: their five columns each (a row of any
// other count fails the test that reads it).
std::map<std::string, std::vector<std::string>> nameTableRows(const std::string& table) {
  std::map<std::string, std::vector<std::string>> byName;
  std::vector<std::string> rows = linesOf(table);
  for (size_t i = 1; i < rows.size(); i++) {
    std::istringstream in(rows[i]);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    EXPECT_EQ(f.size(), 5u) << rows[i];
    if (f.size() == 5) byName[f[4]] = f;
  }
  return byName;
}

TEST(Explorer, NameTableGivesTheCellsTheTextsUse) {
  // Each name's first value is its own constant, so its cell is the one va stores it to; the
  // address is the one the code's store names; an array's offset is the one na indexes by.
  const char* source =
      "zeta = 111 ;\ndouble mid ;\nmid = 0.5 ;\nalpha = 333 ;\nint a [ 3 ] ;\ndouble m [ 2 ] [ 5 ] ;\n"
      "a [ 1 ] = alpha ;\nm [ 1 ] [ 2 ] = mid ;\nint never ;\nprinti ( zeta + a [ 1 ] ) ;\n";
  std::string path = sourceFile(source);
  RunResult nm = runLinejit(path + " nm");
  ASSERT_EQ(nm.status, 0) << nm.err;
  std::string va = runLinejit(path + " va").out;
  std::string na = runLinejit(path + " na").out;
  std::string ls = runLinejit(path + " ls").out;
  ASSERT_EQ(nm.out.rfind("KIND   TYPE          CELL   ADDRESS   NAME\n", 0), 0u) << nm.out;
  std::map<std::string, std::vector<std::string>> byName = nameTableRows(nm.out);
  struct Want {
    const char* name;
    const char* type;
    const char* store;  // the va line that gives it its first value, CELL standing for the cell
  };
  const Want kWant[] = {
      {"zeta", "int", "s2cp_s20 CELL c##s20#0000006F$"},
      {"alpha", "int", "s2cp_s20 CELL c##s20#0000014D$"},
      {"mid", "double", "s2cp_f40 CELL c##f40#3FE0000000000000$"},
  };
  for (const Want& w : kWant) {
    ASSERT_TRUE(byName.count(w.name)) << nm.out;
    const std::vector<std::string>& f = byName[w.name];
    EXPECT_EQ(f[0], "var");
    EXPECT_EQ(f[1], w.type) << w.name;
    std::string line = std::regex_replace(w.store, std::regex("CELL"), f[2]);
    EXPECT_NE(va.find("\n" + line + "\n"), std::string::npos) << w.name << ": " << line;
    // A store to the cell's value names its address, little-endian, in the code's bytes.
    unsigned long at = std::stoul(f[3], nullptr, 16);
    char le[16];
    snprintf(le, sizeof le, "%02lx %02lx %02lx %02lx", at & 0xff, (at >> 8) & 0xff, (at >> 16) & 0xff, at >> 24);
    EXPECT_TRUE(std::regex_search(ls, std::regex(std::string(le) + " +(MOV|FSTP) " + f[2] + "[ \n]"))) << w.name << " " << le;
  }
  // Declared and never given a value: a row all the same.
  ASSERT_TRUE(byName.count("never"));
  EXPECT_EQ(byName["never"][1], "int");
  ASSERT_TRUE(byName.count("a") && byName.count("m")) << nm.out;
  EXPECT_EQ(byName["a"], (std::vector<std::string>{"array", "int[3]", "a0000", "A0", "a"}));
  EXPECT_EQ(byName["m"], (std::vector<std::string>{"array", "double[2][5]", "a0001", "A16", "m"}));
  EXPECT_NE(na.find("+A16]"), std::string::npos);
  // No hidden names: temporaries, switch values and register variables have no row.
  for (const auto& [name, f] : byName) EXPECT_NE(name[0], '$') << name;
}

TEST(Explorer, NameTableGivesEachFunctionItsEntryAndSlots) {
  // A function's row is its entry (the address of its label in the listing), its parameters
  // and own variables the slots its op lines name, at the frame places its asm lines address.
  const char* source =
      "int total = 0 ;\ndouble scale ( double x , int k ) {\n  y = x * k ;\n  total += k ;\n  return y ;\n}\n"
      "z = scale ( 1.5 , 2 ) ;\nprinti ( int ( z ) + total ) ;\n";
  std::string path = sourceFile(source);
  RunResult nm = runLinejit(path + " nm");
  ASSERT_EQ(nm.status, 0) << nm.err;
  std::string va = runLinejit(path + " va").out;
  std::string na = runLinejit(path + " na").out;
  std::string ls = runLinejit(path + " ls").out;
  std::map<std::string, std::vector<std::string>> byName = nameTableRows(nm.out);
  ASSERT_TRUE(byName.count("scale") && byName.count("scale.x") && byName.count("scale.k") && byName.count("scale.y")) << nm.out;
  const std::vector<std::string>& fn = byName["scale"];
  EXPECT_EQ(fn[0], "func");
  EXPECT_EQ(fn[1], "double");
  EXPECT_EQ(fn[2], "F0001");
  EXPECT_NE(ls.find(fn[3] + "  "), std::string::npos) << fn[3];
  EXPECT_TRUE(std::regex_search(ls, std::regex(fn[3] + " +label F0001\n"))) << ls;
  EXPECT_EQ(byName["scale.x"], (std::vector<std::string>{"param", "double", "l0000", "EBP+8", "scale.x"}));
  EXPECT_EQ(byName["scale.k"], (std::vector<std::string>{"param", "int", "l0001", "EBP+16", "scale.k"}));
  const std::vector<std::string>& y = byName["scale.y"];
  EXPECT_EQ(y[0], "local");
  EXPECT_EQ(y[1], "double");
  EXPECT_NE(va.find("s3mul_f40 " + y[2] + " l0000 "), std::string::npos) << y[2];
  EXPECT_NE(na.find("M[$" + y[3] + "]"), std::string::npos) << y[3];
  // The shared variable is main's, with one row; the function's rows name no cell of main.
  ASSERT_TRUE(byName.count("total"));
  EXPECT_EQ(byName["total"][0], "var");
  EXPECT_FALSE(byName.count("scale.total"));
}

TEST(Explorer, IlModePrintsTheStatementPassText) {
  // The example of the IL grammar's own description.
  RunResult r = runLinejit(sourceFile("x = 0 ; y = x * 2 + 3 * 4 ; if ( y & 1 ) goto done ;\nprinti ( y ) ; done ::\n") + " il");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = std::regex_replace(r.out, std::regex("c0x[0-9a-f]{8}"), "c0x########");
  EXPECT_EQ(out,
            "\n=2 = x ##s20#00000000$\n=3 * $00000000 x ##s20#00000002$\n=3 + y $00000000 ##s20#0000000C$\n"
            "=3 & $00001000 y ##s20#00000001$\nifgoto $00001000 ##s20#00000001$ 7 done\n=2 = $if0 y\n"
            "asm \"n1call_ext c0x########\"\n:: done\n\n");
}

struct CheckCase {
  const char* what;
  const char* source;
  int status;
  const char* message;  // a part of the located error, or null for none
};

const CheckCase kCheckCases[] = {
    {"a program that compiles, and would print", "printi ( 42 ) ;\n", 0, nullptr},
    {"a label never defined: va and na pass it, the assembler does not", "x = 1 ;\ngoto nowhere ;\n", 1,
     ":2:6: error: label `nowhere` is never defined"},
    {"the front end refuses", "x = 1 ;\ny = x + ;\n", 1, ":2:7: error:"},
    {"a type error", "double d ;\nd = 1.5 ;\nx = d % 2 ;\n", 1, ":3:"},
};

TEST(Explorer, CheckCompilesThroughTheAssemblerAndRunsNothing) {
  for (const char* tier : {"-c ", "-c -O "}) {
    for (const CheckCase& c : kCheckCases) {
      SCOPED_TRACE(std::string(tier) + c.what);
      RunResult r = runLinejit(std::string(tier) + sourceFile(c.source));
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_EQ(r.out.find("42"), std::string::npos) << "it ran: " << r.out;
      EXPECT_EQ(r.out.find("time:"), std::string::npos);
      if (c.message) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(onlyLocatedMessages(r.err, true)) << r.err;
      } else {
        EXPECT_EQ(r.out + r.err, "");
      }
    }
  }
  // A mode word asks for a text that -c and --html do not print.
  for (const char* args : {"-c PROG va", "--html PROG ls", "-c --html PROG"}) {
    RunResult r = runLinejit(std::regex_replace(args, std::regex("PROG"), sourceFile("x = 1 ;\n")));
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("linejit: "), std::string::npos) << args;
  }
}

TEST(Explorer, TimesLineNamesEachStageThatRan) {
  std::string path = sourceFile("s = 0 ;\nfor ( i = 0 ; i < 1000 ; i ++ ) s += i ;\nprinti ( s ) ;\n");
  RunResult run = runLinejit("-t " + path);
  ASSERT_EQ(run.status, 0);
  // The default lines stay as they are, the stage line follows them.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("499500time: jitc=\\d+, run=\\d+\nsize: \\d+\n"
                                                   "time-us: front=\\d+ typing=\\d+ codegen=\\d+ asm=\\d+ run=\\d+\n")))
      << run.out;
  RunResult quiet = runLinejit("-q -t " + path);
  EXPECT_TRUE(std::regex_match(quiet.out, std::regex("499500time-us: front=\\d+ typing=\\d+ codegen=\\d+ asm=\\d+ run=\\d+\n")))
      << quiet.out;
  // In a mode, standard output holds the text; the line goes to standard error.
  struct ModeTimes {
    const char* mode;
    const char* line;
  };
  const ModeTimes kModes[] = {
      {"va", "time-us: front=\\d+ typing=\\d+\n"},
      {"na", "time-us: front=\\d+ typing=\\d+ codegen=\\d+\n"},
      {"il", "time-us: front=\\d+ typing=\\d+\n"},
      {"ls", "time-us: front=\\d+ typing=\\d+ codegen=\\d+ asm=\\d+\n"},
  };
  for (const ModeTimes& m : kModes) {
    RunResult r = runLinejit("-t " + path + " " + m.mode);
    EXPECT_EQ(r.out, runLinejit(path + " " + m.mode).out) << m.mode;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(m.line))) << m.mode << ": " << r.err;
  }
}

}  // namespace
