// The modes beside va and na (driver/explore.h): il, ls and nm print a text of the compile,
// -c compiles through the assembler and runs nothing, --html writes the explorer page; and
// the stage clock of -t.
//
// Each compiles as a run does, with the same messages: a stage that refuses prints its line
// ("norik error : ..." or "pelta error : ...") on standard output and the located error on
// standard error, and the mode exits 1. The page takes the messages into itself instead and
// is written for a program that fails too (exit status 1 then). -t puts the time line of the
// stages that ran on standard error in these modes, where standard output holds the text.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "diag/diag.h"
#include "diag/map.h"
#include "driver/cli.h"
#include "driver/explore.h"
#include "driver/frontend.h"
#include "driver/setup.h"
#include "text/state.h"
#include "text/text.h"

// ---- the stage clock ----

namespace {

struct StageClock {
  std::chrono::steady_clock::time_point last;
  long long micros[kStageCount];
  bool ran[kStageCount];
};

}  // namespace

static StageClock stageClock;

// The typing pass starts: what ran before it is the front end's.
static void markFrontEnd() { stageClockMark(kStageFront); }

void stageClockStart() {
  stageClock = StageClock{};
  stageClock.last = std::chrono::steady_clock::now();
  frontEndTypingHook = markFrontEnd;
}

void stageClockMark(Stage s) {
  auto now = std::chrono::steady_clock::now();
  stageClock.micros[s] += std::chrono::duration_cast<std::chrono::microseconds>(now - stageClock.last).count();
  stageClock.ran[s] = true;
  stageClock.last = now;
}

void stageClockSkip() { stageClock.last = std::chrono::steady_clock::now(); }

void stageClockFrontEndDone() { stageClockMark(stageClock.ran[kStageFront] ? kStageTyping : kStageFront); }

std::string stageTimesLine() {
  static const char* const kNames[kStageCount] = {"front", "typing", "codegen", "asm", "run"};
  std::string line = "time-us:";
  for (int s = 0; s < kStageCount; s++)
    if (stageClock.ran[s]) line += std::string(" ") + kNames[s] + "=" + std::to_string(stageClock.micros[s]);
  return line;
}

// ---- the modes ----

namespace {

enum class Explorer { kNone, kIl, kLs, kNm, kCheck, kPage };

// How far a mode compiles, and what it keeps.
struct Outcome {
  bool front = false;      // the op text is there
  bool generated = false;  // the asm text is there
  bool assembled = false;  // the code is laid out
  int size = 0;            // bytes of code and pool
};

}  // namespace

// The mode word compared with its NUL, as va and na are: "ils" is no mode.
static bool modeIs(const char* mode, const char* word) { return mode && strcmp(mode, word) == 0; }

static Explorer explorerOf(const DriverOptions& opt) {
  if (opt.html) return Explorer::kPage;
  if (opt.check) return Explorer::kCheck;
  if (modeIs(opt.mode, "il")) return Explorer::kIl;
  if (modeIs(opt.mode, "ls")) return Explorer::kLs;
  if (modeIs(opt.mode, "nm")) return Explorer::kNm;
  return Explorer::kNone;
}

// Compiles c's source as far as the mode needs (front end, code generator or assembler); false
// after the messages when a stage refuses.
static bool compileStages(Compiler* c, const DriverOptions& opt, Explorer mode, Outcome* o) {
  bool page = mode == Explorer::kPage;
  FrontEndState& fe = c->fe;
  if (mode == Explorer::kLs || page) startLineMap(fe.workA, fe.workA + fe.workSize);
  if (mode == Explorer::kNm || page) startNameTable();
  stageClockStart();
  int r = frontEnd(c->source, c->opText, c->opText + kOpTextSize, &fe);
  stageClockFrontEndDone();
  stopLineMap();
  if (r < 0) {
    printf("norik error : i=%d, p0:%.20s\n", r, fe.errPos ? fe.errPos : "");
    diagFrontFailure(r);
    return false;
  }
  diagWarnings();
  stageClockSkip();
  o->front = true;
  if (mode == Explorer::kIl) return true;
  if (!setUpBackEnd(c, RunPlace::kFixedMapping)) return false;
  BackEndState& be = c->be;
  r = generateAsm(c->opText, opt.optimize, &be);
  stageClockMark(kStageCodegen);
  if (r < 0) {
    printf("pelta error : i=%d, p0:%.40s\n", r, be.errorPos ? be.errorPos : "");
    diagBackFailure(r);
    return false;
  }
  o->generated = true;
  int size = assembleCode(c);
  stageClockMark(kStageAsm);
  if (size < 0) {
    printf("pelta error : i=%d, p0:%.40s\n", size, be.errorPos ? be.errorPos : "");
    diagBackFailure(size);
    return false;
  }
  o->assembled = true;
  o->size = size;
  return true;
}

