// The graphics window service on X11.
//
// `openWindow` reserves a slot, allocates the record and its black bitmap and starts the
// window's thread. That thread opens its own Display connection, creates a window whose client
// area is exactly width x height with a 24-bit TrueColor visual, titles it, and runs the event
// loop: Expose and every repaint request put the whole bitmap.
//
// The bitmap lives in a System V shared memory segment where the system gives one. When the
// server is on this machine (a Unix socket) and offers MIT-SHM, it attaches that very segment
// and a repaint is one XShmPutImage, with no copy through the connection; otherwise (a remote
// display, no extension, no libXext, an attach the server refuses) it is one XPutImage.
//
// Xlib and libXext are loaded by dlopen when the first window is opened, so that a program that
// opens none starts without them. When libX11 cannot be loaded, a window gets no display.
//
// The driver's thread asks for a repaint by bumping `paintRequests` and writing the wake
// eventfd that the window thread polls together with the X connection; it then waits on the
// done eventfd until `paintsDone` has caught up, at most kPaintWaitMs. A record without a window
// (not created yet, never created, or closed) makes a request return at once.
//
// Xlib's default error handlers end the whole process. Protocol errors are only noted here; an
// I/O error (the server went away) jumps out of that window's thread alone, which ends with
// state 2. A window that ends while the program runs ends the run (endRunOnClose). The record
// and its pixels are never released.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "runtime/runtime.h"

std::atomic<uint32_t> windowHandles[kWindowSlots];
std::atomic<WindowSlot*> windowSlots[kWindowSlots];

static constexpr uint32_t kReserved = 1;  // windowHandles entry of a slot without its window yet
static constexpr int kDepth = 24;         // 0x00RRGGBB words are shown as a depth-24 image
static constexpr int kPixelBits = 32;
static constexpr int kPixelBytes = kWindowPixelBytes;
static constexpr int kHoldPollMs = 1000;  // the end of a run looks at the window this often
static constexpr int64_t kSpinNs = 200000;  // how long a repaint's two sides spin before sleeping

// ---- loading Xlib ----

namespace {

// The Xlib and MIT-SHM functions this file calls, resolved by name from the loaded libraries.
// keep in step with kXSymbols below
struct XlibCalls {
  decltype(&::XInitThreads) XInitThreads;
  decltype(&::XSetErrorHandler) XSetErrorHandler;
  decltype(&::XSetIOErrorHandler) XSetIOErrorHandler;
  decltype(&::XSetIOErrorExitHandler) XSetIOErrorExitHandler;
  decltype(&::XOpenDisplay) XOpenDisplay;
  decltype(&::XCloseDisplay) XCloseDisplay;
  decltype(&::XMatchVisualInfo) XMatchVisualInfo;
  decltype(&::XCreateColormap) XCreateColormap;
  decltype(&::XCreateWindow) XCreateWindow;
  decltype(&::XSync) XSync;
  decltype(&::XStoreName) XStoreName;
  decltype(&::XSetClassHint) XSetClassHint;
  decltype(&::XAllocSizeHints) XAllocSizeHints;
  decltype(&::XSetWMNormalHints) XSetWMNormalHints;
  decltype(&::XFree) XFree;
  decltype(&::XInternAtom) XInternAtom;
  decltype(&::XSetWMProtocols) XSetWMProtocols;
  decltype(&::XCreateGC) XCreateGC;
  decltype(&::XCreateImage) XCreateImage;
  decltype(&::XMapWindow) XMapWindow;
  decltype(&::XPutImage) XPutImage;
  decltype(&::XDestroyWindow) XDestroyWindow;
  decltype(&::XPending) XPending;
  decltype(&::XNextEvent) XNextEvent;
  decltype(&::XShmQueryExtension) XShmQueryExtension;
  decltype(&::XShmCreateImage) XShmCreateImage;
  decltype(&::XShmAttach) XShmAttach;
  decltype(&::XShmPutImage) XShmPutImage;
};

}  // namespace

static XlibCalls xl;

namespace {

enum XLibrary : uint8_t { kLibX11, kLibXext };

struct XSymbol {
  const char* name;  // the exported name, also the member's
  size_t offset;     // where its address goes in XlibCalls
  XLibrary library;
};

}  // namespace

