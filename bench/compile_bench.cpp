// compile_bench: times linejit's compile chain in process, without process start-up and with
// finer grain than the whole milliseconds of "jitc=".
//
//   compile_bench [--min-ms N] [--max-iters N] FILE...   one result line per file
//   compile_bench --once FILE                            one compile, for callgrind
//   compile_bench -O ...                                 the same with the optimizing tier
//
// Each iteration runs frontEnd, genCode_ph2, peepholePass and assembleCode (with -O: genCodeOpt
// in place of the middle two, its time under codegen_us) on the buffers the driver's set-up
// routine builds (driver/setup.h), with the code blocks on the heap: the code is never
// executed. The records are reset before every iteration, so each compile starts as the
// driver's does. Result line (microseconds, medians over the iterations):
//   FILE bytes=N iters=K total_us=T front_us=F codegen_us=G peephole_us=P assemble_us=A size=S
// "--once" compiles inside compileOnce, so that callgrind --toggle-collect=compileOnce counts
// the compiler's own instructions only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "driver/setup.h"
#include "opt/opt.h"

namespace {

bool optimize = false;              // -O: the optimizing tier's generator
constexpr int kStages = 4;          // frontEnd, genCode_ph2, peepholePass, assembleCode
constexpr const char* kStageNames[kStages] = {"front", "codegen", "peephole", "assemble"};

int64_t nowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One compilation; stage times in ns into stageNs (when given). Returns the code size, or a
// negative code after printing which stage failed.
__attribute__((noinline)) int compileOnce(Compiler* c, int64_t* stageNs) {
  resetCompiler(c);
  int64_t t[kStages + 1];
  t[0] = nowNs();
  int r = frontEnd(c->source, c->opText, c->opText + kOpTextSize, &c->fe);
  t[1] = nowNs();
  if (r < 0) {
    printf("front end error : i=%d, p0:%.20s\n", r, c->fe.errPos ? c->fe.errPos : "");
    return r;
  }
  r = optimize ? genCodeOpt(c->opText, c->be.finalAsm, c->be.finalAsmEnd, &c->be) : kOptDeclined;
  if (r != kOptDeclined) {
    t[2] = t[3] = nowNs();
  } else {
    r = genCode_ph2(c->opText, c->be.asmBuf, c->be.asmEnd, &c->be);
    t[2] = nowNs();
    if (r >= 0) r = peepholePass(c->be.asmBuf, c->be.finalAsm, c->be.finalAsmEnd, &c->be);
    t[3] = nowNs();
  }
  if (r >= 0) r = assembleCode(c);
  t[4] = nowNs();
  if (r < 0) {
    printf("back end error : i=%d, p0:%.40s\n", r, c->be.errorPos ? c->be.errorPos : "");
    return r;
  }
  if (stageNs)
    for (int s = 0; s < kStages; s++) stageNs[s] = t[s + 1] - t[s];
  return r;
}

bool readSource(Compiler* c, const char* path, int* bytes) {
  FILE* f = fopen(path, "r");
  if (!f) {
    printf("fopen error: %s\n", path);
    return false;
  }
  size_t n = fread(c->source, 1, kSourceMax, f);
  fclose(f);
  c->source[n] = 0;
  *bytes = static_cast<int>(n);
  return true;
}

double medianUs(std::vector<int64_t>& ns) {
  std::sort(ns.begin(), ns.end());
  size_t n = ns.size();
  int64_t m = n % 2 ? ns[n / 2] : (ns[n / 2 - 1] + ns[n / 2]) / 2;
  return static_cast<double>(m) / 1000.0;
}

// Times one file: a few warm-up compiles, then iterations until minMs have passed (at least
// three, at most maxIters). Prints the result line; false when the file does not compile.
bool benchFile(Compiler* c, const char* path, int minMs, int maxIters) {
  int bytes;
  if (!readSource(c, path, &bytes)) return false;
  constexpr int kWarmUp = 3;
  int size = 0;
  for (int i = 0; i < kWarmUp; i++) {
    size = compileOnce(c, nullptr);
    if (size < 0) {
      printf("%s bytes=%d error\n", path, bytes);
      return false;
    }
  }
  std::vector<int64_t> total, stage[kStages];
  int64_t start = nowNs(), stageNs[kStages];
  while (static_cast<int>(total.size()) < maxIters &&
         (total.size() < 3 || nowNs() - start < static_cast<int64_t>(minMs) * 1000000)) {
    if (compileOnce(c, stageNs) != size) {
      printf("%s bytes=%d error: the code size changed between compiles\n", path, bytes);
      return false;
    }
    int64_t sum = 0;
    for (int s = 0; s < kStages; s++) stage[s].push_back(stageNs[s]), sum += stageNs[s];
    total.push_back(sum);
  }
  printf("%s bytes=%d iters=%d total_us=%.1f", path, bytes, static_cast<int>(total.size()),
         medianUs(total));
  for (int s = 0; s < kStages; s++) printf(" %s_us=%.1f", kStageNames[s], medianUs(stage[s]));
  printf(" size=%d\n", size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int minMs = 300, maxIters = 10000;
  bool once = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (strcmp(argv[i], "-O") == 0) {
      optimize = true;
    } else if (strcmp(argv[i], "--min-ms") == 0 && i + 1 < argc) {
      minMs = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--max-iters") == 0 && i + 1 < argc) {
      maxIters = atoi(argv[++i]);
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    printf("usage: compile_bench [-O] [--min-ms N] [--max-iters N] FILE...\n"
           "       compile_bench [-O] --once FILE\n");
    return 1;
  }
  static Compiler c;
  setUpFrontEnd(&c);
  if (!setUpBackEnd(&c, RunPlace::kHeap)) return 1;
  if (once) {
    int bytes;
    if (!readSource(&c, files[0], &bytes)) return 1;
    int size = compileOnce(&c, nullptr);
    if (size < 0) return 1;
    printf("%s bytes=%d size=%d\n", files[0], bytes, size);
    return 0;
  }
  bool ok = true;
  for (const char* f : files) ok = benchFile(&c, f, minMs, maxIters) && ok;
  return ok ? 0 : 1;
}
