// The switches of the command line: one row each, found by exact spelling. The usage text of
// --help lists the rows in table order. Switches come before the file; "--" ends them, so a
// file whose name starts with "-" can still be named.
#include <cstdio>
#include <cstring>
#include <string>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "driver/cli.h"

#ifndef LINEJIT_VERSION
#error "LINEJIT_VERSION comes from the build (the CMake project version)"
#endif
#ifndef LINEJIT_DOC_DIR
#error "LINEJIT_DOC_DIR comes from the build (where docs/language.md is installed)"
#endif

// short    long         flag                          usage line
static constexpr SwitchRow kSwitchRows[] = {
    {"-h",    "--help",    &DriverOptions::help,         "print this help and exit"},
    {nullptr, "--version", &DriverOptions::version,      "print the version and exit"},
    {"-q",    nullptr,     &DriverOptions::quiet,        "leave out the time and size lines"},
    {"-w",    nullptr,     &DriverOptions::noWarnings,   "no warnings"},
    {"-O",    nullptr,     &DriverOptions::optimize,     "optimize: the faster code generator (same output)"},
    {"-c",    nullptr,     &DriverOptions::check,        "check: compile through the assembler, run nothing"},
    {"-t",    nullptr,     &DriverOptions::timing,       "the time of each stage: \"time-us: front=N ...\""},
    {nullptr, "--html",    &DriverOptions::html,         "write the pass explorer page (HTML) and run nothing"},
};

const std::span<const SwitchRow> kSwitchTable{kSwitchRows};

// The row spelt exactly arg, or null.
static const SwitchRow* findSwitch(const char* arg) {
  for (const SwitchRow& row : kSwitchTable) {
    if ((row.shortName && strcmp(row.shortName, arg) == 0) || (row.longName && strcmp(row.longName, arg) == 0))
      return &row;
  }
  return nullptr;
}

// Where docs/language.md is installed: under the prefix the running binary sits in
// (PREFIX/bin/linejit and PREFIX/share/doc/linejit), so that a package installed under another
// prefix than the build was configured for names its own; else where the build installs it.
static std::string docDir() {
#if !defined(_WIN32)
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string path(exe, static_cast<size_t>(n));
    size_t bin = path.rfind("/bin/");
    struct stat st;
    std::string dir = bin == std::string::npos ? "" : path.substr(0, bin) + "/share/doc/linejit";
    if (!dir.empty() && stat((dir + "/language.md").c_str(), &st) == 0) return dir;
  }
#endif
  return LINEJIT_DOC_DIR;
}

// The usage text on standard output; the switch lines come from the table.
static void printUsage() {
  printf("usage: linejit [switches] FILE [va|na|il|ls|nm] [--] [ARG...]\n"
         "\n"
         "Compiles FILE, a program of the linejit language (\"-\" reads standard input), into\n"
         "32-bit x86 code in memory and runs it, then prints \"time: jitc=MS, run=MS\" and\n"
         "\"size: BYTES\". A mode word after FILE prints an intermediate text instead of running:\n"
         "  va    the typed op text of the front end\n"
         "  na    the x86 assembly text after the peephole pass\n"
         "  il    the IL text of the statement pass\n"
         "  ls    a listing: address, bytes and asm line, under each statement's source line\n"
         "  nm    the name table: each variable and array, its type, cell and address\n"
         "Further words are the program's arguments (argc, argi, argd); after \"--\" every\n"
         "word is one, even \"va\" or one that starts with \"-\".\n"
         "\n"
         "Switches (before FILE; \"--\" ends them):\n");
  for (const SwitchRow& row : kSwitchTable) {
    char names[32];
    snprintf(names, sizeof names, "%s%s%s", row.shortName ? row.shortName : "",
             row.shortName && row.longName ? ", " : "", row.longName ? row.longName : "");
    printf("  %-14s%s\n", names, row.help);
  }
  printf("\n"
         "Exit status: 0 when the program ran (or the text was printed), 1 on any failure.\n"
         "Without arguments linejit prints nothing and exits with status 1.\n"
         "\n"
         "The language, its built-ins and every message: docs/language.md in the source tree,\n"
         "installed in %s; the manual page: man linejit.\n", docDir().c_str());
}

// Whether a word after the file is spelt like a switch ("-q", "-x", "--help"), which belongs
// before the file, rather than like an argument ("-5", "-.5", "-").
static bool looksLikeSwitch(const char* word) {
  if (word[0] != '-' || word[1] == 0) return false;
  if (word[1] == '-') return word[2] != 0;
  return !(word[1] >= '0' && word[1] <= '9') && word[1] != '.';
}

// The words that name a mode when they stand right after the file.
constexpr const char* kModeWords[] = {"va", "na", "il", "ls", "nm"};

static bool isModeWord(const char* word) {
  for (const char* m : kModeWords)
    if (strcmp(word, m) == 0) return true;
  return false;
}

// Reads the words after the file (from argv[i]): the mode word, "--", the program's
// arguments. Returns kCompileFile, or 1 after saying which word is a switch after the file.
static int readAfterFile(int argc, char** argv, int i, DriverOptions* opt) {
  if (i < argc && isModeWord(argv[i])) opt->mode = argv[i++];
  bool verbatim = i < argc && strcmp(argv[i], "--") == 0;
  if (verbatim) i++;
  for (int k = i; k < argc && !verbatim; k++) {
    if (!looksLikeSwitch(argv[k])) continue;
    fprintf(stderr, "linejit: '%s' after the file: switches go before it, arguments after \"--\" (linejit --help shows the usage)\n",
            argv[k]);
    return 1;
  }
  opt->argCount = argc - i;
  opt->args = argv + i;
  opt->argsMarked = verbatim;
  return kCompileFile;
}

int parseOptions(int argc, char** argv, DriverOptions* opt) {
  *opt = DriverOptions{};
  if (argc < 2) return 1;
  int i = 1;
  for (; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] != '-' || arg[1] == 0) break;   // the file, or "-" for standard input
    if (strcmp(arg, "--") == 0) {
      i++;
      break;
    }
    const SwitchRow* row = findSwitch(arg);
    if (!row) {
      fprintf(stderr, "linejit: unknown switch '%s' (linejit --help lists them)\n", arg);
      return 1;
    }
    opt->*row->flag = true;
  }
  if (opt->help) {
    printUsage();
    return 0;
  }
  if (opt->version) {
    printf("linejit " LINEJIT_VERSION "\n");
    return 0;
  }
  if (i >= argc) {
    fprintf(stderr, "linejit: no source file (linejit --help shows the usage)\n");
    return 1;
  }
  opt->file = argv[i];
  opt->name = strcmp(opt->file, "-") == 0 ? "<stdin>" : opt->file;
  return readAfterFile(argc, argv, i + 1, opt);
}