#define X_SYMBOL(name, library) {#name, offsetof(XlibCalls, name), library}
// keep in step with XlibCalls above
static constexpr XSymbol kXSymbols[] = {
    X_SYMBOL(XInitThreads, kLibX11),           X_SYMBOL(XSetErrorHandler, kLibX11),
    X_SYMBOL(XSetIOErrorHandler, kLibX11),     X_SYMBOL(XSetIOErrorExitHandler, kLibX11),
    X_SYMBOL(XOpenDisplay, kLibX11),           X_SYMBOL(XCloseDisplay, kLibX11),
    X_SYMBOL(XMatchVisualInfo, kLibX11),       X_SYMBOL(XCreateColormap, kLibX11),
    X_SYMBOL(XCreateWindow, kLibX11),          X_SYMBOL(XSync, kLibX11),
    X_SYMBOL(XStoreName, kLibX11),             X_SYMBOL(XSetClassHint, kLibX11),
    X_SYMBOL(XAllocSizeHints, kLibX11),        X_SYMBOL(XSetWMNormalHints, kLibX11),
    X_SYMBOL(XFree, kLibX11),                  X_SYMBOL(XInternAtom, kLibX11),
    X_SYMBOL(XSetWMProtocols, kLibX11),        X_SYMBOL(XCreateGC, kLibX11),
    X_SYMBOL(XCreateImage, kLibX11),           X_SYMBOL(XMapWindow, kLibX11),
    X_SYMBOL(XPutImage, kLibX11),              X_SYMBOL(XDestroyWindow, kLibX11),
    X_SYMBOL(XPending, kLibX11),               X_SYMBOL(XNextEvent, kLibX11),
    X_SYMBOL(XShmQueryExtension, kLibXext),    X_SYMBOL(XShmCreateImage, kLibXext),
    X_SYMBOL(XShmAttach, kLibXext),            X_SYMBOL(XShmPutImage, kLibXext),
};
#undef X_SYMBOL
static_assert(sizeof kXSymbols / sizeof kXSymbols[0] == sizeof(XlibCalls) / sizeof(void*));
static_assert(sizeof(void*) == sizeof xl.XOpenDisplay);

// Set once by loadXlib, on the driver's thread before any window thread starts.
static bool x11Loaded;  // every libX11 row resolved
static bool shmLoaded;  // every libXext row resolved as well

// Opens the library and fills its rows of xl; false, with the library closed, when it is
// missing or lacks one of the names.
static bool resolveLibrary(const char* file, XLibrary library) {
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  for (const XSymbol& s : kXSymbols) {
    if (s.library != library) continue;
    void* address = dlsym(handle, s.name);
    if (!address) {
      dlclose(handle);
      return false;
    }
    memcpy(reinterpret_cast<char*>(&xl) + s.offset, &address, sizeof address);
  }
  return true;
}

// The protocol error most recently seen by this thread's connection; 0 when none.
static thread_local int lastXError;
// The window this thread created, from the moment the server has it: a window destroyed or a
// client killed from outside while it is still being set up has ended, it did open.
static thread_local uint32_t createdWindow;

static int onXError(Display*, XErrorEvent* e) {
  lastXError = e->error_code;
  return 0;
}

// Quiet: the window thread that owns the connection ends on its own below.
static int onXIOError(Display*) { return 0; }

namespace {

// Where a window thread goes when its connection dies.
struct ThreadEscape {
  jmp_buf where;
};

}  // namespace

static void onXIOErrorExit(Display*, void* escape) { longjmp(static_cast<ThreadEscape*>(escape)->where, 1); }

// Loads libX11 (and libXext for MIT-SHM) and sets Xlib up: XInitThreads before any other Xlib
// call of the process, then the global error handlers. False when libX11 is not usable.
static bool loadXlib() {
  x11Loaded = resolveLibrary("libX11.so.6", kLibX11);
  if (!x11Loaded) return false;
  shmLoaded = resolveLibrary("libXext.so.6", kLibXext);
  xl.XInitThreads();
  xl.XSetErrorHandler(onXError);
  xl.XSetIOErrorHandler(onXIOError);
  return true;
}

// ---- waiting without sleeping ----

// A full repaint through MIT-SHM takes about 100 us; waking a sleeping thread costs tens of
// microseconds, twice a frame (the window thread for the request, the driver's for the paint).
// So each side first spins a short while; only then does it sleep on its eventfd.

static int64_t nowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// True when this process may run on more than one processor.
static bool manyProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 1;
  return sysconf(_SC_NPROCESSORS_ONLN) > 1;
}

