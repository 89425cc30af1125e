// The command line as a new user tries it: usage, version, switches before the file, standard
// input, and the failures of reading the source and of writing standard output, each through
// the built executable. The switch table is checked against the usage text, the README and
// the manual page, and the installed tree against what the build made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "driver/cli.h"
#include "run_util.h"

namespace {

const std::string kExe = LINEJIT_EXE;

// The command with every "%LJ%" replaced by the executable's path.
std::string withExe(std::string command) {
  for (size_t at; (at = command.find("%LJ%")) != std::string::npos;) command.replace(at, 4, kExe);
  return command;
}

// Whether text names the switch: its spelling not followed by more of a switch name.
bool namesSwitch(const std::string& text, const std::string& spelling) {
  std::string quoted = std::regex_replace(spelling, std::regex("[-\\\\]"), "\\$&");
  return std::regex_search(text, std::regex(quoted + "(?![A-Za-z-])"));
}
const std::string kUnknown = "linejit: unknown switch '";
const std::string kUnknownEnd = "' (linejit --help lists them)\n";
const std::string kAfterFile = "linejit: '";
const std::string kAfterFileEnd = "' after the file: switches go before it, arguments after \"--\" (linejit --help shows the usage)\n";

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder of the temporary files, where a relative name starting with "-" can be made.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The report after the program's own output, or "" when there is none.
std::string reportOf(const std::string& out) { return out.substr(programOutput(out).size()); }

const std::regex kReport("time: jitc=[0-9]+, run=[0-9]+\nsize: [0-9]+\n");

TEST(CommandLine, HelpAndVersion) {
  RunResult help = runLinejit("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: linejit [switches] FILE [va|na|il|ls|nm] [--] [ARG...]\n", 0), 0u) << help.out;
  // -h is the same; help wins over a file and over other switches.
  std::string prog = writeTempFile("help.src", "printi ( 1 )");
  for (const std::string& args : {std::string("-h"), "--help " + prog, "-q -h " + prog}) {
    RunResult r = runLinejit(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out, help.out) << args;
  }
  RunResult version = runLinejit("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(std::regex_match(version.out, std::regex("linejit [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST(CommandLine, SwitchesFileAndStandardInput) {
  std::string prog = writeTempFile("cli.src", "printi ( 42 )");
  std::string counts = writeTempFile("cli_args.src", "printi ( argc ( ) )");
  writeTempFile("-odd.src", "printi ( 42 )");
  std::string dir = folderOf(prog);
  RunResult va = runLinejit(prog + " va");
  ASSERT_EQ(va.status, 0);
  struct Case {
    std::string command;   // a shell command; %LJ% stands for the executable
    int status;
    std::string out;       // the program's own output, or the whole stdout of a failure
    bool report;           // the time and size lines follow the output
    std::string err;
  } cases[] = {
      {"%LJ% " + prog, 0, "42", true, ""},
      {"%LJ% -q " + prog, 0, "42", false, ""},
      {"%LJ% -w " + prog, 0, "42", true, ""},
      {"%LJ% -w -q " + prog, 0, "42", false, ""},
      // After the file a switch does nothing, so it is a usage error; after "--" there, and
      // spelt as a number, such a word is an argument.
      {"%LJ% " + prog + " -q", 1, "", false, kAfterFile + "-q" + kAfterFileEnd},
      {"%LJ% " + prog + " va --help", 1, "", false, kAfterFile + "--help" + kAfterFileEnd},
      {"%LJ% " + prog + " 5 -x", 1, "", false, kAfterFile + "-x" + kAfterFileEnd},
      {"%LJ% -q " + prog + " -- -q", 0, "42", false, ""},
      {"%LJ% -q " + counts + " -5 -.5 - --", 0, "4", false, ""},
      // Words that a program never reads are most likely a second file: a usage error, unless
      // a "--" says they are meant.
      {"%LJ% -q " + prog + " " + prog, 1, "", false,
       "linejit: '" + prog + "' after the file: the program reads no arguments (argc, argi, argd); one file at a time, "
       "and \"--\" before words it is to be given anyway (linejit --help shows the usage)\n"},
      {"%LJ% -q " + prog + " -- " + prog, 0, "42", false, ""},
      {"%LJ% -q " + prog + " va 1 2", 0, va.out, false, ""},
      {"%LJ% -q " + prog + " va", 0, va.out, false, ""},
      {"echo \"printi ( 42 )\" | %LJ% -", 0, "42", true, ""},
      {"cat " + prog + " | %LJ% -q - va", 0, va.out, false, ""},
      // "--" ends the switches, so a file named "-odd.src" can be run.
      {"cd " + dir + " && %LJ% -q -- -odd.src", 0, "42", false, ""},
      {"cd " + dir + " && %LJ% -odd.src", 1, "", false, kUnknown + "-odd.src" + kUnknownEnd},
      {"%LJ% -x " + prog, 1, "", false, kUnknown + "-x" + kUnknownEnd},
      {"%LJ% --quiet " + prog, 1, "", false, kUnknown + "--quiet" + kUnknownEnd},
      {"%LJ% -qw " + prog, 1, "", false, kUnknown + "-qw" + kUnknownEnd},   // one switch a word
      // Switches without a file say so; no argument at all still prints nothing.
      {"%LJ% -q", 1, "", false, "linejit: no source file (linejit --help shows the usage)\n"},
      {"%LJ% --", 1, "", false, "linejit: no source file (linejit --help shows the usage)\n"},
      {"%LJ%", 1, "", false, ""},
  };
  for (const Case& c : cases) {
    std::string command = withExe(c.command);
    RunResult r = runCommand(command);
    EXPECT_EQ(r.status, c.status) << c.command << ": " << r.out << r.err;
    EXPECT_EQ(programOutput(r.out), c.out) << c.command;
    if (c.report)
      EXPECT_TRUE(std::regex_match(reportOf(r.out), kReport)) << c.command << ": " << r.out;
    else
      EXPECT_EQ(reportOf(r.out), "") << c.command;
    EXPECT_EQ(r.err, c.err) << c.command;
  }
}

TEST(CommandLine, StandardInputIsReadToTheEnd) {
  // A pipe hands its bytes over in pieces: the statement in the last one must still be
  // compiled, and what lies past 65,535 bytes is cut as for a file.
  std::string text = "printi ( 1 ) ;\n";
  while (text.size() < 65000) text += "// filler filler filler\n";
  std::string whole = writeTempFile("stdin_whole.src", text + "printi ( 2 ) ;\n");
  std::string cut = writeTempFile("stdin_cut.src", text + std::string(600, ' ') + "printi ( 3 ) ;\n");
  RunResult r = runCommand("cat " + whole + " | " + kExe + " -q -");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "12");
  r = runCommand("cat " + cut + " | " + kExe + " -q -");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "1");
}

TEST(CommandLine, SourceAndOutputFailures) {
  std::string prog = writeTempFile("fail.src", "printi ( 42 )");
  std::string dir = folderOf(prog);
  std::string missing = dir + "/missing.src";
  std::string nulFirst = writeTempFile("nul_first.src", std::string("\0printi ( 1 )", 13));
  std::string nulLater = writeTempFile("nul_later.src", std::string("x = 1\nprinti ( x ) \0 printi ( 2 )", 31));
  std::string nulAfterCr = writeTempFile("nul_cr.src", std::string("x = 1\rprinti ( x ) \0 printi ( 2 )", 31));
  std::string nulPastCut = writeTempFile("nul_past.src", "printi ( 5 )" + std::string(65535 - 12, ' ') + '\0');
  std::string chatty = writeTempFile("chatty.src", "x = 0 while ( x < 5000 ) { printi ( x ) x ++ }");
  std::string silent = writeTempFile("silent.src", "x = 1");
  const std::string full = "linejit: write error on standard output: No space left on device\n";
  const std::string closed = "linejit: write error on standard output: Bad file descriptor\n";
  struct Case {
    std::string command;   // %LJ% stands for the executable
    int status;
    std::string out;       // the whole standard output
    std::string err;
  } cases[] = {
      // Reading the source: a directory opens but cannot be read; a closed standard input.
      {"%LJ% " + dir, 1, "read error: " + dir + "\n", "linejit: " + dir + ": Is a directory\n"},
      {"%LJ% " + missing, 1, "fopen error: " + missing + "\n", "linejit: " + missing + ": No such file or directory\n"},
      {"%LJ% - <&-", 1, "read error: -\n", "linejit: <stdin>: Bad file descriptor\n"},
      // A NUL byte would hide the rest of the source from the compiler.
      {"%LJ% " + nulFirst, 1, "source error: NUL byte at offset 0\n",
       nulFirst + ":1:1: error: NUL byte at offset 0; a source must be text\n"},
      {"%LJ% " + nulLater + " va", 1, "source error: NUL byte at offset 19\n",
       nulLater + ":2:14: error: NUL byte at offset 19; a source must be text\n"},
      {"%LJ% " + nulAfterCr, 1, "source error: NUL byte at offset 19\n",
       nulAfterCr + ":2:14: error: NUL byte at offset 19; a source must be text\n"},   // a lone CR ends a line
      {"cat " + nulLater + " | %LJ% -", 1, "source error: NUL byte at offset 19\n",
       "<stdin>:2:14: error: NUL byte at offset 19; a source must be text\n"},
      {"%LJ% -q -w " + nulPastCut, 0, "5", ""},   // past the cut nothing is read
      // Standard output that does not take what is written: every mode, and the usage.
      {"%LJ% " + prog + " >/dev/full", 1, "", full},
      {"%LJ% -q " + chatty + " >/dev/full", 1, "", full},   // lost while the program runs
      {"%LJ% " + prog + " va >/dev/full", 1, "", full},
      {"%LJ% " + prog + " na >/dev/full", 1, "", full},
      {"%LJ% --help >/dev/full", 1, "", full},
      {"%LJ% --version >/dev/full", 1, "", full},
      {"%LJ% " + prog + " >&-", 1, "", closed},
      {"%LJ% -q " + silent + " >/dev/full", 0, "", ""},   // nothing written, nothing lost
  };
  for (const Case& c : cases) {
    std::string command = withExe(c.command);
    RunResult r = runCommand(command);
    EXPECT_EQ(r.status, c.status) << c.command << ": " << r.out << r.err;
    EXPECT_EQ(r.out, c.out) << c.command;
    EXPECT_EQ(r.err, c.err) << c.command;
  }
  // A run fault keeps its located error and says, after it, that the output was lost: with
  // the program's output waiting in the buffer, and with only the run error's own line.
  std::string printsThenFaults = writeTempFile("full_fault.src", "printi ( 5 ) a = 0 b = 7 / a printi ( b )");
  std::string faults = writeTempFile("full_fault_quiet.src", "a = 0 b = 7 / a printi ( b )");
  for (const std::string& file : {printsThenFaults, faults}) {
    for (const char* tier : {"", "-O "}) {
      std::string command = kExe + " -q " + tier + file;
      RunResult toPipe = runCommand(command);
      RunResult toFull = runCommand(command + " >/dev/full");
      ASSERT_EQ(toPipe.status, 1) << command;
      EXPECT_EQ(toFull.status, 1) << command;
      EXPECT_EQ(toFull.err, toPipe.err + full) << command;
    }
  }
}

TEST(CommandLine, RunsByHandWithoutSanitizerOptions) {
  // The sanitized build's linejit carries its own run-time options: run as a user would, with
  // no ASAN_OPTIONS, a program and a failure end with their own status and nothing on stderr.
  std::string ok = writeTempFile("by_hand.src", "printi ( 7 )");
  std::string bad = writeTempFile("by_hand_bad.src", "goto nowhere");
  RunResult r = runCommand("env -u ASAN_OPTIONS " + kExe + " -q " + ok);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "7");
  EXPECT_EQ(r.err, "");
  r = runCommand("env -u ASAN_OPTIONS " + kExe + " " + bad);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.rfind("pelta error : i=-7", 0), 0u) << r.out;
  EXPECT_TRUE(onlyLocatedMessages(r.err, true)) << r.err;
}

