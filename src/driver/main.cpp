// linejit: compiles a source file in memory into IA-32 code and runs it.
//
//   linejit prog.src       compile, run, print the time and size lines
//   linejit prog.src va    print the op text of the front end
//   linejit prog.src na    print the asm text after the peephole pass
//   linejit prog.src 100   run it with the argument 100 (argc, argi, argd)
//
// Switches before the file (-h, --version, -q, -w, -O, -c, -t, --html) are read in options.cpp;
// -O puts the optimizing tier (src/opt/) in place of the code generator and the peephole pass.
// The modes il, ls and nm, the check -c and the page --html run in driver/modes.cpp; -t's
// stage clock is marked here as the stages end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/diag.h"
#include "driver/cli.h"
#include "driver/explore.h"
#include "driver/setup.h"
#include "front/front.h"
#include "runtime/runtime.h"
#include "text/state.h"
#include "text/text.h"

static int backEndFailure(int r, const BackEndState* be) {
  printf("pelta error : i=%d, p0:%.40s\n", r, be->errorPos ? be->errorPos : "");
  diagBackFailure(r);
  return 1;
}

// Reads the source and compiles it into c->opText, the diagnostics told of both; false, after
// the messages, when either fails. *t0 is the compile's start, the warnings' scan left out.
static bool compileFront(Compiler* c, const DriverOptions& opt, uint32_t* t0) {
  setUpFrontEnd(c);
  c->fe.sourceFromStdin = strcmp(opt.file, "-") == 0;  // then the program cannot read input
  bool cut = false;
  int n = readSource(opt, c->source, kSourceMax, &cut);
  if (n < 0) return false;
  c->source[n] = 0;
  FrontEndState& fe = c->fe;
  diagBegin(opt.name, c->source, &fe, &c->be, !opt.noWarnings, cut);

  *t0 = clockMs();
  stageClockStart();
  int r = frontEnd(c->source, c->opText, c->opText + kOpTextSize, &fe);
  stageClockFrontEndDone();
  if (r < 0) {
    printf("norik error : i=%d, p0:%.20s\n", r, fe.errPos ? fe.errPos : "");
    diagFrontFailure(r);
    return false;
  }
  uint32_t tw = clockMs();  // the warnings' scan is no part of the compile time
  diagWarnings();
  *t0 += clockMs() - tw;
  stageClockSkip();
  return true;
}

// Runs the compiled program, prints the time and size lines unless quiet, and keeps a window
// the program opened on screen until the user closes it; returns the exit status.
// Whether the op text calls a built-in that reads the program's arguments.
static bool readsArguments(const char* opText) {
  for (const char* name : {"argc", "argi", "argd"}) {
    const BuiltinEntry* b = findBuiltin(name, static_cast<int>(strlen(name)));
    if (!b) continue;
    char call[32];
    snprintf(call, sizeof call, "n1call_ext c0x%08x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(b->entry)));
    if (strstr(opText, call)) return true;
  }
  return false;
}

static int runProgram(Compiler* c, const DriverOptions& opt, uint32_t t0, int size) {
  // Words after the file that a program never reads are most likely a second file, which
  // would otherwise be ignored without a word.
  if (opt.argCount > 0 && !opt.argsMarked && !readsArguments(c->opText)) {
    fprintf(stderr, "linejit: '%s' after the file: the program reads no arguments (argc, argi, argd); one file at a "
            "time, and \"--\" before words it is to be given anyway (linejit --help shows the usage)\n", opt.args[0]);
    return 1;
  }
  setProgramArguments(opt.argCount, opt.args);
  // Only code with functions needs the run stack: the rest runs where it always ran.
  bool functions = strstr(c->opText, "\nn4func ") != nullptr;
  uint32_t t1 = clockMs();
  startRunClock();
  runCompiled(c->entry, c->mem.runtime, functions);
  uint32_t t2 = clockMs();
  stageClockMark(kStageRun);
  if (!opt.quiet) {
    printf("time: jitc=%d, run=%d\n", static_cast<int>(t1 - t0), static_cast<int>(t2 - t1));
    printf("size: %d\n", size);
  }
  if (opt.timing) printf("%s\n", stageTimesLine().c_str());
  // Output lost on the way ends the run before a window is held on screen.
  if (finishOutput(0) != 0) return 1;
  if (c->mem.runtime->window) return holdWindow(c->mem.runtime->window);
  return 0;
}

int main(int argc, char** argv) {
  guardStandardStreams();
  DriverOptions opt;
  int parsed = parseOptions(argc, argv, &opt);
  if (parsed != kCompileFile) return finishOutput(parsed);
  // The mode word is compared with its NUL: "vax" and "VA" are no mode but arguments.
  bool vaMode = opt.mode && memcmp(opt.mode, "va", 3) == 0;
  bool naMode = opt.mode && memcmp(opt.mode, "na", 3) == 0;

  static Compiler c;
  int explored = runExplorerMode(opt, &c);
  if (explored != kCompileFile) return explored;
  uint32_t t0 = 0;
  if (!compileFront(&c, opt, &t0)) return 1;
  if (vaMode) {
    if (opt.timing) fprintf(stderr, "%s\n", stageTimesLine().c_str());
    printf("%s\n", c.opText);
    return finishOutput(0);
  }

  if (!setUpBackEnd(&c, RunPlace::kFixedMapping)) return 1;
  BackEndState& be = c.be;
  be.naMode = naMode;
  int r = generateAsm(c.opText, opt.optimize, &be);
  stageClockMark(kStageCodegen);
  if (r < 0) return backEndFailure(r, &be);
  if (naMode) {
    if (opt.timing) fprintf(stderr, "%s\n", stageTimesLine().c_str());
    printf("%s\n", be.finalAsm);
    return finishOutput(0);
  }

  int size = assembleCode(&c);
  if (size < 0) return backEndFailure(size, &be);
  if (!sealCode(&c.mem)) return 1;
  stageClockMark(kStageAsm);
  return runProgram(&c, opt, t0, size);
}