// The text written to a file of the page's, from its start.
static std::string readMessages(FILE* f) {
  std::string text;
  if (!f) return text;
  fflush(f);
  rewind(f);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

// The line map of what the compile reached.
static LineMap mapOf(const Compiler& c, const Outcome& o) {
  // The assembler leaves poolPtr at the code's end; the pool, aligned behind it, ends where the
  // size counted from the entry does.
  uint32_t codeEnd = o.assembled ? c.be.poolPtr : 0;
  uint32_t poolEnd = o.assembled ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.entry)) + o.size : 0;
  return buildLineMap(o.front ? c.fe.workA : nullptr, o.front ? c.opText : nullptr, o.generated ? c.be.finalAsm : nullptr,
                      o.assembled, codeEnd, poolEnd);
}

// The page's compile: the located messages go to a file of its own, and so does what the
// stages print on standard output (a refusing stage's line, a fatal message), which the page
// shows in its head. A fatal message ends the process: its hook writes the page first.
struct PageRun {
  Compiler* c;
  const DriverOptions* opt;
  Outcome* outcome;
  FILE* messages;
  FILE* stages;
  int savedStdout;
};

static PageRun pageRun;

// Standard output into the stages' file, until releaseStdout.
static void captureStdout(PageRun* run) {
  fflush(stdout);
  run->stages = tmpfile();
  run->savedStdout = run->stages ? dup(1) : -1;
  if (run->savedStdout >= 0) dup2(fileno(run->stages), 1);
}

static void releaseStdout(PageRun* run) {
  fflush(stdout);
  if (run->savedStdout < 0) return;
  dup2(run->savedStdout, 1);
  close(run->savedStdout);
  run->savedStdout = -1;
}

// Writes the page of the compile; the status is that of the compile.
static int writePage(PageRun* run, bool ok) {
  releaseStdout(run);
  const Compiler& c = *run->c;
  const Outcome& o = *run->outcome;
  LineMap map = mapOf(c, o);
  std::vector<NameRow> names;
  if (o.front) names = nameRows(c.fe.workA, c.opText, c, &map);
  PageInput in{run->opt->name, c.source, &map, o.front ? &names : nullptr, readMessages(run->messages),
               readMessages(run->stages), stageTimesLine(), ok};
  std::string page = explorerPage(in);
  fwrite(page.data(), 1, page.size(), stdout);
  return ok ? 0 : 1;
}

// A fatal message of a pass: its located error, then the page; the process ends after.
static void pageFatal() {
  diagFatal();
  writePage(&pageRun, false);
  finishOutput(1);
}

// The text of a mode that compiled.
static void printModeText(const Compiler& c, Explorer mode, const Outcome& o) {
  if (mode == Explorer::kIl) {
    printf("%s\n", c.fe.workA);
  } else if (mode == Explorer::kNm) {
    LineMap map = mapOf(c, o);
    printf("%s", nameTableText(nameRows(c.fe.workA, c.opText, c, &map)).c_str());
  } else if (mode == Explorer::kLs) {
    printf("%s", listingText(mapOf(c, o), c.source).c_str());
  }
}

// A switch that asks for no text with a mode word that asks for one: which is meant is unclear.
static bool modeConflicts(const DriverOptions& opt) {
  const char* which = opt.html ? "--html" : opt.check ? "-c" : nullptr;
  if (!which || !opt.mode) return false;
  fprintf(stderr, "linejit: %s prints no mode's text: leave out '%s' (linejit --help shows the usage)\n", which, opt.mode);
  return true;
}

int runExplorerMode(const DriverOptions& opt, Compiler* c) {
  Explorer mode = explorerOf(opt);
  if (mode == Explorer::kNone) return kCompileFile;
  if (modeConflicts(opt)) return 1;
  if (opt.html && opt.check) {
    fprintf(stderr, "linejit: -c and --html: give one of them (linejit --help shows the usage)\n");
    return 1;
  }
  setUpFrontEnd(c);
  c->fe.sourceFromStdin = strcmp(opt.file, "-") == 0;  // then the program cannot read input
  bool cut = false;
  int n = readSource(opt, c->source, kSourceMax, &cut);
  if (n < 0) return 1;
  c->source[n] = 0;
  Outcome o;
  bool page = mode == Explorer::kPage;
  if (page) {
    pageRun = PageRun{c, &opt, &o, tmpfile(), nullptr, -1};
    if (pageRun.messages) diagProgram.sink = pageRun.messages;
    diagSetQuiet(true);
  }
  diagBegin(opt.name, c->source, &c->fe, &c->be, !opt.noWarnings, cut);
  if (page) {
    setFatalHook(pageFatal);
    captureStdout(&pageRun);
  }
  bool ok = compileStages(c, opt, mode, &o);
  if (opt.timing) fprintf(stderr, "%s\n", stageTimesLine().c_str());
  if (page) return finishOutput(writePage(&pageRun, ok));
  if (!ok) return finishOutput(1);
  printModeText(*c, mode, o);
  return finishOutput(0);
}
