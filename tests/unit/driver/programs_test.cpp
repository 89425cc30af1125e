// Whole programs: each tests/programs/NAME.src runs and prints what its oracle says, either
// the output of its C twin NAME.c (built with gcc: 32-bit wrap-around ints, IEEE doubles) or
// the text of NAME.out worked out by hand from the language's rules.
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

TEST_P(Program, PrintsWhatItsOracleSays) {
  const std::string name = GetParam();
  fs::path src = programsDir() / (name + ".src");
  fs::path twin = programsDir() / (name + ".c");
  std::string expected;
  if (fs::exists(twin)) {
    std::string exe = writeTempFile(name + ".twin", "");
    // Generic paths: they go to the host shell, which the Windows build's tests use too.
    RunResult cc = runCommand("gcc -m32 -O0 -msse2 -mfpmath=sse -fwrapv -frounding-math -o " + exe + " " + twin.generic_string() + " -lm", 60);
    ASSERT_EQ(cc.status, 0) << cc.err;
    RunResult ref = runCommand(exe);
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
    RunResult r = runLinejit(tier + src.generic_string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(programOutput(r.out), expected);
    EXPECT_NE(r.out.find("time: jitc="), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(All, Program, testing::ValuesIn(programNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Program);