// Spins until done() holds, for at most kSpinNs; true when it held. With one processor the
// other side cannot run meanwhile, so there it only looks once.
template <typename Cond>
static bool spinFor(Cond done) {
  static const bool kSpinning = manyProcessors();
  if (!kSpinning) return done();
  for (int64_t end = nowNs() + kSpinNs; !done();) {
    if (nowNs() >= end) return false;
    __builtin_ia32_pause();
  }
  return true;
}

// True while repaint requests wait for the window thread.
static bool requestsPending(const WindowSlot* w) { return w->paintRequests.load() != w->paintsDone.load(); }

// ---- the window thread ----

namespace {

// Everything a window thread holds besides its record.
struct WindowConn {
  Display* dpy;
  Window win;
  GC gc;
  XImage* image;
  bool shared;              // image is the attached segment: paint with XShmPutImage
  XShmSegmentInfo segment;  // the shared image points at this while it lives
  Atom protocolsAtom;       // WM_PROTOCOLS: the type of the window manager's requests
  Atom deleteAtom;          // WM_DELETE_WINDOW: the request to close
};

}  // namespace

static void signalDone(WindowSlot* w) {
  uint64_t one = 1;
  if (write(w->doneFd, &one, sizeof one) < 0) {
    // The counter can only overflow after 2^64 writes; a failure leaves the waiter to its bound.
  }
}

// Puts the whole bitmap and waits until the server has it, so a repaint is done on return (the
// server has also read the shared segment by then).
static void paint(WindowConn* c, WindowSlot* w) {
  if (c->shared)
    xl.XShmPutImage(c->dpy, c->win, c->gc, c->image, 0, 0, 0, 0, w->width, w->height, False);
  else
    xl.XPutImage(c->dpy, c->win, c->gc, c->image, 0, 0, 0, 0, w->width, w->height);
  xl.XSync(c->dpy, False);
}

// True when the connection is a Unix socket: the server runs on this machine and can attach
// the segment. A TCP display (remote, or forwarded) would attach another host's segment.
static bool localConnection(Display* dpy) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(ConnectionNumber(dpy), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

// Frees an XImage without the pixels or segment record it points at.
static void dropImage(XImage* image) {
  image->data = nullptr;
  image->obdata = nullptr;
  XDestroyImage(image);
}

// Makes the bitmap's own segment the window's image when the server is local, offers MIT-SHM,
// lays pixels out as the bitmap does and accepts the attach; false leaves it to XPutImage.
static bool attachShared(WindowConn* c, WindowSlot* w, XVisualInfo* vi) {
  Display* dpy = c->dpy;
  if (!shmLoaded || w->pixelSegment < 0 || !localConnection(dpy) || !xl.XShmQueryExtension(dpy)) return false;
  if (ImageByteOrder(dpy) != LSBFirst) return false;  // the server takes the words as they lie
  c->segment.shmid = w->pixelSegment;
  c->segment.shmaddr = reinterpret_cast<char*>(w->pixels);
  c->segment.readOnly = True;
  XImage* image = xl.XShmCreateImage(dpy, vi->visual, vi->depth, ZPixmap, c->segment.shmaddr, &c->segment,
                                     w->width, w->height);
  if (!image) return false;
  if (image->bits_per_pixel != kPixelBits || image->bytes_per_line != w->width * kPixelBytes) {
    dropImage(image);
    return false;
  }
  lastXError = 0;
  xl.XShmAttach(dpy, &c->segment);
  xl.XSync(dpy, False);
  if (lastXError != 0) {  // e.g. BadAccess: the server may not read this segment
    dropImage(image);
    return false;
  }
  c->image = image;
  return true;
}

// Creates and maps the window; false when the server refuses (no 24-bit TrueColor visual, or an
// error such as a size beyond the server's limits).
static bool createWindow(WindowConn* c, WindowSlot* w) {
  Display* dpy = c->dpy;
  int screen = DefaultScreen(dpy);
  XVisualInfo vi;
  if (!xl.XMatchVisualInfo(dpy, screen, kDepth, TrueColor, &vi)) return false;
  Window root = RootWindow(dpy, screen);

  XSetWindowAttributes attr{};
  attr.colormap = xl.XCreateColormap(dpy, root, vi.visual, AllocNone);
  attr.border_pixel = 0;
  attr.background_pixel = 0;  // black until the first paint
  attr.event_mask = ExposureMask | StructureNotifyMask;
  lastXError = 0;
  c->win = xl.XCreateWindow(dpy, root, 0, 0, w->width, w->height, 0, vi.depth, InputOutput, vi.visual,
                            CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attr);
  xl.XSync(dpy, False);
  if (lastXError != 0 || c->win == 0) return false;
  createdWindow = static_cast<uint32_t>(c->win);

  xl.XStoreName(dpy, c->win, w->title);
  XClassHint cls{w->title, w->title};
  xl.XSetClassHint(dpy, c->win, &cls);
  // X sizes are client sizes; min = max keeps the window manager from resizing the bitmap.
  XSizeHints* hints = xl.XAllocSizeHints();
  if (hints) {
    hints->flags = PSize | PMinSize | PMaxSize;
    hints->width = hints->min_width = hints->max_width = w->width;
    hints->height = hints->min_height = hints->max_height = w->height;
    xl.XSetWMNormalHints(dpy, c->win, hints);
    xl.XFree(hints);
  }
  c->protocolsAtom = xl.XInternAtom(dpy, "WM_PROTOCOLS", False);
  c->deleteAtom = xl.XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  xl.XSetWMProtocols(dpy, c->win, &c->deleteAtom, 1);

  c->gc = xl.XCreateGC(dpy, c->win, 0, nullptr);
  c->shared = attachShared(c, w, &vi);
  if (!c->shared) {
    // The image borrows the pixel buffer: it is never destroyed, which would free the pixels.
    c->image = xl.XCreateImage(dpy, vi.visual, vi.depth, ZPixmap, 0, reinterpret_cast<char*>(w->pixels),
                               w->width, w->height, kPixelBits, w->width * kPixelBytes);
    if (!c->image) return false;
    c->image->byte_order = LSBFirst;  // the words as they lie in memory
  }
  w->sharedPaint.store(c->shared ? 1 : 0);
  xl.XMapWindow(dpy, c->win);
  xl.XSync(dpy, False);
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
        xl.XDestroyWindow(c->dpy, c->win);
        return false;
      }
      return true;
    case DestroyNotify:
      return e->xdestroywindow.window != c->win;
  }
  return true;
}

