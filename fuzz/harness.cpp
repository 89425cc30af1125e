// Fuzz set-up shared by the targets.
#include "harness.h"

#include <cstdlib>
#include <cstring>

#include "text/text.h"

// Builds one Compiler on first use and resets it per input; a target must call setjmp on
// fuzzEscape before compiling, because escape jumps there.
jmp_buf fuzzEscape;

static void escape() { longjmp(fuzzEscape, 1); }

Compiler* fuzzWorld() {
  static Compiler* w = [] {
    setFatalHook(escape);
    static Compiler c;
    setUpFrontEnd(&c);
    setUpBackEnd(&c, RunPlace::kHeap);
    return &c;
  }();
  resetCompiler(w);
  return w;
}

char* fuzzText(const unsigned char* data, size_t size, size_t limit, bool leadingLine) {
  static char* buf = nullptr;
  // Freed on the next call, so a longjmp out of the target leaks nothing.
  free(buf);
  if (size > limit) size = limit;
  buf = static_cast<char*>(malloc(size + 1 + (leadingLine ? 1 : 0)));
  char* p = buf;
  if (leadingLine) *p++ = '\n';
  memcpy(p, data, size);
  p[size] = 0;
  return buf;
}
