// The graphics window service on X11.
//
// `openWindow` reserves a slot, allocates the record and its black bitmap and starts the
// window's thread. That thread opens its own Display connection, creates a window whose client
// area is exactly width x height with a 24-bit TrueColor visual, titles it, and runs the event
// loop: Expose and every repaint request put the whole bitmap with one XPutImage.
//
// The driver's thread asks for a repaint by bumping `paintRequests` and writing the wake
// eventfd that the window thread polls together with the X connection; it then waits on the
// done eventfd until `paintsDone` has caught up, at most kPaintWaitMs. A record without a window
// (not created yet, never created, or closed) makes a request return at once.
//
// Xlib's default error handlers end the whole process. Protocol errors are only noted here; an
// I/O error (the server went away) jumps out of that window's thread alone, which ends with
// state 2. The record and its pixels are never released.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "runtime/runtime.h"

std::atomic<uint32_t> windowHandles[kWindowSlots];
std::atomic<WindowSlot*> windowSlots[kWindowSlots];

static constexpr uint32_t kReserved = 1;  // windowHandles entry of a slot without its window yet
static constexpr int kDepth = 24;         // 0x00RRGGBB words are shown as a depth-24 image
static constexpr int kPixelBits = 32;
static constexpr int kPixelBytes = 4;
static constexpr int kMaxSide = 32767;    // X coordinates are 16-bit: no window is larger

// ---- Xlib set-up and error handling ----

// The protocol error most recently seen by this thread's connection; 0 when none.
static thread_local int lastXError;

static int onXError(Display*, XErrorEvent* e) {
  lastXError = e->error_code;
  return 0;
}

// Quiet: the window thread that owns the connection ends on its own below.
static int onXIOError(Display*) { return 0; }

// Where a window thread goes when its connection dies.
struct ThreadEscape {
  jmp_buf where;
};

static void onXIOErrorExit(Display*, void* escape) { longjmp(static_cast<ThreadEscape*>(escape)->where, 1); }

// XInitThreads must come before any other Xlib call of the process; the handlers are global.
static bool initXlib() {
  XInitThreads();
  XSetErrorHandler(onXError);
  XSetIOErrorHandler(onXIOError);
  return true;
}

// ---- the window thread ----

// Everything a window thread holds besides its record.
struct WindowConn {
  Display* dpy;
  Window win;
  GC gc;
  XImage* image;
  Atom protocolsAtom;  // WM_PROTOCOLS: the type of the window manager's requests
  Atom deleteAtom;     // WM_DELETE_WINDOW: the request to close
};

static void signalDone(WindowSlot* w) {
  uint64_t one = 1;
  if (write(w->doneFd, &one, sizeof one) < 0) {
    // The counter can only overflow after 2^64 writes; a failure leaves the waiter to its bound.
  }
}

// Puts the whole bitmap and waits until the server has it, so a repaint is done on return.
static void paint(WindowConn* c, WindowSlot* w) {
  XPutImage(c->dpy, c->win, c->gc, c->image, 0, 0, 0, 0, w->width, w->height);
  XSync(c->dpy, False);
}

