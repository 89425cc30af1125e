// The standard streams of the Windows build through linejit.exe under Wine: a source name that
// opens a device is refused as not a regular file, and standard output that does not take what
// is written to it gives the same reason as on Linux. cli_test.cpp checks the rest on Linux.
#include <gtest/gtest.h>

#include <string>

#include "run_util.h"

namespace {

const std::string kExe = LINEJIT_EXE;

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(WindowsStreams, ADeviceNamedSourceIsRefused) {
  // Every name is looked up as Windows does, in any case, with any extension, in a folder; a
  // name that only begins like a device is a file.
  std::string dir = folderOf(writeTempFile("null.src", "printi ( 3 )"));
  for (const char* name : {"nul.src", "NUL", "aux.src", "Com1.Src", "nul"}) {
    std::string path = dir + "/" + std::string(name);
    RunResult r = runCommand(kExe + " " + path);
    EXPECT_EQ(r.status, 1) << path << ": " << r.out << r.err;
    EXPECT_EQ(r.out, "read error: " + path + "\n") << path;
    EXPECT_EQ(r.err, "linejit: " + path + ": Is a device, not a regular file\n") << path;
  }
  RunResult r = runCommand(kExe + " -q " + dir + "/null.src");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3");
  // Standard input is read whatever it is, as on Linux: an empty program here.
  r = runCommand(kExe + " -q - </dev/null");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(WindowsStreams, AWriteErrorOnStandardOutputGivesItsReason) {
  std::string prog = writeTempFile("write_fail.src", "printi ( 42 )");
  std::string chatty = writeTempFile("write_chatty.src", "x = 0 while ( x < 100000 ) { printi ( x ) x ++ }");
  std::string silent = writeTempFile("write_silent.src", "x = 1");
  const std::string full = "linejit: write error on standard output: No space left on device\n";
  const std::string closed = "linejit: write error on standard output: Bad file descriptor\n";
  struct Case {
    std::string command;
    int status;
    std::string err;
  } cases[] = {
      {kExe + " " + prog + " >/dev/full", 1, full},             // the driver's own lines
      {kExe + " -q " + chatty + " >/dev/full", 1, full},        // lost while the program runs
      {kExe + " " + prog + " na >/dev/full", 1, full},
      {kExe + " --help >/dev/full", 1, full},
      {kExe + " " + prog + " >&-", 1, closed},
      {kExe + " -q " + chatty + " >&-", 1, closed},
      {kExe + " -q " + silent + " >/dev/full", 0, ""},          // nothing written, nothing lost
      // A reader that leaves after one byte, long before the output ends (the status of the
      // pipe is the reader's; linejit's own follows its line).
      {"(" + kExe + " -q " + chatty + "; echo status $? >&2) | head -c 1 >/dev/null", 0,
       "linejit: write error on standard output: Broken pipe\nstatus 1\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runCommand(c.command);
    EXPECT_EQ(r.status, c.status) << c.command << ": " << r.out << r.err;
    EXPECT_EQ(r.out, "") << c.command;
    EXPECT_EQ(r.err, c.err) << c.command;
  }
}

}  // namespace
