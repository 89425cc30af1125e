// linejit: compiles a source file in memory into IA-32 code and runs it.
//
//   linejit prog.src       compile, run, print the time and size lines
//   linejit prog.src va    print the op text of the front end
//   linejit prog.src na    print the asm text after the peephole pass
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "driver/backend.h"
#include "driver/setup.h"
#include "front/front.h"
#include "runtime/runtime.h"
#include "text/text.h"

static int backEndFailure(int r, const BackEndState* be) {
  printf("pelta error : i=%d, p0:%.40s\n", r, be->errorPos ? be->errorPos : "");
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  // The mode word is compared with its NUL: "vax" and "VA" are no mode.
  bool vaMode = argc > 2 && memcmp(argv[2], "va", 3) == 0;
  bool naMode = argc > 2 && memcmp(argv[2], "na", 3) == 0;

  static Compiler c;
  setUpFrontEnd(&c);
  char* source = c.source;
  FILE* f = fopen(argv[1], "r");
  if (!f) {
    printf("fopen error: %s\n", argv[1]);
    return 1;
  }
  size_t n = fread(source, 1, kSourceMax, f);  // a longer file is cut here
  fclose(f);
  source[n] = 0;

  FrontEndState& fe = c.fe;
  char* opText = c.opText;

  uint32_t t0 = clockMs();
  int r = frontEnd(source, opText, opText + kOpTextSize, &fe);
  if (r < 0) {
    printf("norik error : i=%d, p0:%.20s\n", r, fe.errPos ? fe.errPos : "");
    return 1;
  }
  if (vaMode) {
    printf("%s\n", opText);
    return 0;
  }

  if (!setUpBackEnd(&c, RunPlace::kFixedMapping)) return 1;
  BackEndState& be = c.be;
  RunMemory& mem = c.mem;
  be.naMode = naMode;

  r = genCode_ph2(opText, be.asmBuf, be.asmEnd, &be);
  if (r < 0) return backEndFailure(r, &be);
  r = peepholePass(be.asmBuf, be.optBuf, be.optEnd, &be);
  if (r < 0) return backEndFailure(r, &be);
  if (naMode) {
    printf("%s\n", be.optBuf);
    return 0;
  }

  int size = assembleCode(&c);
  if (size < 0) return backEndFailure(size, &be);
  if (!sealCode(&mem)) return 1;

  uint32_t t1 = clockMs();
  runCompiled(c.entry);
  uint32_t t2 = clockMs();
  printf("time: jitc=%d, run=%d\n", static_cast<int>(t1 - t0), static_cast<int>(t2 - t1));
  printf("size: %d\n", size);

  // A program that opened a window keeps it on screen until the process is ended from outside.
  if (mem.runtime->window) return holdWindow(mem.runtime->window);
  return 0;
}