// Creates and maps the window; false when the server refuses (no 24-bit TrueColor visual, or an
// error such as a size beyond the server's limits).
static bool createWindow(WindowConn* c, WindowSlot* w) {
  Display* dpy = c->dpy;
  int screen = DefaultScreen(dpy);
  XVisualInfo vi;
  if (!XMatchVisualInfo(dpy, screen, kDepth, TrueColor, &vi)) return false;
  Window root = RootWindow(dpy, screen);

  XSetWindowAttributes attr{};
  attr.colormap = XCreateColormap(dpy, root, vi.visual, AllocNone);
  attr.border_pixel = 0;
  attr.background_pixel = 0;  // black until the first paint
  attr.event_mask = ExposureMask | StructureNotifyMask;
  lastXError = 0;
  c->win = XCreateWindow(dpy, root, 0, 0, w->width, w->height, 0, vi.depth, InputOutput, vi.visual,
                         CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attr);
  XSync(dpy, False);
  if (lastXError != 0 || c->win == 0) return false;

  XStoreName(dpy, c->win, w->title);
  XClassHint cls{w->title, w->title};
  XSetClassHint(dpy, c->win, &cls);
  // X sizes are client sizes; min = max keeps the window manager from resizing the bitmap.
  XSizeHints* hints = XAllocSizeHints();
  if (hints) {
    hints->flags = PSize | PMinSize | PMaxSize;
    hints->width = hints->min_width = hints->max_width = w->width;
    hints->height = hints->min_height = hints->max_height = w->height;
    XSetWMNormalHints(dpy, c->win, hints);
    XFree(hints);
  }
  c->protocolsAtom = XInternAtom(dpy, "WM_PROTOCOLS", False);
  c->deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(dpy, c->win, &c->deleteAtom, 1);

  c->gc = XCreateGC(dpy, c->win, 0, nullptr);
  // The image borrows the pixel buffer: it is never destroyed, which would free the pixels.
  c->image = XCreateImage(dpy, vi.visual, vi.depth, ZPixmap, 0, reinterpret_cast<char*>(w->pixels),
                          w->width, w->height, kPixelBits, w->width * kPixelBytes);
  if (!c->image) return false;
  c->image->byte_order = LSBFirst;  // the words as they lie in memory
  XMapWindow(dpy, c->win);
  XSync(dpy, False);
  return lastXError == 0;
}

// Handles one event in the role of the window procedure; false when the window is gone.
static bool windowProc(WindowConn* c, WindowSlot* w, XEvent* e) {
  switch (e->type) {
    case Expose:
      if (e->xexpose.count == 0) paint(c, w);
      return true;
    case ClientMessage:
      if (e->xclient.message_type == c->protocolsAtom && static_cast<Atom>(e->xclient.data.l[0]) == c->deleteAtom) {
        XDestroyWindow(c->dpy, c->win);
        return false;
      }
      return true;
    case DestroyNotify:
      return e->xdestroywindow.window != c->win;
  }
  return true;
}

// Carries out the repaint requests that arrived: one paint covers all of them.
static void serveRequests(WindowConn* c, WindowSlot* w) {
  uint64_t n;
  if (read(w->wakeFd, &n, sizeof n) < 0) return;  // nothing pending (non-blocking)
  uint32_t target = w->paintRequests.load();
  paint(c, w);
  w->paintsDone.store(target);
  signalDone(w);
}

// Opens the connection, creates the window and runs the loop until the window is closed.
// Returns kWindowOpen with `failed` set when there is no window, else kWindowEnded.
static uint8_t runWindow(WindowSlot* w, ThreadEscape* escape) {
  WindowConn c{};
  c.dpy = XOpenDisplay(nullptr);
  if (!c.dpy) return kWindowOpen;
  XSetIOErrorExitHandler(c.dpy, onXIOErrorExit, escape);
  if (!createWindow(&c, w)) {
    XCloseDisplay(c.dpy);
    return kWindowOpen;
  }
  w->window.store(static_cast<uint32_t>(c.win));
  windowHandles[w->slot].store(static_cast<uint32_t>(c.win));

  pollfd fds[2] = {{ConnectionNumber(c.dpy), POLLIN, 0}, {w->wakeFd, POLLIN, 0}};
  for (;;) {
    serveRequests(&c, w);
    while (XPending(c.dpy) > 0) {
      XEvent e;
      XNextEvent(c.dpy, &e);
      if (!windowProc(&c, w, &e)) {
        XCloseDisplay(c.dpy);
        return kWindowEnded;
      }
    }
    poll(fds, 2, -1);
  }
}

