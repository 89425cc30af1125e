// Runs statementPass over a text and hands back the IL, for the statement compiler's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "front/front.h"
#include "front/il.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "check.h"

constexpr int kHarnessBuffer = 64 * 1024;

struct IlHarness {
  std::vector<char> scratch, tempNames, output;
  std::string input;
  FrontEndState st{};
  int result = 0;

  explicit IlHarness(int outSize = kHarnessBuffer, int scratchSize = kHarnessBuffer)
      : scratch(scratchSize), tempNames(kHarnessBuffer), output(outSize + 1, '#') {
    st.scratch = scratch.data();
    st.scratchEnd = scratch.data() + scratch.size();
    st.scratchCursor = st.scratch;
    st.tempNames = tempNames.data();
  }

  // The IL text after its leading "\n", or "" when the pass failed (result < 0).
  std::string run(const std::string& text) {
    input = text;
    char* out = output.data();
    result = statementPass(input.data(), out, out + output.size() - 1, &st);
    if (result < 0) return "";
    EXPECT_EQ(out[0], '\n');
    EXPECT_EQ(static_cast<size_t>(result), std::string(out).size());
    EXPECT_EQ(output.back(), '#') << "written past the output end";
    return std::string(out + 1);
  }

  // Offset of errPos in the input.
  long errOffset() const { return st.errPos - input.data(); }
};

// Joins lines, each ended by "\n".
inline std::string lines(std::initializer_list<const char*> ls) {
  std::string s;
  for (const char* l : ls) s += std::string(l) + "\n";
  return s;
}

// The call line of a built-in, as the lowering writes it.
inline std::string callLine(const char* name) {
  const BuiltinEntry* b = findBuiltin(name, static_cast<int>(std::string(name).size()));
  char buf[64];
  snprintf(buf, sizeof buf, "asm \"n1call_ext c0x%08x\"",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(b->entry)));
  return buf;
}

struct IlCase {
  const char* source;
  std::string il;
};

// Compiles each case in a fresh harness and compares the IL text.
inline void expectIl(const std::vector<IlCase>& cases) {
  for (const IlCase& c : cases) {
    IlHarness h;
    std::string got = h.run(c.source);
    EXPECT_GE(h.result, 0) << c.source;
    EXPECT_EQ(got, c.il) << "source: " << c.source << "\nexpected:\n"
                         << visible(c.il) << "\nactual:\n" << visible(got);
  }
}

// Runs the pass in a death test's child with standard output joined to standard error, where
// the death test reads the message.
inline void runToDeath(const std::string& text, int outSize = kHarnessBuffer,
                       int scratchSize = kHarnessBuffer) {
  fflush(stdout);
  dup2(2, 1);
  IlHarness h(outSize, scratchSize);
  h.run(text);
}