// Carries out the repaint requests that arrived: one paint covers all of them. The counters,
// not the eventfd, tell whether any are pending: a spin may see a request before its wake-up
// is written. False when there was none.
static bool serveRequests(WindowConn* c, WindowSlot* w) {
  uint64_t n;
  if (read(w->wakeFd, &n, sizeof n) < 0) {
    // Nothing written yet (non-blocking): the counters decide.
  }
  uint32_t target = w->paintRequests.load();
  if (target == w->paintsDone.load()) return false;
  paint(c, w);
  w->paintsDone.store(target);
  signalDone(w);
  return true;
}

// Opens the connection, creates the window and runs the loop until the window is closed.
// Returns kWindowOpen with `failed` set when there is no window, else kWindowEnded.
static uint8_t runWindow(WindowSlot* w, ThreadEscape* escape) {
  if (!x11Loaded) return kWindowOpen;  // no libX11: as without a display
  WindowConn c{};
  c.dpy = xl.XOpenDisplay(nullptr);
  if (!c.dpy) return kWindowOpen;
  xl.XSetIOErrorExitHandler(c.dpy, onXIOErrorExit, escape);
  if (!createWindow(&c, w)) {
    xl.XCloseDisplay(c.dpy);
    if (createdWindow != 0 && (lastXError == BadWindow || lastXError == BadDrawable)) {
      w->window.store(createdWindow);
      return kWindowEnded;
    }
    return kWindowOpen;
  }
  w->window.store(static_cast<uint32_t>(c.win));
  windowHandles[w->slot].store(static_cast<uint32_t>(c.win));

  pollfd fds[2] = {{ConnectionNumber(c.dpy), POLLIN, 0}, {w->wakeFd, POLLIN, 0}};
  for (;;) {
    bool painted = serveRequests(&c, w);
    while (xl.XPending(c.dpy) > 0) {
      XEvent e;
      xl.XNextEvent(c.dpy, &e);
      if (!windowProc(&c, w, &e)) {
        xl.XCloseDisplay(c.dpy);
        return kWindowEnded;
      }
    }
    // A program that repaints in a loop asks again within microseconds.
    if (painted && spinFor([w] { return requestsPending(w); })) continue;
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
  if (setjmp(escape.where) == 0) {
    end = runWindow(w, &escape);
  } else {
    if (w->window.load() == 0 && createdWindow != 0) w->window.store(createdWindow);
    end = w->window.load() ? kWindowEnded : kWindowOpen;
  }
  if (end == kWindowOpen) w->failed.store(1);
  w->state.store(end);
  signalDone(w);
  if (end == kWindowEnded) endRunOnClose();
  return nullptr;
}

// ---- the driver's side ----

// A zeroed bitmap of bytes in a System V segment, with its id in *segment, or from the heap with
// *segment -1 when the system gives no segment; null when neither can be had.
static uint32_t* allocPixels(size_t bytes, int* segment) {
  *segment = -1;
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id >= 0) {
    void* at = shmat(id, nullptr, 0);
    // Marked for removal at once, so it goes with the process however that ends; Linux still
    // lets the server attach it while this process has it attached.
    shmctl(id, IPC_RMID, nullptr);
    if (at != reinterpret_cast<void*>(-1)) {
      *segment = id;
      return static_cast<uint32_t*>(at);
    }
  }
  return static_cast<uint32_t*>(calloc(bytes, 1));
}

