// The set-up of a compilation's buffers and records (driver/setup.h).
#include "driver/setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "diag/diag.h"
#include "opt/opt.h"
#include "text/text.h"

// Buffers and records are taken once and never given back; a refusal ends the run at once.
static void* allocOrDie(size_t size) {
  void* p = calloc(size, 1);
  if (!p) {
    printf("out of memory\n");
    exit(1);
  }
  return p;
}

static char* allocText(size_t size) { return static_cast<char*>(allocOrDie(size)); }

// The front end's record as the set-up leaves it: zero but for the buffers it points at.
static void resetFrontEnd(Compiler* c) {
  FrontEndState& fe = c->fe;
  char* tempNames = fe.tempNames;
  char* scratch = fe.scratch;
  char* workA = fe.workA;
  char* workB = fe.workB;
  memset(&fe, 0, sizeof fe);
  fe.tempNames = tempNames;
  fe.scratch = scratch;
  fe.scratchEnd = scratch + kScratchSize;
  fe.workA = workA;
  fe.workB = workB;
  fe.workSize = kWorkTextSize;
}

// The back end's record and tables as a fresh, zeroed allocation gives them to the passes.
static void resetBackEnd(Compiler* c) {
  BackEndState& be = c->be;
  uint32_t* labels = be.labels;
  int32_t labelsSet = be.labelsSet;  // the labels themselves are cleared by the next assembly
  uint8_t labelsKnown = be.labelsKnown;
  StoreTable* store = be.storeTable;
  char* asmBuf = be.asmBuf;
  char* finalAsm = be.finalAsm;
  uint8_t* useMarks = be.useMarks;
  ArrayTable* arrays = be.arrays;
  char* arrayArea = be.arrayArea;
  memset(&be, 0, sizeof be);
  memset(store, 0, sizeof(StoreTable));
  be.runtime = c->mem.runtime;
  be.dataArea = c->mem.dataArea;
  be.dataAreaSize = kDataAreaSize;
  be.labelCount = kLabelCount;
  be.labels = labels;
  be.labelsSet = labelsSet;
  be.labelsKnown = labelsKnown;
  be.storeTable = store;
  be.asmBuf = asmBuf;
  be.asmEnd = asmBuf + kAsmTextSize;
  be.finalAsm = finalAsm;
  be.finalAsmEnd = finalAsm + kAsmTextSize;
  be.useMarks = useMarks;
  be.arrays = arrays;
  be.arrayArea = arrayArea;
  c->mem.runtime->dataArea = c->mem.dataArea;
  c->mem.runtime->window = nullptr;
  c->entry = nullptr;
}

void setUpFrontEnd(Compiler* c) {
  c->source = allocText(kSourceBufferSize);
  c->opText = allocText(kOpTextSize);
  c->fe.tempNames = allocText(kTempNamesSize);
  c->fe.scratch = allocText(kScratchSize);
  // 16 MiB each, of which a compilation writes what its texts need: calloc takes blocks this
  // large as fresh mappings, whose untouched pages cost no memory.
  c->fe.workA = allocText(kWorkTextSize);
  c->fe.workB = allocText(kWorkTextSize);
  resetFrontEnd(c);
}

// Heap blocks of the mapping's sizes, each on its own, so that a sanitizer sees a write past
// any of them.
static void allocRunMemory(RunMemory* mem) {
  mem->code = allocText(kCodeBlockSize);
  mem->runtime = static_cast<RuntimeContext*>(allocOrDie(sizeof(RuntimeContext)));
  mem->dataArea = allocText(kDataAreaSize);
  mem->largeCode = allocText(kLargeCodeSize);
  // A block this large is a fresh mapping: zero, and its untouched pages cost no memory.
  mem->arrayArea = allocText(kArrayAreaSize);
}

bool setUpBackEnd(Compiler* c, RunPlace place) {
  if (place == RunPlace::kFixedMapping) {
    if (!mapRunMemory(&c->mem)) return false;
  } else {
    allocRunMemory(&c->mem);
  }
  c->be.labels = static_cast<uint32_t*>(allocOrDie(kLabelCount * sizeof(uint32_t)));
  c->be.labelsKnown = 1;  // all 0, as calloc gives it
  c->be.storeTable = static_cast<StoreTable*>(allocOrDie(sizeof(StoreTable)));
  c->be.asmBuf = allocText(kAsmTextSize);
  c->be.finalAsm = allocText(kAsmTextSize);
  c->be.useMarks = static_cast<uint8_t*>(allocOrDie(kUseMarkBytes));
  c->be.arrays = static_cast<ArrayTable*>(allocOrDie(sizeof(ArrayTable)));
  c->be.arrayArea = c->mem.arrayArea;
  resetBackEnd(c);
  return true;
}

void resetCompiler(Compiler* c) {
  resetFrontEnd(c);
  if (c->be.labels) resetBackEnd(c);
}

int assembleCode(Compiler* c) {
  c->entry = c->mem.code;
  int size = assemble(c->be.finalAsm, c->mem.code, c->mem.code + kCodeBlockSize, &c->be);
  if (size != kErrMargin) return size;
  c->entry = c->mem.largeCode;
  return assemble(c->be.finalAsm, c->mem.largeCode, c->mem.largeCode + kLargeCodeSize, &c->be);
}

int generateAsm(const char* opText, bool optimize, BackEndState* be) {
  int r = optimize ? genCodeOpt(opText, be->finalAsm, be->finalAsmEnd, be) : kOptDeclined;
  if (r != kOptDeclined) return r;
  const char* declinedAt = be->errorPos;
  be->reason = Reason::kNone;
  r = genCode_ph2(opText, be->asmBuf, be->asmEnd, be);
  if (r < 0) return r;
  r = peepholePass(be->asmBuf, be->finalAsm, be->finalAsmEnd, be);
  // a program the default tier refuses gets its error alone
  if (r >= 0 && optimize) diagOptHandsBack(declinedAt);
  return r;
}
