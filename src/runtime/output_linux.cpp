// Program output: what the built-ins print collects in one buffer of ours, written to standard
// output with write(2). A signal that ends the process from outside (SIGINT, SIGTERM, SIGHUP)
// writes what is pending before the process ends by that same signal, so that a program
// stopped in an endless loop keeps what it printed; stdio's own buffer could not be written
// from a signal handler. A window closed during the run ends it the same way, with status 0:
// its thread sends the close signal to the thread that runs the code, which owns the buffer.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "runtime/runtime.h"
#include "text/layout.h"

// Blocks as stdio writes them to a file or a pipe; a terminal is written line by line.
static char outputBuffer[kOutputBufferSize];
// Bytes of outputBuffer not yet written. The signal handler reads it, so it is stored only
// after the bytes it counts.
static volatile sig_atomic_t pending = 0;
static int lineMode = -1;  // -1 until the first byte: then whether standard output is a terminal
static int failedErrno = 0;  // errno of the first write(2) that failed, 0 while none has

static constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signal a window thread sends the thread that runs the code when the window is gone.
static int closeSignal() { return SIGRTMIN; }

// The end signals and the close signal: each handler, and each write of the buffer, holds off
// the others, so no bytes are written twice.
static sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  sigaddset(&set, closeSignal());
  return set;
}

// Writes n bytes with write(2), again after an interruption or a short write; the count of
// bytes that could not be written (0 when all were).
static int writeAll(const char* p, int n) {
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, p, static_cast<size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return n;
    p += w;
    n -= static_cast<int>(w);
  }
  return 0;
}

// Writes what is pending and ends the process by the signal that arrived. The end signals are
// blocked while it runs, so a second one cannot write the same bytes again. Only
// async-signal-safe calls: write, sigaction, raise, sigprocmask.
static void onEndSignal(int sig) {
  restoreThreadSegments();
  writeAll(outputBuffer, pending);
  pending = 0;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the default action: the process ends here
}

static pthread_t runThread;                      // the thread that runs the compiled code
static std::atomic<bool> codeRunning{false};     // true while it does
static std::atomic<bool> closeWatched{false};    // the close signal has its handler

// Ends the process once the pending output is written: status 0, or 1 when standard output
// did not take all of it. A close signal that arrives after the run (the window closed while
// it is held) is left to holdWindow.
static void onCloseSignal(int) {
  if (!codeRunning.load()) return;
  restoreThreadSegments();
  int left = writeAll(outputBuffer, pending);
  pending = 0;
  _exit(left > 0 || failedErrno != 0 ? 1 : 0);
}

void watchWindowClose() {
  if (closeWatched.exchange(true)) return;
  struct sigaction sa {};
  sa.sa_handler = onCloseSignal;
  sa.sa_mask = endSignalSet();
  sa.sa_flags = SA_ONSTACK;  // the run's fault stack: the program's own may be spent
  sigaction(closeSignal(), &sa, nullptr);
}

void markRunning(bool running) {
  if (running) runThread = pthread_self();
  codeRunning.store(running);
}

void endRunOnClose() {
  if (closeWatched.load() && codeRunning.load()) pthread_kill(runThread, closeSignal());
}

static sigset_t savedMask;  // the mask holdEndSignals(true) replaced

void outputFlush() {
  if (pending == 0) return;
  // A signal arriving while write(2) is under way would write the same bytes again; it waits
  // until the buffer is empty.
  sigset_t ends = endSignalSet(), old;
  pthread_sigmask(SIG_BLOCK, &ends, &old);
  int n = pending;
  int left = writeAll(outputBuffer, n);
  if (left > 0 && failedErrno == 0) failedErrno = errno ? errno : EIO;
  // A failed write (a full device, a closed descriptor) hands the rest to stdio, which meets
  // the same error and keeps it for the check of standard output at the end of the run.
  if (left > 0) fwrite(outputBuffer + (n - left), 1, static_cast<size_t>(left), stdout);
  pending = 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int outputWriteError() { return failedErrno; }

void outputBytes(const char* text, int n) {
  if (lineMode < 0) lineMode = isatty(STDOUT_FILENO) ? 1 : 0;
  while (n > 0) {
    if (pending == kOutputBufferSize) outputFlush();
    int room = kOutputBufferSize - pending;
    int take = n < room ? n : room;
    memcpy(outputBuffer + pending, text, static_cast<size_t>(take));
    std::atomic_signal_fence(std::memory_order_release);
    pending = pending + take;
    if (lineMode == 1 && memchr(text, '\n', static_cast<size_t>(take))) outputFlush();
    text += take;
    n -= take;
  }
}

void watchEndSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Whatever prints to standard output through stdio before the run comes first.
  fflush(stdout);
  struct sigaction sa {};
  sa.sa_handler = onEndSignal;
  sa.sa_mask = endSignalSet();
  for (int sig : kEndSignals) {
    struct sigaction old;
    // A signal the parent made the process ignore (nohup, a background shell) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  atexit(outputFlush);
}

void holdEndSignals(bool hold) {
  if (hold) {
    sigset_t ends = endSignalSet();
    pthread_sigmask(SIG_BLOCK, &ends, &savedMask);
  } else {
    pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
  }
}
