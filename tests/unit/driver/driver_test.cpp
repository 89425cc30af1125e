// The command line as a user meets it: arguments, missing files, mode words, the source cut.
#include <gtest/gtest.h>

#include "run_util.h"

TEST(Driver, NoArgumentExitsOneSilently) {
  RunResult r = runLinejit("");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST(Driver, MissingFile) {
  RunResult r = runLinejit("/nonexistent/x.src");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "fopen error: /nonexistent/x.src\n");
}

TEST(Driver, ModeWordsCompareExactly) {
  // The program reads its arguments, so that a word that is no mode runs it as one.
  std::string src = writeTempFile("modes.src", "x = argc ( ) ;\n");
  RunResult va = runLinejit(src + " va");
  EXPECT_EQ(va.status, 0);
  EXPECT_EQ(va.out.substr(0, 1), "\n");          // op text begins with an empty line
  EXPECT_NE(va.out.find("n0sysEnt"), std::string::npos);
  RunResult na = runLinejit(src + " na");
  EXPECT_EQ(na.status, 0);
  EXPECT_EQ(na.out.substr(0, 1), "\n");
  EXPECT_EQ(na.out.find("time: jitc="), std::string::npos);
  for (const char* word : {"VA", "vax", "n", "other"}) {
    RunResult run = runLinejit(src + " " + word);
    EXPECT_EQ(run.status, 0) << word;
    EXPECT_EQ(run.out.rfind("time: jitc=", 0), 0u) << word << ": " << run.out;
    EXPECT_NE(run.out.find("\nsize: "), std::string::npos) << word;
  }
}

TEST(Driver, FrontEndFailureLine) {
  std::string src = writeTempFile("unclosed.src", "while ( x < 3 ) { x ++ ;\n");
  RunResult r = runLinejit(src);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("norik error : i=-999, p0:", 0), 0u) << r.out;
}

TEST(Driver, SourceIsCutAt65535Bytes) {
  // The statement that would print 2 starts past the cut, so only 1 is printed.
  std::string text = "printi ( 1 ) ;\n";
  while (text.size() < 65535 - 20) text += "// filler filler filler\n";
  text.resize(65535 - 1, ' ');
  text += "\nprinti ( 2 ) ;\n";
  ASSERT_GT(text.size(), 65535u);
  RunResult r = runLinejit(writeTempFile("long.src", text));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(programOutput(r.out), "1");
}

TEST(Driver, RefusedMemoryEndsCleanly) {
  // Under a shrinking address-space limit linejit either cannot start, or prints its one line
  // and exits 1, or runs; it never dies on a signal. Sanitized builds need more room than any
  // limit here and only ever fail to start, which skips the check of the message.
#ifdef _WIN32
  GTEST_SKIP() << "Wine reserves the 32-bit address space at start-up: any limit ends Wine before linejit runs";
#endif
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a sanitized linejit needs more room than these limits: the loader itself may fault";
#endif
  std::string src = writeTempFile("memory.src", "x = 1 ;\n");
  bool sawMessage = false;
  for (int kib = 2000; kib <= 24000; kib += 250) {
    RunResult r = runCommand("ulimit -v " + std::to_string(kib) + "; " + std::string(LINEJIT_EXE) + " " + src);
    EXPECT_LT(r.status, 128) << "limit " << kib << " KiB: " << r.out << r.err;
    if (r.out == "out of memory\n") {
      EXPECT_EQ(r.status, 1);
      sawMessage = true;
    }
  }
  if (!sawMessage) GTEST_SKIP() << "no limit fell between start-up and the buffers";
}
