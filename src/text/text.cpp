// formatLine and the one ending function of fatal messages.
#include "text/text.h"

#include <cstdio>
#include <cstdlib>

// Checks no bounds: callers such as norik_ph0 reserve room for the text and its NUL first.
char* formatLineV(char* out, const char* format, va_list args) {
  for (const char* f = format; *f; f++) {
    if (*f != '%') {
      *out++ = *f;
      continue;
    }
    f++;
    // A format ending in a lone "%" stops here, before the loop's f++ would step past the NUL.
    if (*f == 0) break;
    if (*f == 's') {
      // The argument may point into the middle of a line, since any byte up to 0x20 ends it.
      const char* t = va_arg(args, const char*);
      while (static_cast<unsigned char>(*t) > 0x20) *out++ = *t++;
    } else if (*f == 'c') {
      *out++ = static_cast<char>(va_arg(args, int));
    } else {
      *out++ = *f;
    }
  }
  *out = 0;
  return out;
}

char* formatLine(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* end = formatLineV(out, format, args);
  va_end(args);
  return end;
}

static FatalHook fatalHook = nullptr;

FatalHook setFatalHook(FatalHook hook) {
  FatalHook previous = fatalHook;
  fatalHook = hook;
  return previous;
}

void fatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  // Flushed before the hook, which may longjmp away and never reach the flush that exit does.
  fflush(stdout);
  if (fatalHook) fatalHook();
  exit(1);
}