// The body of a window's thread: runs the window, then publishes how it ended. An I/O error
// on the connection lands here too, through the escape: the window ends, or never existed.
static void* windowThread(void* record) {
  WindowSlot* w = static_cast<WindowSlot*>(record);
  // Xlib writes with plain writev: a server that vanished mid-write must fail this connection,
  // not raise SIGPIPE, which would end the whole process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  ThreadEscape escape;
  uint8_t end;
  if (setjmp(escape.where) == 0) end = runWindow(w, &escape);
  else end = w->window.load() ? kWindowEnded : kWindowOpen;
  if (end == kWindowOpen) w->failed.store(1);
  w->state.store(end);
  signalDone(w);
  return nullptr;
}

// ---- the driver's side ----

WindowSlot* openWindow(int width, int height, const char* title) {
  static const bool xlibReady = initXlib();
  (void)xlibReady;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kPixelBytes;
  if (bytes > SIZE_MAX / 2) return nullptr;  // keeps the size within XImage's int arithmetic

  int i = 0;
  for (uint32_t free = 0; i < kWindowSlots; i++)
    if (windowHandles[i].compare_exchange_strong(free, kReserved)) break;
    else free = 0;
  if (i == kWindowSlots) return nullptr;

  WindowSlot* w = new (std::nothrow) WindowSlot{};
  uint32_t* pixels = static_cast<uint32_t*>(calloc(static_cast<size_t>(bytes), 1));  // black
  int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int doneFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (!w || !pixels || wakeFd < 0 || doneFd < 0) {
    if (wakeFd >= 0) close(wakeFd);
    if (doneFd >= 0) close(doneFd);
    free(pixels);
    delete w;
    windowHandles[i].store(0);
    return nullptr;
  }
  w->slot = i;
  snprintf(w->title, sizeof w->title, "%s", title ? title : "");
  w->state.store(kWindowOpen);
  w->width = width;
  w->height = height;
  w->pixels = pixels;
  w->lastPaint.store(clockMs());
  w->wakeFd = wakeFd;
  w->doneFd = doneFd;
  windowSlots[i].store(w);

  pthread_attr_t attr;
  pthread_t thread;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (pthread_create(&thread, &attr, windowThread, w) != 0) w->failed.store(1);
  pthread_attr_destroy(&attr);
  return w;
}

// True while the record has a window that its thread still serves.
static bool hasWindow(const WindowSlot* w) {
  return w->state.load() == kWindowOpen && w->window.load() != 0 && !w->failed.load();
}

void repaintWindow(WindowSlot* w) {
  if (!w || !hasWindow(w)) return;
  uint32_t ticket = w->paintRequests.fetch_add(1) + 1;
  uint64_t one = 1;
  if (write(w->wakeFd, &one, sizeof one) < 0) return;
  uint32_t start = clockMs();
  // Signed distance: the counters may wrap.
  while (static_cast<int32_t>(w->paintsDone.load() - ticket) < 0 && w->state.load() == kWindowOpen) {
    int left = kPaintWaitMs - static_cast<int>(clockMs() - start);
    if (left <= 0) break;
    pollfd p{w->doneFd, POLLIN, 0};
    uint64_t n;
    if (poll(&p, 1, left) > 0 && read(w->doneFd, &n, sizeof n) < 0) {
      // Another waiter drained it first; the loop looks at paintsDone again.
    }
  }
  w->lastPaint.store(clockMs());
}

void flushWindow(WindowSlot* w, int ticks) {
  if (!w) return;
  if (ticks != 0 && clockMs() - w->lastPaint.load() < static_cast<uint32_t>(ticks)) return;
  repaintWindow(w);
}

int holdWindow(WindowSlot* w) {
  uint32_t start = clockMs();
  while (w->window.load() == 0 && !w->failed.load() && w->state.load() == kWindowOpen &&
         clockMs() - start < static_cast<uint32_t>(kVerdictWaitMs))
    sleepMs(5);
  if (w->window.load() == 0) {
    fflush(stdout);
    fprintf(stderr, "window: cannot open display\n");
    return 0;
  }
  repaintWindow(w);
  fflush(stdout);
  sleepMs(-1);
  return 0;
}
