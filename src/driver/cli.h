// The command line and the standard streams: the switch table, reading the source, and the
// check that what was written to standard output arrived.
//
//   linejit [switches] FILE [va|na|il|ls|nm] [--] [ARG...]     FILE "-" reads standard input
//
// Switches come before the file. After it, "va", "na", "il", "ls" or "nm" is the mode word,
// and every further word is the program's (argc, argi, argd); "--" there makes all the words
// after it the program's, "va" and "-q" included. A word after the file that looks like a switch (a "-" and
// a letter, or "--" and more) is a usage error: "linejit prog.src -q" says the switch belongs
// before the file, while "-5" and "-.5" are arguments.
#pragma once

#include <span>

// What the command line asked for; filled by parseOptions.
struct DriverOptions {
  bool help;               // -h, --help: print the usage and stop
  bool version;            // --version: print the version and stop
  bool quiet;              // -q: no time and size lines
  bool noWarnings;         // -w: no warnings on standard error
  bool optimize;           // -O: the optimizing tier
  bool check;              // -c: compile through the assembler, run nothing
  bool timing;             // -t: the time line of each stage, in microseconds
  bool html;               // --html: the explorer page on standard output
  const char* file;        // the source file as given, "-" for standard input, or null
  const char* name;        // the source as messages name it: file, or "<stdin>"
  const char* mode;        // the mode word after the file ("va", "na", "il", "ls", "nm"), or null
  int argCount;            // the program's arguments: the words after the file and mode word
  char** args;
  bool argsMarked;         // they follow a "--" after the file: given on purpose
};

// One switch: its spellings, the flag it sets, its line in the usage text.
struct SwitchRow {
  const char* shortName;           // "-q", or null
  const char* longName;            // "--version", or null
  bool DriverOptions::*flag;       // the flag the switch sets
  const char* help;                // what it does, for --help
};

extern const std::span<const SwitchRow> kSwitchTable;

constexpr int kCompileFile = -1;   // parseOptions: go on and compile opt->file

// Reads argv into *opt. Returns kCompileFile, or the exit status after printing the usage,
// the version or what is wrong with the arguments (no argument at all prints nothing: 1).
int parseOptions(int argc, char** argv, DriverOptions* opt);

// Puts /dev/null on a closed descriptor 0, 1 or 2, opened so that using it fails as the
// closed one would (reads of 0, writes of 1 and 2): the files the run opens can then never
// take a standard descriptor, and a closed standard output still ends as a write error.
void guardStandardStreams();

// Reads at most max bytes of the source into buf; *cut tells whether more followed. Returns the
// count, or -1 after printing why the source could not be had (cannot be opened, a read error,
// a NUL byte in it).
int readSource(const DriverOptions& opt, char* buf, int max, bool* cut);

// Flushes standard output. Returns status, or 1 after a write error line on standard error
// when anything written to standard output was lost.
int finishOutput(int status);
