// Fuzz set-up shared by the targets.
#include "harness.h"

#include <cstdlib>
#include <cstring>

#include "runtime/runtime.h"
#include "text/text.h"

jmp_buf fuzzEscape;

static void escape() { longjmp(fuzzEscape, 1); }

FuzzWorld* fuzzWorld() {
  static FuzzWorld* w = [] {
    setFatalHook(escape);
    auto* n = static_cast<FuzzWorld*>(calloc(1, sizeof(FuzzWorld)));
    n->fe.tempNames = static_cast<char*>(calloc(kTextBufferSize, 1));
    n->fe.scratch = static_cast<char*>(calloc(kTextBufferSize, 1));
    n->fe.scratchEnd = n->fe.scratch + kTextBufferSize;
    n->opText = static_cast<char*>(calloc(kTextBufferSize, 1));
    n->code = static_cast<char*>(calloc(kTextBufferSize, 1));
    n->be.runtime = static_cast<RuntimeContext*>(calloc(1, sizeof(RuntimeContext)));
    n->be.dataArea = static_cast<char*>(calloc(kDataAreaSize, 1));
    n->be.runtime->dataArea = n->be.dataArea;
    n->be.labels = static_cast<uint32_t*>(calloc(kLabelCount, sizeof(uint32_t)));
    n->be.storeTable = static_cast<StoreTable*>(calloc(1, sizeof(StoreTable)));
    n->be.asmBuf = static_cast<char*>(calloc(kTextBufferSize, 1));
    n->be.asmEnd = n->be.asmBuf + kTextBufferSize;
    n->be.optBuf = static_cast<char*>(calloc(kTextBufferSize, 1));
    n->be.optEnd = n->be.optBuf + kTextBufferSize;
    return n;
  }();
  w->be.dataAreaSize = kDataAreaSize;
  w->be.labelCount = kLabelCount;
  w->be.pass = 0;
  w->be.errorPos = nullptr;
  w->be.errorCode = 0;
  memset(w->be.labels, 0, kLabelCount * sizeof(uint32_t));
  return w;
}

char* fuzzText(const unsigned char* data, size_t size, size_t limit, bool leadingLine) {
  static char* buf = static_cast<char*>(malloc(kTextBufferSize + 1));
  if (size > limit) size = limit;
  char* p = buf;
  if (leadingLine) *p++ = '\n';
  memcpy(p, data, size);
  p[size] = 0;
  return buf;
}
