// Token text helpers: the edge cases the passes lean on.
#include <gtest/gtest.h>

#include "text/text.h"

TEST(Text, TokenLengthAndEquals) {
  EXPECT_EQ(tokenLength("abc\n"), 3);
  EXPECT_EQ(tokenLength(" abc"), 0);
  EXPECT_EQ(tokenLength("\x80\xff x"), 2);  // bytes from 0x80 up belong to tokens
  // Comparison ends at the blank or newline, so the operand behind SUB plays no part. Both tokens
  // must end together, which is why MOV is refused against MOVZX.
  EXPECT_TRUE(tokenEquals("SUB $EAX", "SUB\n"));
  EXPECT_FALSE(tokenEquals("SUB", "SUBX"));
  EXPECT_FALSE(tokenEquals("SUBX", "SUB"));
  EXPECT_FALSE(tokenEquals("MOV", "MOVZX"));
}

TEST(Text, SkipAndCopy) {
  const char* line = "MOV   g001 \n";
  EXPECT_STREQ(skipToken(line), "g001 \n");
  // line + 6 is the start of g001; the blank behind it is skipped too, but the newline stops the
  // skip.
  EXPECT_STREQ(skipToken(line + 6), "\n");
  EXPECT_STREQ(skipBlanks("  \t x"), "x");
  EXPECT_STREQ(skipBlanks("  \nx"), "\nx");
  char name[16];
  EXPECT_EQ(copyToken("n1call_ext c0x00001234", name, 16), 10);
  EXPECT_STREQ(name, "n1call_ext");
  // The capacity counts the NUL, so a 20-letter token is cut to 15 letters and the result is the
  // copied length.
  EXPECT_EQ(copyToken("abcdefghijklmnopqrst", name, 16), 15);
  EXPECT_STREQ(name, "abcdefghijklmno");
}

TEST(Text, SplitLine) {
  const char* tok[kMaxTokens];
  const char* end;
  const char* line = "  MOV   $EAX  g001  \nNEXT";
  ASSERT_EQ(splitLine(line, tok, &end), 3);
  EXPECT_EQ(tok[0], line + 2);
  EXPECT_EQ(*end, '\n');
  EXPECT_EQ(splitLine("a b c d e f g h i j k l m n o p", tok), 16);
  // A seventeenth token gives an error, not a count cut to 16.
  EXPECT_EQ(splitLine("a b c d e f g h i j k l m n o p q", tok), kErrTokens);
  EXPECT_EQ(splitLine("   \n", tok), 0);
}

TEST(Text, FormatLine) {
  char out[64];
  const char* rest = "g035 $EAX\n";
  // %s takes one token of its argument: g035 is copied and the text behind its blank is left out.
  char* end = formatLine(out, "MOV %s $EAX\n", rest);
  EXPECT_STREQ(out, "MOV g035 $EAX\n");
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(end, out + strlen(out));
  formatLine(out, "J%s %s\n", "E", "L000000012 ...");
  EXPECT_STREQ(out, "JE L000000012\n");
  formatLine(out, "%%d%c", 'x');
  EXPECT_STREQ(out, "%dx");
  end = formatLine(out, "A %s", "b c");
  formatLine(end, " %s\n", "d");  // calls chain over the NUL
  EXPECT_STREQ(out, "A b d\n");
}
