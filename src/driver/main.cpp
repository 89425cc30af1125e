// linejit: compiles a source file in memory into IA-32 code and runs it.
//
//   linejit prog.src       compile, run, print the time and size lines
//   linejit prog.src va    print the op text of the front end
//   linejit prog.src na    print the asm text after the peephole pass
//   linejit -O prog.src    the same with the optimizing tier (src/opt/) in place of the
//                          code generator and the peephole pass
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "driver/backend.h"
#include "front/front.h"
#include "opt/opt.h"
#include "runtime/runtime.h"
#include "text/text.h"

static constexpr int kSourceMax = 65535;

// Buffers and records are taken once and never given back; a refusal ends the run at once.
static void* allocOrDie(size_t size) {
  void* p = calloc(size, 1);
  if (!p) {
    printf("out of memory\n");
    exit(1);
  }
  return p;
}

static char* allocBuffer() { return static_cast<char*>(allocOrDie(kTextBufferSize)); }

static int backEndFailure(int r, const BackEndState* be) {
  printf("pelta error : i=%d, p0:%.40s\n", r, be->errorPos ? be->errorPos : "");
  return 1;
}

int main(int argc, char** argv) {
  bool optimize = argc > 1 && strcmp(argv[1], "-O") == 0;
  if (optimize) argc--, argv++;
  if (argc < 2) return 1;
  // The mode word is compared with its NUL: "vax" and "VA" are no mode.
  bool vaMode = argc > 2 && memcmp(argv[2], "va", 3) == 0;
  bool naMode = argc > 2 && memcmp(argv[2], "na", 3) == 0;

  char* source = allocBuffer();
  FILE* f = fopen(argv[1], "r");
  if (!f) {
    printf("fopen error: %s\n", argv[1]);
    return 1;
  }
  size_t n = fread(source, 1, kSourceMax, f);  // a longer file is cut here
  fclose(f);
  source[n] = 0;

  static FrontEndState fe;
  fe.tempNames = allocBuffer();
  fe.scratch = allocBuffer();
  fe.scratchEnd = fe.scratch + kTextBufferSize;
  char* opText = allocBuffer();

  uint32_t t0 = clockMs();
  int r = frontEnd(source, opText, opText + kTextBufferSize, &fe);
  if (r < 0) {
    printf("norik error : i=%d, p0:%.20s\n", r, fe.errPos ? fe.errPos : "");
    return 1;
  }
  if (vaMode) {
    printf("%s\n", opText);
    return 0;
  }

  RunMemory mem;
  if (!mapRunMemory(&mem)) return 1;
  static BackEndState be;
  be.runtime = mem.runtime;
  be.dataArea = mem.dataArea;
  be.dataAreaSize = kDataAreaSize;
  be.labelCount = kLabelCount;
  be.labels = static_cast<uint32_t*>(allocOrDie(kLabelCount * sizeof(uint32_t)));
  be.storeTable = static_cast<StoreTable*>(allocOrDie(sizeof(StoreTable)));
  mem.runtime->dataArea = mem.dataArea;
  mem.runtime->window = nullptr;
  be.asmBuf = allocBuffer();
  be.asmEnd = be.asmBuf + kTextBufferSize;
  be.optBuf = allocBuffer();
  be.optEnd = be.optBuf + kTextBufferSize;
  be.naMode = naMode;

  // A program the optimizing tier declines is compiled by the default tier.
  r = optimize ? genCodeOpt(opText, be.optBuf, be.optEnd, &be) : kOptDeclined;
  if (r == kOptDeclined) {
    r = genCode_ph2(opText, be.asmBuf, be.asmEnd, &be);
    if (r < 0) return backEndFailure(r, &be);
    r = peepholePass(be.asmBuf, be.optBuf, be.optEnd, &be);
  }
  if (r < 0) return backEndFailure(r, &be);
  if (naMode) {
    printf("%s\n", be.optBuf);
    return 0;
  }

  int size = assemble(be.optBuf, mem.code, mem.code + kTextBufferSize, &be);
  if (size < 0) return backEndFailure(size, &be);
  if (!sealCode(&mem)) return 1;

  uint32_t t1 = clockMs();
  runCompiled(mem.code);
  uint32_t t2 = clockMs();
  printf("time: jitc=%d, run=%d\n", static_cast<int>(t1 - t0), static_cast<int>(t2 - t1));
  printf("size: %d\n", size);

  // A program that opened a window keeps it on screen until the process is ended from outside.
  if (mem.runtime->window) return holdWindow(mem.runtime->window);
  return 0;
}
