// Running the built linejit executable from tests.
#pragma once

#include <string>

struct RunResult {
  int status;          // exit status, or 128 + signal
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs command through the shell with a time limit in seconds; captures both streams.
RunResult runCommand(const std::string& command, int seconds = 20);

// Runs linejit on a source file with optional further arguments.
RunResult runLinejit(const std::string& args, int seconds = 20);

// Writes text to a fresh file under the test's temporary folder; returns its path.
std::string writeTempFile(const std::string& name, const std::string& text);

// The program's own output: everything before the "time: ..." and "size: ..." report.
std::string programOutput(const std::string& out);

// Whether err holds nothing but located messages ("FILE:LINE:COL: kind: words", the source
// line and a caret line each) and, when wantError, at least one error among them; with
// wantError false, no error.
bool onlyLocatedMessages(const std::string& err, bool wantError);
