// linejit: compiles a source file in memory into IA-32 code and runs it.
//
//   linejit prog.src       compile, run, print the time and size lines
//   linejit prog.src va    print the op text of the front end
//   linejit prog.src na    print the asm text after the peephole pass
//
// Switches before the file (-h, --version, -q, -w, -O) are read in options.cpp; -O puts the
// optimizing tier (src/opt/) in place of the code generator and the peephole pass.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "diag/diag.h"
#include "driver/backend.h"
#include "driver/cli.h"
#include "driver/setup.h"
#include "front/front.h"
#include "opt/opt.h"
#include "runtime/runtime.h"
#include "text/text.h"

static int backEndFailure(int r, const BackEndState* be) {
  printf("pelta error : i=%d, p0:%.40s\n", r, be->errorPos ? be->errorPos : "");
  diagBackFailure(r);
  return 1;
}

int main(int argc, char** argv) {
  guardStandardStreams();
  DriverOptions opt;
  int parsed = parseOptions(argc, argv, &opt);
  if (parsed != kCompileFile) return finishOutput(parsed);
  // The mode word is compared with its NUL: "vax" and "VA" are no mode.
  bool vaMode = opt.mode && memcmp(opt.mode, "va", 3) == 0;
  bool naMode = opt.mode && memcmp(opt.mode, "na", 3) == 0;

  static Compiler c;
  setUpFrontEnd(&c);
  char* source = c.source;
  bool cut = false;
  int n = readSource(opt, source, kSourceMax, &cut);
  if (n < 0) return 1;
  source[n] = 0;

  FrontEndState& fe = c.fe;
  char* opText = c.opText;
  diagBegin(opt.name, source, &fe, &c.be, !opt.noWarnings, cut);

  uint32_t t0 = clockMs();
  int r = frontEnd(source, opText, opText + kOpTextSize, &fe);
  if (r < 0) {
    printf("norik error : i=%d, p0:%.20s\n", r, fe.errPos ? fe.errPos : "");
    diagFrontFailure(r);
    return 1;
  }
  uint32_t tw = clockMs();  // the warnings' scan is no part of the compile time
  diagWarnings();
  t0 += clockMs() - tw;
  if (vaMode) {
    printf("%s\n", opText);
    return finishOutput(0);
  }

  if (!setUpBackEnd(&c, RunPlace::kFixedMapping)) return 1;
  BackEndState& be = c.be;
  RunMemory& mem = c.mem;
  be.naMode = naMode;

  // A program the optimizing tier declines is compiled by the default tier.
  r = opt.optimize ? genCodeOpt(opText, be.optBuf, be.optEnd, &be) : kOptDeclined;
  if (r == kOptDeclined) {
    r = genCode_ph2(opText, be.asmBuf, be.asmEnd, &be);
    if (r < 0) return backEndFailure(r, &be);
    r = peepholePass(be.asmBuf, be.optBuf, be.optEnd, &be);
  }
  if (r < 0) return backEndFailure(r, &be);
  if (naMode) {
    printf("%s\n", be.optBuf);
    return finishOutput(0);
  }

  int size = assembleCode(&c);
  if (size < 0) return backEndFailure(size, &be);
  if (!sealCode(&mem)) return 1;

  uint32_t t1 = clockMs();
  runCompiled(c.entry);
  uint32_t t2 = clockMs();
  if (!opt.quiet) {
    printf("time: jitc=%d, run=%d\n", static_cast<int>(t1 - t0), static_cast<int>(t2 - t1));
    printf("size: %d\n", size);
  }
  // Output lost on the way ends the run before a window is held on screen.
  if (finishOutput(0) != 0) return 1;

  // A program that opened a window keeps it on screen until the user closes it.
  if (mem.runtime->window) return holdWindow(mem.runtime->window);
  return 0;
}
