// Faults of the Windows build that only a test can cause: one inside a system library, which
// the first-chance handler leaves to the library and the last-chance filter reports. The
// faults of compiled code itself are run by faults_test.cpp through linejit.exe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"

namespace {

// Compiled code that calls strlen (in msvcrt.dll) on a null pointer.
void runStrlenOfNull() {
  dup2(2, 1);  // the line goes to standard output; the death test reads standard error
  RunMemory mem;
  ASSERT_TRUE(mapRunMemory(&mem));
  size_t (*target)(const char*) = strlen;
  uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
  unsigned char code[] = {0x6A, 0x00,                    // push 0
                          0xB8, 0, 0, 0, 0,              // mov eax, strlen
                          0xFF, 0xD0,                    // call eax
                          0x59,                          // pop ecx
                          0xC3};                         // ret
  memcpy(code + 3, &address, sizeof address);
  memcpy(mem.code, code, sizeof code);
  ASSERT_TRUE(sealCode(&mem));
  runCompiled(mem.code, mem.runtime, false);
}

TEST(RunFaultsDeath, AFaultInsideASystemLibraryIsReported) {
  EXPECT_EXIT(runStrlenOfNull(), testing::ExitedWithCode(1), "^run error: bad memory access\n$");
}

}  // namespace