TEST(CommandLine, AnExecutableScriptRuns) {
  // The "#!" line is no part of the program, and the lines after it keep their numbers.
  std::string dir = folderOf(kExe);
  std::string script = writeTempFile("script.src", "#!/usr/bin/env linejit\nprinti ( 6 * 7 ) ;\nx = y ;\n");
  RunResult r = runCommand("chmod +x " + script + " && PATH=" + dir + ":$PATH " + script);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind(script + ":3:5: error: `y` is never assigned a value", 0), 0u) << r.err;
  std::string ok = writeTempFile("script_ok.src", "#!/usr/bin/env -S linejit -q\r\nprinti ( 42 ) ;\n");
  r = runCommand("chmod +x " + ok + " && PATH=" + dir + ":$PATH " + ok);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "42");
  // Only a first line is skipped: "#!" later is an ordinary (failing) statement.
  r = runLinejit(writeTempFile("script_late.src", "printi ( 1 ) ;\n#!/bin/sh\n"));
  EXPECT_EQ(r.status, 1);
}

TEST(CommandLine, ClosedStandardDescriptorsAreNeverReused) {
  // In a child with 0, 1 and 2 closed, the guard fills them; a file opened afterwards gets a
  // descriptor above 2, and using a filled one fails as the closed one did.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(0);
    close(1);
    close(2);
    guardStandardStreams();
    int fd = open("/dev/null", O_RDONLY);
    char c;
    bool readFails = read(0, &c, 1) == -1 && errno == EBADF;
    bool writeFails = write(1, "x", 1) == -1 && errno == EBADF && write(2, "x", 1) == -1 && errno == EBADF;
    _exit(fd > 2 && readFails && writeFails ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CommandLine, EverySwitchIsDocumented) {
  // The usage text is made from the table; the README and the manual page are written by
  // hand and must name every switch (roff writes "-" as "\-").
  std::string help = runLinejit("--help").out;
  std::string readme = slurp(std::string(LINEJIT_SOURCE_DIR) + "/README.md");
  std::string manual = slurp(std::string(LINEJIT_SOURCE_DIR) + "/docs/linejit.1");
  auto roff = [](std::string s) { return std::regex_replace(s, std::regex("-"), "\\-"); };
  for (const SwitchRow& row : kSwitchTable) {
    for (const char* name : {row.shortName, row.longName}) {
      if (!name) continue;
      EXPECT_TRUE(namesSwitch(help, name)) << "usage: " << name;
      EXPECT_TRUE(namesSwitch(readme, name)) << "README: " << name;
      EXPECT_TRUE(namesSwitch(manual, roff(name))) << "manual page: " << name;
    }
  }
  // The manual page's header carries the version that --version prints.
  std::string version = runLinejit("--version").out;
  EXPECT_NE(manual.find("\"" + version.substr(0, version.size() - 1) + "\""), std::string::npos) << version;
}

TEST(CommandLine, InstallPutsTheManualPageBesideTheBinary) {
  std::string prefix = folderOf(writeTempFile("install.mark", "")) + "/prefix";
  RunResult r = runCommand(std::string(CMAKE_COMMAND) + " --install " + LINEJIT_BINARY_DIR + " --prefix " + prefix);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  RunResult version = runCommand(prefix + "/bin/linejit --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, runLinejit("--version").out);
  std::string source = std::string(LINEJIT_SOURCE_DIR);
  EXPECT_EQ(slurp(prefix + "/share/man/man1/linejit.1"), slurp(source + "/docs/linejit.1"));
  EXPECT_EQ(slurp(prefix + "/share/doc/linejit/language.md"), slurp(source + "/docs/language.md"));
}

}  // namespace
