// Fuzz set-up shared by the targets.
#include "harness.h"

#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"
#include "text/text.h"

jmp_buf fuzzEscape;

static void escape() { longjmp(fuzzEscape, 1); }

static char* zeroed(size_t size) { return static_cast<char*>(calloc(size, 1)); }

FuzzWorld* fuzzWorld() {
  static FuzzWorld* w = [] {
    setFatalHook(escape);
    auto* n = static_cast<FuzzWorld*>(calloc(1, sizeof(FuzzWorld)));
    n->fe.tempNames = zeroed(kTempSlots * kTempNameSize);
    n->fe.scratch = zeroed(kTextBufferSize);
    n->fe.scratchEnd = n->fe.scratch + kTextBufferSize;
    n->opText = zeroed(kTextBufferSize);
    n->code = zeroed(kTextBufferSize);
    n->be.runtime = static_cast<RuntimeContext*>(calloc(1, sizeof(RuntimeContext)));
    n->be.dataArea = zeroed(kDataAreaSize);
    n->be.runtime->dataArea = n->be.dataArea;
    n->be.labels = static_cast<uint32_t*>(calloc(kLabelCount, sizeof(uint32_t)));
    n->be.storeTable = static_cast<StoreTable*>(calloc(1, sizeof(StoreTable)));
    n->be.asmBuf = zeroed(kTextBufferSize);
    n->be.asmEnd = n->be.asmBuf + kTextBufferSize;
    n->be.optBuf = zeroed(kTextBufferSize);
    n->be.optEnd = n->be.optBuf + kTextBufferSize;
    return n;
  }();
  // Every pass sets up the fields it reads on entry; these are the driver's share.
  w->be.dataAreaSize = kDataAreaSize;
  w->be.labelCount = kLabelCount;
  w->be.pass = 0;
  w->be.naMode = 0;
  w->be.errorPos = nullptr;
  w->be.errorCode = 0;
  w->be.asmEnd = w->be.asmBuf + kTextBufferSize;
  w->be.optEnd = w->be.optBuf + kTextBufferSize;
  memset(w->be.labels, 0, kLabelCount * sizeof(uint32_t));
  return w;
}

char* fuzzText(const unsigned char* data, size_t size, size_t limit, bool leadingLine) {
  static char* buf = nullptr;
  free(buf);
  if (size > limit) size = limit;
  buf = static_cast<char*>(malloc(size + 1 + (leadingLine ? 1 : 0)));
  char* p = buf;
  if (leadingLine) *p++ = '\n';
  memcpy(p, data, size);
  p[size] = 0;
  return buf;
}

void fuzzAfterFatal() { releaseFrontEndWork(); }
