// Helpers for tests that run the linejit executable as a user would.
#include "run_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

static std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

static std::string tempDir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/linejit-test-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

RunResult runCommand(const std::string& command, int seconds) {
  static int counter = 0;
  std::string base = tempDir() + "/run" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  std::string full = "timeout -s KILL " + std::to_string(seconds) + " sh -c '" + command + "' </dev/null >" +
                     base + ".out 2>" + base + ".err";
  int raw = system(full.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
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
