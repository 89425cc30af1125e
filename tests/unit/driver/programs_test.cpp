// Whole programs: each tests/programs/NAME.src runs and prints what its oracle says, either
// the output of its C twin NAME.c (built with gcc: 32-bit wrap-around ints, IEEE doubles) or
// the text of NAME.out worked out by hand from the language's rules. A program with NAME.in
// reads it as standard input, from the file and from a pipe (the twin from the file); one with
// NAME.args gets its words as arguments (the twin too).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_util.h"

namespace fs = std::filesystem;

static fs::path programsDir() { return fs::path(LINEJIT_SOURCE_DIR) / "tests" / "programs"; }

static std::vector<std::string> programNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(programsDir(), ec))
    if (e.path().extension() == ".src") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

static std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Program : public testing::TestWithParam<std::string> {};

// The words of NAME.args, one line, for a command line; "" when there is none.
static std::string argumentsOf(const std::string& name) {
  fs::path args = programsDir() / (name + ".args");
  if (!fs::exists(args)) return "";
  std::string words = readFile(args);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  return " " + words;
}

TEST_P(Program, PrintsWhatItsOracleSays) {
  const std::string name = GetParam();
  fs::path src = programsDir() / (name + ".src");
  fs::path twin = programsDir() / (name + ".c");
  fs::path in = programsDir() / (name + ".in");
  std::string args = argumentsOf(name);
  std::string fromFile = fs::exists(in) ? " < " + in.generic_string() : "";
  std::string expected;
  if (fs::exists(twin)) {
    std::string exe = writeTempFile(name + ".twin", "");
    // Generic paths: they go to the host shell, which the Windows build's tests use too.
    RunResult cc = runCommand("gcc -m32 -O0 -msse2 -mfpmath=sse -fwrapv -frounding-math -o " + exe + " " + twin.generic_string() + " -lm", 60);
    ASSERT_EQ(cc.status, 0) << cc.err;
    RunResult ref = runCommand(exe + args + fromFile);
    ASSERT_EQ(ref.status, 0);
    expected = ref.out;
  } else {
    fs::path out = programsDir() / (name + ".out");
    ASSERT_TRUE(fs::exists(out)) << name << " has neither a C twin nor an .out file";
    expected = readFile(out);
  }
  // Both tiers: the default one and the optimizing one (-O).
  for (const char* tier : {"", "-O "}) {
    SCOPED_TRACE(tier);
    RunResult r = runLinejit(tier + src.generic_string() + args + fromFile);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(programOutput(r.out), expected);
    EXPECT_NE(r.out.find("time: jitc="), std::string::npos);
    if (fs::exists(in)) {
      // A pipe hands the input over in pieces, as it comes.
      RunResult piped = runCommand("cat " + in.generic_string() + " | " + LINEJIT_EXE + " " + tier + src.generic_string() + args);
      EXPECT_EQ(piped.status, 0) << piped.out << piped.err;
      EXPECT_EQ(programOutput(piped.out), expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, Program, testing::ValuesIn(programNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Program);
