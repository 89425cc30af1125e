// The driver's side of the standard streams: reading the source (a file or standard input)
// with every failure reported, and the check at the end that standard output took what was
// written to it. Failures print the driver's one line on standard output, as every driver
// message does, and the reason on standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "driver/cli.h"
#include "runtime/runtime.h"

void guardStandardStreams() {
#if !defined(_WIN32)
  // An unbuffered stream makes every fprintf build its text in a buffer on the stack, larger
  // than all the rest a run needs there: under a small stack limit (ulimit -s 16) the first
  // message would overflow it. Line by line, every message still leaves at its newline.
  static char errorBuffer[BUFSIZ];
  setvbuf(stderr, errorBuffer, _IOLBF, sizeof errorBuffer);
  // Standard input is only read and the others only written: the opposite direction fails
  // with EBADF, as the closed descriptor did.
  const int direction[3] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = 0; fd < 3; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = open("/dev/null", direction[fd]);
    if (got >= 0 && got != fd) close(got);   // a lower descriptor was closed too and took it
  }
#endif
}

// Line and column (from 1) of byte offset in text; a line ends at "\n", "\r\n" or a lone "\r",
// as in the located messages.
static void lineAndColumn(const char* text, int offset, int* line, int* column) {
  *line = 1;
  int start = 0;
  for (int i = 0; i < offset; i++) {
    if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n')) {
      (*line)++;
      start = i + 1;
    }
  }
  *column = offset - start + 1;
}

#if defined(_WIN32)
// Whether the file named f opened is a device, refused with the driver's lines. A name such as
// nul, aux or com1 (in any case, with any extension, in any folder) opens a device on Windows,
// which reads as an empty program or waits for ever; the handle's type covers every such name.
static bool refusedAsDevice(const DriverOptions& opt, FILE* f) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (GetFileType(h) == FILE_TYPE_DISK) return false;
  fclose(f);
  printf("read error: %s\n", opt.file);
  fprintf(stderr, "linejit: %s: Is a device, not a regular file\n", opt.name);
  return true;
}
#endif

// A first line "#!..." names the interpreter of an executable script: it becomes blanks, so the
// program's lines keep their numbers.
static void blankScriptLine(char* buf, size_t n) {
  if (n < 2 || buf[0] != '#' || buf[1] != '!') return;
  for (size_t i = 0; i < n && buf[i] != '\n' && buf[i] != '\r'; i++) buf[i] = ' ';
}

int readSource(const DriverOptions& opt, char* buf, int max, bool* cut) {
  bool fromStdin = strcmp(opt.file, "-") == 0;
  FILE* f = fromStdin ? stdin : fopen(opt.file, "r");
  if (!f) {
    int e = errno;
    printf("fopen error: %s\n", opt.file);
    fprintf(stderr, "linejit: %s: %s\n", opt.name, strerror(e));
    return -1;
  }
#if defined(_WIN32)
  if (!fromStdin && refusedAsDevice(opt, f)) return -1;
#endif
  size_t n = fread(buf, 1, max, f);  // a longer source is cut here
  *cut = n == static_cast<size_t>(max) && fgetc(f) != EOF;
  bool failed = ferror(f);
  int e = errno;
  if (!fromStdin) fclose(f);
  if (failed) {
    printf("read error: %s\n", opt.file);
    fprintf(stderr, "linejit: %s: %s\n", opt.name, strerror(e));
    return -1;
  }
  // The compiler stops at the first NUL, so a NUL byte would silently drop the rest.
  const char* nul = static_cast<const char*>(memchr(buf, 0, n));
  if (nul) {
    int offset = static_cast<int>(nul - buf);
    int line, column;
    lineAndColumn(buf, offset, &line, &column);
    printf("source error: NUL byte at offset %d\n", offset);
    fprintf(stderr, "%s:%d:%d: error: NUL byte at offset %d; a source must be text\n", opt.name, line, column,
            offset);
    return -1;
  }
  blankScriptLine(buf, n);
  return static_cast<int>(n);
}

int finishOutput(int status) {
  errno = 0;
  bool lost = fflush(stdout) != 0;
  int e = errno;
#if defined(_WIN32)
  // The C library's errno of a failed write is not always Linux's (a pipe with no reader gives
  // EINVAL); the platform layer's, taken from the system's code, is.
  if (lost || ferror(stdout)) e = outputWriteError();
#endif
  // stdio may have met the error while it took over what the built-ins' buffer could not write.
  if (e == 0) e = outputWriteError();
  lost = ferror(stdout) || lost;
  if (!lost) return status;
  // keep in step with the run fault's report in runCompiled (runtime/platform_linux.cpp)
  if (e)
    fprintf(stderr, "linejit: write error on standard output: %s\n", strerror(e));
  else
    fprintf(stderr, "linejit: write error on standard output\n");
  return 1;
}
