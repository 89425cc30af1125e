// Where Linux maps the run's memory: the array area at its fixed address, so that the code of a
// program with arrays, which holds their addresses, is the same on every run; where something
// else took the address, anywhere, zeroed and writable as before.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "runtime/runtime.h"
#include "text/layout.h"

namespace {

constexpr int kAtFixed = 10;
constexpr int kElsewhere = 20;

// Maps the run memory in this process, the array area's first page taken beforehand when
// taken is set, and exits with where the area landed; 1 when it is no zeroed, writable area.
void mapAndExit(bool taken) {
  char* fixed = reinterpret_cast<char*>(kArrayAreaBase);
  if (taken && mmap(fixed, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != fixed) _exit(2);
  RunMemory mem;
  if (!mapRunMemory(&mem) || !mem.arrayArea) _exit(1);
  char* a = mem.arrayArea;
  if (a[0] != 0 || a[kArrayAreaSize - 1] != 0) _exit(1);
  a[0] = 1;
  a[kArrayAreaSize - 1] = 1;
  _exit(a == fixed ? kAtFixed : kElsewhere);
}

TEST(RunMemory, TheArrayAreaLiesAtItsAddressOrAnywhereWhenItIsTaken) {
  // A fresh process each, whatever this one mapped before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(mapAndExit(false), testing::ExitedWithCode(kAtFixed), "");
  EXPECT_EXIT(mapAndExit(true), testing::ExitedWithCode(kElsewhere), "");
}

}  // namespace
