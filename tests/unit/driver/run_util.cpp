// Helpers for tests that run the linejit executable as a user would.
#include "run_util.h"

#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

static std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

#ifdef _WIN32
// The Windows build runs under Wine, where "/tmp/..." names the same folder as on the host:
// the commands below are host shell commands.
static std::string tempDir() {
  static std::string dir = [] {
    std::string d = "/tmp/linejit-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
  }();
  return dir;
}

// Runs the host's /bin/sh on a script and returns its exit status, or -1 when it gave none. Wine
// starts a Unix program for a Windows one but cannot wait for it or read its status, so the
// script leaves its status in a file, renamed into place once complete, and the file is polled.
static int runShell(const std::string& base, const std::string& command, int seconds) {
  std::string rc = base + ".rc";
  std::ofstream(base + ".sh", std::ios::binary) << command << "\necho $? >" << rc << ".part; mv " << rc << ".part " << rc
                                                << "\n";
  std::string line = "/bin/sh " + base + ".sh";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA("Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The command carries its own time limit; this bound only covers a shell that never started.
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(seconds + 30) * 1000;) {
    std::ifstream f(rc);
    int status;
    if (f >> status) return status;
    Sleep(2);
  }
  return -1;
}
#else
// Each test process has a folder of its own, removed when the process ends: a run of the
// suite starts hundreds of them, and some write sources and outputs of many megabytes.
// LINEJIT_KEEP_TEMP=1 keeps them for a look after a failure.
static char tempPath[] = "/tmp/linejit-test-XXXXXX";

static void removeTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(tempPath, ec);
}

static std::string tempDir() {
  static std::string dir = [] {
    if (!mkdtemp(tempPath)) return std::string("/tmp");
    if (!getenv("LINEJIT_KEEP_TEMP")) atexit(removeTempDir);
    return std::string(tempPath);
  }();
  return dir;
}

// Runs command through /bin/sh and returns its exit status, or 128 + the signal that ended it.
static int runShell(const std::string&, const std::string& command, int) {
  int raw = system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}
#endif

RunResult runCommand(const std::string& command, int seconds) {
  static int counter = 0;
  std::string base = tempDir() + "/run" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  std::string full = "timeout -s KILL " + std::to_string(seconds) + " sh -c '" + command + "' </dev/null >" +
                     base + ".out 2>" + base + ".err";
  RunResult r;
  r.status = runShell(base, full, seconds);
  r.out = slurp(base + ".out");
  r.err = slurp(base + ".err");
  return r;
}

RunResult runLinejit(const std::string& args, int seconds) {
  return runCommand(std::string(LINEJIT_EXE) + " " + args, seconds);
}

std::string writeTempFile(const std::string& name, const std::string& text) {
  std::string path = tempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string programOutput(const std::string& out) {
  // The program's own output need not end its line, so the report may start mid-line.
  size_t report = out.rfind("time: jitc=");
  return report == std::string::npos ? out : out.substr(0, report);
}

bool onlyLocatedMessages(const std::string& err, bool wantError) {
  static const std::regex head(R"(^.+:[0-9]+:[0-9]+: (error|warning|note): .+$)");
  std::istringstream in(err);
  std::string line, source, caret;
  bool error = false;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, head)) return false;
    if (!std::getline(in, source) || !std::getline(in, caret)) return false;
    if (caret.empty() || caret.back() != '^' || caret.find_first_not_of(" \t.") != caret.size() - 1) return false;
    error = error || line.find(": error: ") != std::string::npos;
  }
  return error == wantError || (!wantError && !error);
}