static void freePixels(uint32_t* pixels, int segment) {
  if (!pixels) return;
  if (segment >= 0) shmdt(pixels);
  else free(pixels);
}

WindowSlot* openWindow(int width, int height, const char* title) {
  if (width <= 0 || height <= 0 || width > kWindowSideMax || height > kWindowSideMax) return nullptr;
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kPixelBytes;
  if (bytes > SIZE_MAX / 2) return nullptr;  // keeps the size within XImage's int arithmetic
  // The first window of the process loads Xlib; the window thread learns the outcome.
  static const bool kXlibLoaded = loadXlib();
  (void)kXlibLoaded;

  int i = 0;
  for (uint32_t free = 0; i < kWindowSlots; i++)
    if (windowHandles[i].compare_exchange_strong(free, kReserved)) break;
    else free = 0;
  if (i == kWindowSlots) return nullptr;

  WindowSlot* w = new (std::nothrow) WindowSlot{};
  int segment;
  uint32_t* pixels = allocPixels(static_cast<size_t>(bytes), &segment);  // black
  int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  int doneFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (!w || !pixels || wakeFd < 0 || doneFd < 0) {
    if (wakeFd >= 0) close(wakeFd);
    if (doneFd >= 0) close(doneFd);
    freePixels(pixels, segment);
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
  w->pixelSegment = segment;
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

// Waits at most ms for the window thread to signal the done eventfd (a paint, or its end).
static void awaitDone(WindowSlot* w, int ms) {
  pollfd p{w->doneFd, POLLIN, 0};
  uint64_t n;
  if (poll(&p, 1, ms) > 0 && read(w->doneFd, &n, sizeof n) < 0) {
    // Drained by another waiter: the caller looks at the record again.
  }
}

void repaintWindow(WindowSlot* w) {
  if (!w || !hasWindow(w)) return;
  uint32_t ticket = w->paintRequests.fetch_add(1) + 1;
  uint64_t one = 1;
  if (write(w->wakeFd, &one, sizeof one) < 0) return;
  // Signed distance: the counters may wrap.
  auto waiting = [w, ticket] {
    return static_cast<int32_t>(w->paintsDone.load() - ticket) < 0 && w->state.load() == kWindowOpen;
  };
  spinFor([&] { return !waiting(); });
  uint32_t start = clockMs();
  while (waiting()) {
    int left = kPaintWaitMs - static_cast<int>(clockMs() - start);
    if (left <= 0) break;
    awaitDone(w, left);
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
  // A thread that gives up signals as it ends; one that creates the window does not, hence
  // the short steps.
  while (w->window.load() == 0 && !w->failed.load() && w->state.load() == kWindowOpen &&
         clockMs() - start < static_cast<uint32_t>(kVerdictWaitMs))
    awaitDone(w, 5);
  if (w->window.load() == 0) {
    fflush(stdout);
    fprintf(stderr, "window: cannot open display\n");
    return 0;
  }
  repaintWindow(w);
  fflush(stdout);
  // The window stays on screen for as long as it is open. Once it is closed (or its server has
  // gone) the process could do nothing more, so it ends; the window thread's last signal on the
  // done eventfd wakes this wait at once, the bound only guards against a lost wake-up.
  while (w->state.load() == kWindowOpen) awaitDone(w, kHoldPollMs);
  return 0;
}
