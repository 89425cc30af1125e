// The token lists the warnings read are kept from the compile's own macro pass: for every
// program here they must equal the lists of a tokenization of the source and of the macro pass
// run again, entry by entry (text, length, source offset), whichever way the map is taken: as
// it was told, or given up for a run again where the source's tokens cannot be told apart
// (a quoted text holding "//").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/diag.h"
#include "diag/map.h"
#include "driver/setup.h"

namespace {

struct Entry {
  std::string text;
  int src;
  bool operator==(const Entry& o) const { return text == o.text && src == o.src; }
};

std::vector<Entry> entries(const DiagTokens& list) {
  std::vector<Entry> out;
  for (int i = 0; i < list.count; i++) out.push_back({std::string(list.at[i].p, list.at[i].len), list.at[i].src});
  return out;
}

struct Lists {
  std::vector<Entry> source;
  std::vector<Entry> expanded;
};

// The program compiled with the warnings wanted, so the macro pass keeps its map, or without
// them, so that the lists come from a tokenization and a run again.
Lists listsOf(const std::string& program, bool fromCompile) {
  static Compiler c;
  if (!c.source) setUpFrontEnd(&c);
  resetCompiler(&c);
  snprintf(c.source, kSourceBufferSize, "%s", program.c_str());
  diagSetQuiet(true);
  diagBegin("prog.src", c.source, &c.fe, &c.be, fromCompile, false);
  EXPECT_GE(frontEnd(c.source, c.opText, c.opText + kOpTextSize, &c.fe), 0) << program;
  if (fromCompile) diagUseCompileMap();
  Lists lists = {entries(sourceTokens()), entries(expandedTokens())};
  diagSetQuiet(false);
  return lists;
}

TEST(Warnings, CompileMapEqualsTheRunAgain) {
  const char* const kPrograms[] = {
      "x = 1 ;\nprinti ( x )\n",
      "",
      "// only a comment\n",
      // macros: one token, a group, nested, a body with comments, a definition last
      "N :== 3\nx = N ; printi ( x )\n",
      "A :== 1 + /* c */ 2 // line\nB :== ( A ) * A\nx = B ; y = A ;\nprinti ( x + y )\n",
      "M0 :== x\nM1 :== M0 + M0\nM2 :== M1 * M1\nx = 2 ; y = M2 ; printi ( y )\nQ :== 4",
      // quoted texts: in prints, without blanks, with comment and operator characters, last
      "prints ( \"a b\" ) prints(\"c\") x = 1 ;\n",
      "prints ( \"a+b=c /* not */ x<<=y;{}()\\n\" ) x = 2 ;\n",
      "prints ( \"q // r\" ) x = 3 ;\nprinti ( x )\n",
      "x = 1 ; prints ( \"end\" )",
      // asm, labels, loops and blocks
      "asm \"n1align 16\"\nx = 0 ;\nl1 ::\nx ++ ;\nif ( x < 3 ) goto l1\nwhile ( x < 9 ) { x ++ ; }\n",
      "d = 1.5e+3 ; i = 07 ; do { i -- ; } while ( i > 0 ) ;\nif ( i == 0 ) { printi ( i ) }\n",
  };
  for (const char* program : kPrograms) {
    Lists kept = listsOf(program, true);
    Lists again = listsOf(program, false);
    EXPECT_EQ(kept.source, again.source) << program;
    EXPECT_EQ(kept.expanded, again.expanded) << program;
  }
}

}  // namespace
