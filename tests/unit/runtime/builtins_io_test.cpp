// The printf built-in's side of the contract in runtime.h: the format's address in argument
// cell 0 and the values in the next cells, each read in the kind its conversion takes, "*"
// widths and precisions in their own cells, and the bytes through the program's output.
#include "runtime/builtins_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>

#include "text/layout.h"

namespace {

// A data area whose argument cells a test fills as compiled code would.
class Cells {
 public:
  Cells() : area_(kArgOffset + kArgStride * kArgCellCount, 0) { rc_.dataArea = area_.data(); }
  void putInt(int k, int32_t v) { memcpy(cell(k), &v, sizeof v); }
  void putDouble(int k, double v) { memcpy(cell(k), &v, sizeof v); }
  void putText(int k, const char* s) { putInt(k, static_cast<int32_t>(reinterpret_cast<uintptr_t>(s))); }
  RuntimeContext* context() { return &rc_; }

 private:
  char* cell(int k) { return area_.data() + kArgOffset + kArgStride * k; }
  std::vector<char> area_;
  RuntimeContext rc_{};
};

// What the built-in wrote to standard output.
std::string printed(Cells& cells) {
  fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  int saved = dup(1);
  dup2(fds[1], 1);
  builtinPrintFormat(cells.context());
  outputFlush();
  dup2(saved, 1);
  close(saved);
  close(fds[1]);
  std::string s;
  char buf[256];
  for (long n; (n = read(fds[0], buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  return s;
}

TEST(PrintFormat, ValuesComeFromTheCellsAfterTheFormat) {
  Cells c;
  c.putText(0, "%d|%5.2f|%s|%c|%*.*e|%%|%x\n");
  c.putInt(1, -42);
  c.putDouble(2, 3.14159);
  c.putText(3, "text");
  c.putInt(4, 'A');
  c.putInt(5, 10);   // the width of %*.*e
  c.putInt(6, 1);    // its precision
  c.putDouble(7, -0.0);
  c.putInt(8, -1);
  EXPECT_EQ(printed(c), "-42| 3.14|text|A|  -0.0e+00|%|ffffffff\n");
}

TEST(PrintFormat, FifteenValuesFillTheCells) {
  Cells c;
  c.putText(0, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %g");
  for (int k = 1; k <= 14; k++) c.putInt(k, k * 11);
  c.putDouble(15, 1e-5);
  EXPECT_EQ(printed(c), "11 22 33 44 55 66 77 88 99 110 121 132 143 154 1e-05");
}

}  // namespace

#endif
