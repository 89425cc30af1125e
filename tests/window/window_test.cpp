// The window service under Xvfb: the test starts its own server (Xvfb picks a free display
// number and reports it through -displayfd), opens windows through openWindow and reads what
// they show back over a connection of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "runtime/runtime.h"

extern char** environ;

extern "C" void builtinSetPix(RuntimeContext*);
extern "C" void builtinOpenWin(RuntimeContext*);

namespace {

constexpr int kStartWaitMs = 15000;  // Xvfb start-up, window creation: generous bounds, for loaded CI
constexpr int kEventWaitMs = 10000;  // waits end as soon as their condition holds

// A private X server; display is empty when Xvfb is missing or does not start.
struct Xvfb {
  pid_t pid = 0;
  std::string display;
};

bool haveXvfb() {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/Xvfb").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts a server with the given options besides the screen's (e.g. without an extension).
Xvfb startXvfb(std::vector<const char*> options = {"-nolisten", "tcp"}) {
  Xvfb x;
  if (!haveXvfb()) return x;
  int fds[2];
  if (pipe(fds) != 0) return x;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::string fd = std::to_string(fds[1]);
  // -terminate: the server ends with its last client, so a crashed test leaves no server behind.
  std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-terminate"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&x.pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    x.pid = 0;
    return x;
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, kStartWaitMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) x.display = ":" + number;
  return x;
}

void stopXvfb(Xvfb* x) {
  if (x->pid <= 0) return;
  kill(x->pid, SIGTERM);
  waitpid(x->pid, nullptr, 0);
  x->pid = 0;
}

// Polls cond every few milliseconds for at most ms; true when it held.
template <typename Cond>
bool waitFor(Cond cond, int ms = kEventWaitMs) {
  for (uint32_t start = clockMs(); !cond();) {
    if (clockMs() - start > static_cast<uint32_t>(ms)) return false;
    sleepMs(2);
  }
  return true;
}

// Window thread has reached its verdict: a window, or none.
bool settled(WindowSlot* w) { return w->window.load() != 0 || w->failed.load() || w->state.load() != kWindowOpen; }

// Records are never released; the tests hand the slots back between cases so that each case
// sees all 16. Only done once every earlier window thread has settled.
void freeAllSlots() {
  for (auto& h : windowHandles) h.store(0);
  for (auto& s : windowSlots) s.store(nullptr);
}

uint32_t patternPixel(int x, int y, int seed) {
  return static_cast<uint32_t>(((x * 4 + seed) & 255) << 16 | ((y * 5) & 255) << 8 | ((x ^ y ^ seed) & 255));
}

// Index of the first pixel of the window that differs from want, or -1.
int firstMismatch(Display* dpy, Window win, int width, int height, const std::vector<uint32_t>& want) {
  XImage* img = XGetImage(dpy, win, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!img) return 0;
  int bad = -1;
  for (int y = 0; y < height && bad < 0; y++)
    for (int x = 0; x < width; x++)
      if ((XGetPixel(img, x, y) & 0xFFFFFF) != want[y * width + x]) {
        bad = y * width + x;
        break;
      }
  XDestroyImage(img);
  return bad;
}

void sendDelete(Display* dpy, Window win) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = win;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, win, False, NoEventMask, &ev);
  XFlush(dpy);
}

std::string readFile(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    fclose(f);
  }
  return text;
}

// Sets DISPLAY for the windows opened next, or unsets it for an empty name.
void useDisplay(const std::string& name) {
  if (name.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", name.c_str(), 1);
}

// The probe reads windows that may not be mapped yet, which X answers with BadMatch; the
// default handler would end the whole test process (and orphan a forked child), so errors on
// the probe only make the read fail and be tried again.
int ignoreProbeError(Display*, XErrorEvent*) { return 0; }

// A forked child that is ended on every way out of a test, failed assertions included.
struct ChildGuard {
  pid_t pid;
  ~ChildGuard() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    XInitThreads();
    XSetErrorHandler(ignoreProbeError);
    const char* old = getenv("DISPLAY");
    savedDisplay = old ? old : "";
    server = startXvfb();
    if (!server.display.empty()) probe = XOpenDisplay(server.display.c_str());
  }

  static void TearDownTestSuite() {
    if (probe) XCloseDisplay(probe);
    probe = nullptr;
    stopXvfb(&server);
    useDisplay(savedDisplay);
  }

  void SetUp() override {
    if (!probe) GTEST_SKIP() << "Xvfb is not available: window tests skipped";
    freeAllSlots();
    useDisplay(server.display);
  }

  // A window on the test server whose thread has created it.
  WindowSlot* openShown(int width, int height, const char* title) {
    WindowSlot* w = openWindow(width, height, title);
    if (!w) return nullptr;
    waitFor([&] { return settled(w); }, kStartWaitMs);
    return w;
  }

  static Xvfb server;
  static Display* probe;
  static std::string savedDisplay;
};

Xvfb WindowTest::server;
Display* WindowTest::probe = nullptr;
std::string WindowTest::savedDisplay;

// Cases that need no server: DISPLAY is unset for them, so the records get no window.
class WindowNoDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("DISPLAY");
    savedDisplay = old ? old : "";
    freeAllSlots();
    useDisplay("");
  }
  void TearDown() override { useDisplay(savedDisplay); }

  std::string savedDisplay;
};

TEST_F(WindowTest, ShowsBlackThenTheDrawnPatternAfterEachRepaint) {
  constexpr int kW = 64, kH = 48;
  WindowSlot* w = openShown(kW, kH, "pattern");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->window.load(), 0u);
  Window win = w->window.load();
  EXPECT_EQ(windowHandles[w->slot].load(), w->window.load());
  EXPECT_EQ(windowSlots[w->slot].load(), w);

  std::vector<uint32_t> want(kW * kH, 0);
  EXPECT_TRUE(waitFor([&] { return firstMismatch(probe, win, kW, kH, want) < 0; })) << "a new window is black";

  // Read back at once: a repaint is done when repaintWindow returns.
  for (int seed : {0, 77}) {
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) want[y * kW + x] = w->pixels[y * kW + x] = patternPixel(x, y, seed);
    repaintWindow(w);
    EXPECT_EQ(firstMismatch(probe, win, kW, kH, want), -1) << "seed " << seed;
  }
}

TEST_F(WindowTest, TitleSizeAndFixedSizeHints) {
  struct Case {
    const char* title;
    const char* shown;
    int width, height;
  } cases[] = {
      {"window", "window", 320, 200},
      {"a title of forty characters, cut at 31", "a title of forty characters, cu", 17, 3},
      {"", "", 1, 1},
  };
  for (const Case& c : cases) {
    WindowSlot* w = openShown(c.width, c.height, c.title);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->window.load(), 0u) << c.title;
    Window win = w->window.load();
    EXPECT_STREQ(w->title, c.shown);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(probe, win, &name) || c.shown[0] == 0) << c.title;
    EXPECT_STREQ(name ? name : "", c.shown);
    if (name) XFree(name);

    Window root;
    int x, y;
    unsigned width, height, border, depth;
    ASSERT_TRUE(XGetGeometry(probe, win, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, static_cast<unsigned>(c.width));
    EXPECT_EQ(height, static_cast<unsigned>(c.height));
    EXPECT_EQ(depth, 24u);

    XSizeHints hints{};
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(probe, win, &hints, &supplied));
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, c.width);
    EXPECT_EQ(hints.max_width, c.width);
    EXPECT_EQ(hints.min_height, c.height);
    EXPECT_EQ(hints.max_height, c.height);
  }
}

// The ways a window ends from outside: the window manager's close, a client destroying it,
// and a client killing the connection (an I/O error that must end only the window's thread).
void closeByDelete(Display* dpy, Window win) { sendDelete(dpy, win); }
void closeByDestroy(Display* dpy, Window win) {
  XDestroyWindow(dpy, win);
  XFlush(dpy);
}
void closeByKill(Display* dpy, Window win) {
  XKillClient(dpy, win);
  XFlush(dpy);
}

TEST_F(WindowTest, ClosingEndsTheThreadAndLaterRepaintsDoNothing) {
  constexpr int kW = 8, kH = 8;
  struct Case {
    const char* how;
    void (*close)(Display*, Window);
  } cases[] = {{"WM_DELETE_WINDOW", closeByDelete}, {"destroyed", closeByDestroy}, {"client killed", closeByKill}};
  for (const Case& c : cases) {
    WindowSlot* w = openShown(kW, kH, "closing");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->window.load(), 0u);
    uint32_t xid = w->window.load();
    c.close(probe, xid);
    ASSERT_TRUE(waitFor([&] { return w->state.load() == kWindowEnded; })) << c.how;
    EXPECT_EQ(w->failed.load(), 0) << c.how;
    EXPECT_EQ(windowHandles[w->slot].load(), xid) << "the slot keeps the old handle";
    EXPECT_TRUE(waitFor([&] {
      XWindowAttributes attr;
      return !XGetWindowAttributes(probe, xid, &attr);
    })) << c.how << ": the window is gone";

    uint32_t requests = w->paintRequests.load(), painted = w->lastPaint.load();
    repaintWindow(w);
    flushWindow(w, 0);
    EXPECT_EQ(w->paintRequests.load(), requests) << c.how;
    EXPECT_EQ(w->lastPaint.load(), painted) << c.how;

    // The program keeps drawing into the bitmap.
    RuntimeContext rc{};
    alignas(8) char data[kArgOffset + 3 * kArgStride] = {};
    rc.dataArea = data;
    rc.window = w;
    int32_t args[] = {3, 2, 0x00ABCDEF};
    for (int k = 0; k < 3; k++) memcpy(data + kArgOffset + kArgStride * k, &args[k], sizeof args[k]);
    builtinSetPix(&rc);
    EXPECT_EQ(w->pixels[2 * kW + 3], 0x00ABCDEFu) << c.how;
  }
}

TEST_F(WindowTest, FlushRepaintsOnlyWhenEnoughTicksPassed) {
  WindowSlot* w = openShown(16, 16, "flush");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->window.load(), 0u);
  struct Case {
    int ticks;
    uint32_t age;  // clock ticks since the last repaint when flushing
    bool repaints;
  } cases[] = {
      {0, 0, true},        {0, 0, true},  // 0 repaints on every call
      {100, 0, false},     {100, 50, false}, {100, 150, true},
      {-1, 100000, false},  // a negative count is a huge unsigned one
  };
  for (const Case& c : cases) {
    w->lastPaint.store(clockMs() - c.age);
    uint32_t before = w->paintRequests.load();
    flushWindow(w, c.ticks);
    uint32_t after = w->paintRequests.load();
    EXPECT_EQ(after - before, c.repaints ? 1u : 0u) << "ticks " << c.ticks << " age " << c.age;
    if (c.repaints) {
      EXPECT_EQ(w->paintsDone.load(), after) << "carried out before returning";
    }
  }
  // Twice in a row with 100: the first repaints, the second finds the clock too close.
  w->lastPaint.store(clockMs() - 1000);
  uint32_t before = w->paintRequests.load();
  flushWindow(w, 100);
  flushWindow(w, 100);
  EXPECT_EQ(w->paintRequests.load() - before, 1u);
}

TEST_F(WindowNoDisplayTest, SizesThatGetNoWindowAndTheSeventeenthOpen) {
  struct Case {
    int width, height;
  } refused[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {32768, 1}, {1, 32768}, {32767, 32767}};
  for (const Case& c : refused) EXPECT_EQ(openWindow(c.width, c.height, "no"), nullptr) << c.width << "x" << c.height;

  std::vector<WindowSlot*> opened;
  for (int i = 0; i < kWindowSlots; i++) {
    WindowSlot* w = openWindow(4, 4, "slot");
    ASSERT_NE(w, nullptr) << "refused sizes must not take slots";
    EXPECT_EQ(w->slot, i);
    EXPECT_EQ(windowSlots[i].load(), w);
    opened.push_back(w);
  }
  EXPECT_EQ(openWindow(4, 4, "seventeenth"), nullptr);
  for (WindowSlot* w : opened) EXPECT_TRUE(waitFor([&] { return settled(w); }));
}

TEST_F(WindowNoDisplayTest, WithoutADisplayThereIsNoWindowAndNothingBlocks) {
  // No DISPLAY, and a display that no server serves.
  for (const char* display : {"", ":4093"}) {
    useDisplay(display);
    WindowSlot* w = openWindow(32, 32, "nodisplay");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return settled(w); })) << display;
    EXPECT_EQ(w->failed.load(), 1) << display;
    EXPECT_EQ(w->state.load(), kWindowOpen);
    EXPECT_EQ(w->window.load(), 0u);
    repaintWindow(w);
    flushWindow(w, 0);
    EXPECT_EQ(w->paintRequests.load(), 0u);

    testing::internal::CaptureStderr();
    EXPECT_EQ(holdWindow(w), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "window: cannot open display\n");
  }
}

TEST_F(WindowNoDisplayTest, OpenWinOnceAndSetPixInsideTheBitmapOnly) {
  RuntimeContext rc{};
  alignas(8) char data[kArgOffset + 3 * kArgStride] = {};
  rc.dataArea = data;
  auto args = [&](int32_t a, int32_t b, int32_t c) {
    int32_t v[] = {a, b, c};
    for (int k = 0; k < 3; k++) memcpy(data + kArgOffset + kArgStride * k, &v[k], sizeof v[k]);
  };
  args(0, 5, 0);
  builtinOpenWin(&rc);
  EXPECT_EQ(rc.window, nullptr) << "a size that is not positive opens nothing";
  args(5, 3, 0);
  builtinSetPix(&rc);  // no window: nothing happens

  builtinOpenWin(&rc);
  ASSERT_NE(rc.window, nullptr);
  WindowSlot* w = rc.window;
  EXPECT_STREQ(w->title, "window");
  args(640, 480, 0);
  builtinOpenWin(&rc);
  EXPECT_EQ(rc.window, w) << "the first window stays";
  EXPECT_EQ(w->width, 5);
  EXPECT_EQ(w->height, 3);

  struct Pix {
    int32_t x, y;
    bool inside;
  } pixels[] = {{0, 0, true}, {4, 2, true}, {-1, 0, false}, {5, 0, false}, {0, 3, false}, {0, -1, false},
                {2147483647, 2147483647, false}};
  uint32_t colour = 0x100;
  for (const Pix& p : pixels) {
    std::vector<uint32_t> before(w->pixels, w->pixels + 15);
    args(p.x, p.y, static_cast<int32_t>(++colour));
    builtinSetPix(&rc);
    std::vector<uint32_t> after(w->pixels, w->pixels + 15);
    if (p.inside) before[p.y * 5 + p.x] = colour;
    EXPECT_EQ(after, before) << p.x << "," << p.y;
  }
  EXPECT_TRUE(waitFor([&] { return settled(w); }));
}

// True once the process is stopped by a signal (state T in /proc).
bool processStopped(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
}

// A server that stalls makes a repaint give up after its bound; one that ends under a live
// window takes only that window's thread with it.
TEST_F(WindowTest, AStalledOrVanishedServerNeverHangsTheProgram) {
  Xvfb doomed = startXvfb();
  ASSERT_FALSE(doomed.display.empty());
  useDisplay(doomed.display);
  WindowSlot* w = openShown(20, 20, "doomed");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->window.load(), 0u);

  kill(doomed.pid, SIGSTOP);
  ASSERT_TRUE(waitFor([&] { return processStopped(doomed.pid); }));
  repaintWindow(w);  // returns after its bound although the paint cannot finish
  uint32_t asked = w->paintRequests.load();
  EXPECT_NE(w->paintsDone.load(), asked);
  kill(doomed.pid, SIGCONT);
  EXPECT_TRUE(waitFor([&] { return w->paintsDone.load() == asked; })) << "the late paint lands";
  repaintWindow(w);
  EXPECT_EQ(w->paintsDone.load(), w->paintRequests.load());

  stopXvfb(&doomed);
  EXPECT_TRUE(waitFor([&] { return w->state.load() == kWindowEnded; }));
  uint32_t requests = w->paintRequests.load();
  repaintWindow(w);
  EXPECT_EQ(w->paintRequests.load(), requests);
}

// The end of a run with a window: the final repaint shows the bitmap and the process stays
// while the window is open; once it is closed, holdWindow returns 0.
TEST_F(WindowTest, HoldWindowRepaintsAndStaysUntilTheWindowIsClosed) {
  constexpr int kW = 24, kH = 12;
  std::vector<uint32_t> want(kW * kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) want[y * kW + x] = patternPixel(x, y, 5);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WindowSlot* w = openWindow(kW, kH, "held");
    if (!w) _exit(3);
    waitFor([&] { return settled(w); }, kStartWaitMs);
    memcpy(w->pixels, want.data(), want.size() * 4);
    _exit(holdWindow(w) == 0 ? 5 : 4);  // the status tells that holdWindow returned, and what
  }
  ChildGuard guard{child};
  // Find the child's window by its title among the root's children.
  Window found = 0;
  waitFor([&] {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(probe, DefaultRootWindow(probe), &root, &parent, &kids, &n)) return false;
    for (unsigned i = 0; i < n && !found; i++) {
      char* name = nullptr;
      if (XFetchName(probe, kids[i], &name) && name && strcmp(name, "held") == 0) found = kids[i];
      if (name) XFree(name);
    }
    if (kids) XFree(kids);
    return found != 0;
  }, kStartWaitMs);
  ASSERT_NE(found, 0u);
  EXPECT_TRUE(waitFor([&] { return firstMismatch(probe, found, kW, kH, want) < 0; }));
  sleepMs(50);
  int status;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the process sleeps on with its window";
  sendDelete(probe, found);
  ASSERT_TRUE(waitFor([&] { return waitpid(child, &status, WNOHANG) == child; })) << "closed: the wait ends";
  guard.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
}

// ---- the driver with a real program ----

// Draws x * 6, y * 8, x ^ y into a 40 x 30 window and tries two pixels outside it.
constexpr const char* kPatternProgram = R"(openWin ( 40 , 30 )
y = 0
while ( y < 30 ) {
  x = 0
  while ( x < 40 ) {
    colour = rgb ( x * 6 , y * 8 , x ^ y )
    setPix ( x , y , colour )
    x ++
  }
  y ++
}
setPix ( -1 , 0 , 255 )
setPix ( 40 , 29 , 255 )
)";

constexpr int kProgW = 40, kProgH = 30;

struct LinejitRun {
  pid_t pid = -1;
  std::string src;       // a program file written for this run, removed afterwards
  std::string out, err;  // files that receive the process's stdout and stderr

  ~LinejitRun() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (const std::string& path : {src, out, err})
      if (!path.empty()) unlink(path.c_str());
  }
};

// Starts linejit on the program file with DISPLAY set to display (unset when empty) and the
// NAME=value entries of extra added to (or replacing those of) the environment.
void startLinejit(const std::string& program, const std::string& display, LinejitRun& r,
                  const std::vector<std::string>& extra = {}) {
  std::string base = testing::TempDir() + "linejit_window_" + std::to_string(getpid());
  r.out = base + ".out";
  r.err = base + ".err";
  std::vector<std::string> envText;
  auto replaced = [&](const char* entry) {
    if (strncmp(entry, "DISPLAY=", 8) == 0) return true;
    for (const std::string& x : extra)
      if (strncmp(entry, x.c_str(), x.find('=') + 1) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; e++)
    if (!replaced(*e)) envText.push_back(*e);
  if (!display.empty()) envText.push_back("DISPLAY=" + display);
  envText.insert(envText.end(), extra.begin(), extra.end());
  std::vector<char*> env;
  for (std::string& s : envText) env.push_back(s.data());
  env.push_back(nullptr);
  const char* argv[] = {LINEJIT_EXE, program.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, r.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&r.pid, LINEJIT_EXE, &actions, nullptr, const_cast<char**>(argv), env.data()) != 0) r.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

// Writes the source text to a file of the run and starts linejit on it.
void startLinejitOn(const char* source, const std::string& display, LinejitRun& r,
                    const std::vector<std::string>& extra = {}) {
  r.src = testing::TempDir() + "linejit_window_" + std::to_string(getpid()) + ".src";
  if (FILE* f = fopen(r.src.c_str(), "w")) {
    fputs(source, f);
    fclose(f);
  }
  startLinejit(r.src, display, r, extra);
}

// What the compiler printed when a run that ended (status from waitpid) stopped before running
// its program: status 1 without the time line or a run fault is a program that did not compile,
// and a window test fails with these messages rather than on its first missing pixel. Empty
// for a run still going, one that ran, and one that ended in a run fault.
std::string compileFailure(const LinejitRun& r, int status) {
  if (r.pid > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 1) return "";
  std::string out = readFile(r.out);
  if (out.find("time: jitc=") != std::string::npos || out.find("run error: ") != std::string::npos) return "";
  return out + readFile(r.err);
}

std::vector<Window> topWindows(Display* dpy) {
  std::vector<Window> list;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n))
    for (unsigned i = 0; i < n; i++) list.push_back(kids[i]);
  if (kids) XFree(kids);
  return list;
}

// Waits for the run's window (titled "window", not among before) or for the run to end;
// 0 when the run ended, with its status in status.
Window awaitProgramWindow(Display* dpy, const std::vector<Window>& before, LinejitRun& r, int* status) {
  Window found = 0;
  bool ended = false;
  waitFor([&] {
    if (waitpid(r.pid, status, WNOHANG) == r.pid) {
      r.pid = -1;
      return ended = true;
    }
    for (Window w : topWindows(dpy)) {
      bool old = false;
      for (Window b : before) old = old || b == w;
      char* name = nullptr;
      if (!old && XFetchName(dpy, w, &name) && name && strcmp(name, "window") == 0) found = w;
      if (name) XFree(name);
    }
    return found != 0;
  }, kStartWaitMs);
  return ended ? 0 : found;
}

TEST_F(WindowTest, ProgramDrawsThePatternAndStaysUntilEnded) {
  std::vector<Window> before = topWindows(probe);
  LinejitRun r;
  startLinejitOn(kPatternProgram, server.display, r);
  ASSERT_GT(r.pid, 0);
  int status = 0;
  Window found = awaitProgramWindow(probe, before, r, &status);
  ASSERT_EQ(compileFailure(r, status), "") << "the program does not compile";
  ASSERT_GT(r.pid, 0) << "linejit ended: " << readFile(r.out) << readFile(r.err);
  ASSERT_NE(found, 0u);

  std::vector<uint32_t> want(kProgW * kProgH);
  for (int y = 0; y < kProgH; y++)
    for (int x = 0; x < kProgW; x++) want[y * kProgW + x] = static_cast<uint32_t>(x * 6 << 16 | y * 8 << 8 | (x ^ y));
  EXPECT_TRUE(waitFor([&] { return firstMismatch(probe, found, kProgW, kProgH, want) < 0; }));
  EXPECT_TRUE(waitFor([&] { return readFile(r.out).find("size: ") != std::string::npos; }));
  EXPECT_EQ(waitpid(r.pid, &status, WNOHANG), 0) << "the process sleeps on with its window";
  kill(r.pid, SIGTERM);
  waitpid(r.pid, &status, 0);
  r.pid = -1;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(readFile(r.err), "");
}

TEST_F(WindowNoDisplayTest, ProgramWithoutADisplayPrintsTheNoticeAndExitsZero) {
  LinejitRun r;
  startLinejitOn(kPatternProgram, "", r);
  ASSERT_GT(r.pid, 0);
  int status = 0;
  ASSERT_TRUE(waitFor([&] { return waitpid(r.pid, &status, WNOHANG) == r.pid; }, kVerdictWaitMs + kStartWaitMs));
  r.pid = -1;
  std::string out = readFile(r.out);
  ASSERT_EQ(compileFailure(r, status), "") << "the program does not compile";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(r.err), "window: cannot open display\n");
  EXPECT_NE(out.find("size: "), std::string::npos) << out;
}

// The Mandelbrot example against a twin of it computed here, with the x87 set to double
// precision as the driver sets it for compiled code, so both round every step alike.
std::vector<uint32_t> mandelTwin(int width, int height) {
  uint16_t oldWord, runWord = 0x027F;
  asm volatile("fnstcw %0" : "=m"(oldWord));
  asm volatile("fldcw %0" : : "m"(runWord));
  std::vector<uint32_t> px(width * height);
  for (int y = 0; y < height; y++) {
    double ci = y * 0.01 - 1.2;
    for (int x = 0; x < width; x++) {
      double cr = x * 0.01 - 2.2, zr = 0.0, zi = 0.0;
      int n = 0;
      do {
        double t = zr * zr - zi * zi + cr;
        zi = 2.0 * zr * zi + ci;
        zr = t;
        n++;
        if (zr * zr + zi * zi > 4.0) break;
      } while (n < 100);
      px[y * width + x] = n < 100 ? static_cast<uint32_t>((n * 12 & 255) << 16 | (n * 5 & 255) << 8 | ((n * 2 + 60) & 255)) : 0;
    }
  }
  asm volatile("fldcw %0" : : "m"(oldWord));
  return px;
}

TEST_F(WindowTest, MandelbrotExampleShowsTheSet) {
  constexpr int kW = 320, kH = 240;
  std::vector<Window> before = topWindows(probe);
  LinejitRun r;
  startLinejit(std::string(LINEJIT_SOURCE_DIR) + "/examples/mandel_window.src", server.display, r);
  ASSERT_GT(r.pid, 0);
  int status = 0;
  Window found = awaitProgramWindow(probe, before, r, &status);
  ASSERT_EQ(compileFailure(r, status), "") << "the example does not compile";
  ASSERT_NE(found, 0u) << readFile(r.out) << readFile(r.err);
  // The final repaint follows the size line.
  ASSERT_TRUE(waitFor([&] { return readFile(r.out).find("size: ") != std::string::npos; }));
  std::vector<uint32_t> want = mandelTwin(kW, kH);
  EXPECT_TRUE(waitFor([&] { return firstMismatch(probe, found, kW, kH, want) < 0; }))
      << "first differing pixel " << firstMismatch(probe, found, kW, kH, want);
}

// A program's window stays while it is open; however it is closed from outside, the process
// that holds it then ends with status 0.
TEST_F(WindowTest, ProgramEndsWithStatusZeroOnceItsWindowIsClosed) {
  struct Case {
    const char* how;
    void (*close)(Display*, Window);
  } cases[] = {{"WM_DELETE_WINDOW", closeByDelete}, {"destroyed", closeByDestroy}, {"client killed", closeByKill}};
  for (const Case& c : cases) {
    std::vector<Window> before = topWindows(probe);
    LinejitRun r;
    startLinejitOn(kPatternProgram, server.display, r);
    ASSERT_GT(r.pid, 0);
    int status = 0;
    Window found = awaitProgramWindow(probe, before, r, &status);
    ASSERT_EQ(compileFailure(r, status), "") << c.how << ": the program does not compile";
    ASSERT_NE(found, 0u) << c.how << ": " << readFile(r.out) << readFile(r.err);
    ASSERT_TRUE(waitFor([&] { return readFile(r.out).find("size: ") != std::string::npos; })) << c.how;
    EXPECT_EQ(waitpid(r.pid, &status, WNOHANG), 0) << c.how << ": the process stays while the window is open";
    c.close(probe, found);
    ASSERT_TRUE(waitFor([&] { return waitpid(r.pid, &status, WNOHANG) == r.pid; })) << c.how << ": still running";
    r.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.how << ": status " << status;
    EXPECT_EQ(readFile(r.err), "") << c.how;
  }
}

// Endless: each frame repaints and prints its number, so the output waits in the buffer
// (standard output is a file) when the window is closed.
constexpr const char* kEndlessProgram = R"(openWin ( 16 , 16 )
n = 0
while ( 1 ) {
  setPix ( n % 16 , 0 , 255 )
  leapFlushAll ( 0 )
  printi ( n )
  printc ( 10 )
  n ++
}
)";

// Finite: 400 frames of 50 ms, each printed; the run would take 20 s to the end.
constexpr const char* kFiniteProgram = R"(openWin ( 16 , 16 )
f = 0
while ( f < 400 ) {
  setPix ( f % 16 , 1 , 255 )
  leapFlushAll ( 0 )
  printi ( f )
  printc ( 10 )
  wait ( 50 )
  f ++
}
)";

// A loop without calls: the last line waits in the buffer when the window is closed.
constexpr const char* kCallFreeProgram = R"(openWin ( 16 , 16 )
printi ( 0 )
printc ( 10 )
printi ( 1 )
printc ( 10 )
wait ( 1 )
printi ( 2 )
printc ( 10 )
n = 0
while ( 1 ) {
  n ++
}
)";

// True when text is "0\n1\n2\n..." up to its end, the last number possibly cut short.
bool countsFromZero(const std::string& text) {
  size_t at = 0;
  for (int n = 0; at < text.size(); n++) {
    std::string line = std::to_string(n) + "\n";
    if (text.compare(at, line.size(), line) != 0) return line.compare(0, text.size() - at, text, at) == 0;
    at += line.size();
  }
  return true;
}

// A window closed while its program runs ends the run at once, with status 0 and what the
// program printed so far, however it is closed: an endless animation stops, a finite one does
// not draw its remaining frames, a loop that calls nothing stops too. The run prints no time
// line.
// What a program prints when its window is closed during the run: "0\n1\n2\n..." and nothing
// else (no time line), the whole of exact where it is given, never the text never.
void expectCutShort(const std::string& out, const char* exact, const char* never, const std::string& name) {
  EXPECT_TRUE(countsFromZero(out)) << name << ": " << out.substr(0, 200);
  EXPECT_EQ(out.find(never), std::string::npos) << name;
  if (exact) {
    EXPECT_EQ(out, exact) << name;
  }
}

// Runs the program on display, closes its window settleMs after it printed "1\n" and waits for
// the run to end: its status and standard output, what it wrote on standard error appended.
void closeDuringRun(Display* probe, const std::string& display, const char* source, void (*close)(Display*, Window),
                    int settleMs, const std::string& name, int* status, std::string* out) {
  std::vector<Window> before = topWindows(probe);
  LinejitRun r;
  startLinejitOn(source, display, r);
  ASSERT_GT(r.pid, 0);
  Window found = awaitProgramWindow(probe, before, r, status);
  ASSERT_EQ(compileFailure(r, *status), "") << name << ": the program does not compile";
  ASSERT_NE(found, 0u) << name << ": " << readFile(r.out) << readFile(r.err);
  ASSERT_TRUE(waitFor([&] { return readFile(r.out).find("1\n") != std::string::npos; })) << name;
  usleep(settleMs * 1000);
  close(probe, found);
  ASSERT_TRUE(waitFor([&] { return waitpid(r.pid, status, WNOHANG) == r.pid; })) << name << ": still running";
  r.pid = -1;
  *out = readFile(r.out) + readFile(r.err);
}

TEST_F(WindowTest, ClosingTheWindowEndsARunningProgram) {
  struct Close {
    const char* how;
    void (*close)(Display*, Window);
  } closes[] = {{"WM_DELETE_WINDOW", closeByDelete}, {"destroyed", closeByDestroy}, {"client killed", closeByKill}};
  struct Program {
    const char* what;
    const char* source;
    const char* exact;  // the whole output, where it is known
    const char* never;  // text a later frame would print
    int settleMs;       // how long the program may run on after "1\n" before the close
  } programs[] = {{"endless", kEndlessProgram, nullptr, "time: ", 0},
                  {"finite", kFiniteProgram, nullptr, "399\n", 0},
                  // Past its wait ( 1 ), which the close would otherwise end before "2\n".
                  {"without calls", kCallFreeProgram, "0\n1\n2\n", "time: ", 300}};
  for (const Program& p : programs) {
    for (const Close& c : closes) {
      std::string name = std::string(p.what) + ", " + c.how, out;
      int status = -1;
      closeDuringRun(probe, server.display, p.source, c.close, p.settleMs, name, &status, &out);
      if (HasFatalFailure()) return;
      EXPECT_EQ(status, 0) << name << ": exit status 0";
      expectCutShort(out, p.exact, p.never, name);
    }
  }
}

// ---- how a repaint reaches the server ----

// A server started for one test, with a connection of the test's own to read windows back.
struct OwnServer {
  Xvfb x;
  Display* reader = nullptr;
  ~OwnServer() {
    if (reader) XCloseDisplay(reader);
    stopXvfb(&x);
  }
};

// A server on this machine that offers MIT-SHM paints from the bitmap's own segment; one that
// does not, and one reached over TCP (as a remote or forwarded display is), get XPutImage. Each
// shows every repaint when repaintWindow returns.
TEST_F(WindowTest, PaintsFromTheSharedSegmentWhereTheServerOffersIt) {
  struct Case {
    const char* server;
    std::vector<const char*> options;  // empty: the suite's server
    bool tcp;                          // reached as localhost:N
    int width, height;
    uint8_t shared;
  } cases[] = {
      {"local with MIT-SHM", {}, false, 64, 48, 1},
      {"local with MIT-SHM, odd width", {}, false, 61, 7, 1},
      {"without MIT-SHM", {"-nolisten", "tcp", "-extension", "MIT-SHM"}, false, 61, 47, 0},
      {"over TCP", {"-listen", "tcp"}, true, 61, 47, 0},
  };
  for (const Case& c : cases) {
    OwnServer own;
    std::string display = server.display;
    Display* reader = probe;
    if (!c.options.empty()) {
      own.x = startXvfb(c.options);
      ASSERT_FALSE(own.x.display.empty()) << c.server;
      display = c.tcp ? "localhost" + own.x.display : own.x.display;
      reader = own.reader = XOpenDisplay(display.c_str());
      ASSERT_NE(reader, nullptr) << c.server;
    }
    useDisplay(display);
    WindowSlot* w = openShown(c.width, c.height, "paths");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->window.load(), 0u) << c.server;
    EXPECT_EQ(w->sharedPaint.load(), c.shared) << c.server;
    EXPECT_EQ(w->pixelSegment >= 0, true) << c.server << ": the bitmap is a segment either way";

    std::vector<uint32_t> want(c.width * c.height);
    for (int seed : {3, 200}) {
      for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++)
          want[y * c.width + x] = w->pixels[y * c.width + x] = patternPixel(x, y, seed);
      repaintWindow(w);
      EXPECT_EQ(firstMismatch(reader, w->window.load(), c.width, c.height, want), -1) << c.server << " seed " << seed;
    }
    if (!c.options.empty()) {
      XCloseDisplay(own.reader);
      own.reader = nullptr;
      stopXvfb(&own.x);
      EXPECT_TRUE(waitFor([&] { return w->state.load() == kWindowEnded; })) << c.server;
    }
  }
}

// ---- loading the X libraries ----

// The path of a library that this process has mapped, e.g. "/libm.so.6"; empty when none.
std::string mappedLibrary(const char* name) {
  std::string maps = readFile("/proc/self/maps");
  size_t at = maps.find(name);
  if (at == std::string::npos) return "";
  size_t start = maps.rfind(' ', at) + 1;
  return maps.substr(start, at + strlen(name) - start);
}

// The loader's log of a run started with LD_DEBUG_OUTPUT=prefix (written to prefix.PID),
// removed once read.
std::string takeLoaderLog(const std::string& prefix, pid_t pid) {
  std::string path = prefix + "." + std::to_string(pid);
  std::string log = readFile(path);
  unlink(path.c_str());
  return log;
}

// The dynamic loader's log of each run tells which libraries the process loaded: the X
// libraries only once a program opens a window.
TEST_F(WindowNoDisplayTest, OnlyAProgramThatOpensAWindowLoadsTheXLibraries) {
  struct Case {
    const char* source;
    bool loads;
    const char* err;
  } cases[] = {
      {"printi ( 1 )\n", false, ""},
      // a size that opens no window
      {"openWin ( 0 , 5 )\nprinti ( 1 )\n", false,
       "prog.src:1:1: warning: `openWin ( 0 , 5 )` opens no window: each side must be 1 to 32767 pixels\n"
       "openWin ( 0 , 5 )\n^\n"
       "window: cannot open a 0 x 5 window: each side must be 1 to 32767 pixels\n"},
      {"printi ( 1 )\nopenWin ( 8 , 8 )\n", true, "window: cannot open display\n"},
  };
  std::string prefix = testing::TempDir() + "linejit_ld_" + std::to_string(getpid());
  for (const Case& c : cases) {
    LinejitRun r;
    startLinejitOn(c.source, "", r, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + prefix});
    ASSERT_GT(r.pid, 0);
    pid_t pid = r.pid;
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(r.pid, &status, WNOHANG) == r.pid; }, kVerdictWaitMs + kStartWaitMs));
    r.pid = -1;
    std::string log = takeLoaderLog(prefix, pid);
    ASSERT_EQ(compileFailure(r, status), "") << c.source << ": the program does not compile";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.source;
    std::string want = c.err;  // a located warning names the source file the run was given
    if (size_t at = want.find("prog.src"); at != std::string::npos) want.replace(at, 8, r.src);
    EXPECT_EQ(readFile(r.err), want) << c.source;
    ASSERT_NE(log.find("file=libc.so.6"), std::string::npos) << "the loader kept no log";
    EXPECT_EQ(log.find("file=libX11.so.6") != std::string::npos, c.loads) << c.source;
    EXPECT_EQ(log.find("file=libXext.so.6") != std::string::npos, c.loads) << c.source;
    if (!c.loads) {
      EXPECT_EQ(log.find("libxcb"), std::string::npos) << c.source;
    }
  }
}

// Sizes known only at run time that open no window: the run says why on standard error, once,
// goes on without a window and exits 0, with a display (display) or without one.
void expectSizesRefusedAtRunTime(const std::string& display) {
  struct Case {
    const char* source;
    const char* err;
  } cases[] = {
      {"w = 0 - 5\nopenWin ( w , 10 )\nprinti ( 7 )\n", "window: cannot open a -5 x 10 window: each side must be 1 to 32767 pixels\n"},
      {"h = 32768\nopenWin ( 1 , h )\nopenWin ( 1 , h )\nprinti ( 7 )\n",
       "window: cannot open a 1 x 32768 window: each side must be 1 to 32767 pixels\n"},
      {"s = 30000\nopenWin ( s , s )\nprinti ( 7 )\n",
       "window: cannot open a 30000 x 30000 window: its bitmap would take more than 2147483647 bytes\n"},
  };
  for (const Case& c : cases) {
    LinejitRun r;
    startLinejitOn(c.source, display, r);
    ASSERT_GT(r.pid, 0);
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(r.pid, &status, WNOHANG) == r.pid; }, kVerdictWaitMs + kStartWaitMs)) << c.source;
    r.pid = -1;
    ASSERT_EQ(compileFailure(r, status), "") << c.source << ": the program does not compile";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.source;
    EXPECT_EQ(readFile(r.err), c.err) << c.source;
    EXPECT_EQ(readFile(r.out).substr(0, 8), "7time: j") << c.source;
  }
}

TEST_F(WindowNoDisplayTest, ASizeThatCannotOpenIsToldAtRunTime) { expectSizesRefusedAtRunTime(""); }

TEST_F(WindowTest, ASizeThatCannotOpenIsToldAtRunTimeWithADisplay) { expectSizesRefusedAtRunTime(server.display); }

// With a display at hand but libX11 unusable (not a library, or one without Xlib's names), a
// program runs as without a display; without a usable libXext it paints with XPutImage.
TEST_F(WindowTest, WithoutAUsableLibX11AProgramRunsAsWithoutADisplay) {
  std::string libm = mappedLibrary("/libm.so.6");
  ASSERT_FALSE(libm.empty());
  std::string dir = testing::TempDir() + "linejit_xlibs_" + std::to_string(getpid());
  struct Case {
    const char* library;  // the name shadowed in LD_LIBRARY_PATH
    bool text;            // a text file; else a link to libm
    bool window;
  } cases[] = {{"libX11.so.6", true, false}, {"libX11.so.6", false, false}, {"libXext.so.6", true, true}};
  for (const Case& c : cases) {
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/" + c.library;
    if (c.text) {
      FILE* f = fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      fputs("not a library\n", f);
      fclose(f);
    } else {
      ASSERT_EQ(symlink(libm.c_str(), path.c_str()), 0);
    }
    std::vector<Window> before = topWindows(probe);
    LinejitRun r;
    startLinejitOn(kPatternProgram, server.display, r, {"LD_LIBRARY_PATH=" + dir});
    ASSERT_GT(r.pid, 0);
    int status = 0;
    Window found = awaitProgramWindow(probe, before, r, &status);
    unlink(path.c_str());
    rmdir(dir.c_str());
    ASSERT_EQ(compileFailure(r, status), "") << c.library << ": the program does not compile";
    std::string what = std::string(c.library) + (c.text ? " as text" : " as libm");
    if (c.window) {
      ASSERT_NE(found, 0u) << what << ": " << readFile(r.out) << readFile(r.err);
      std::vector<uint32_t> want(kProgW * kProgH);
      for (int y = 0; y < kProgH; y++)
        for (int x = 0; x < kProgW; x++) want[y * kProgW + x] = static_cast<uint32_t>(x * 6 << 16 | y * 8 << 8 | (x ^ y));
      EXPECT_TRUE(waitFor([&] { return firstMismatch(probe, found, kProgW, kProgH, want) < 0; })) << what;
      sendDelete(probe, found);
      ASSERT_TRUE(waitFor([&] { return waitpid(r.pid, &status, WNOHANG) == r.pid; })) << what;
      r.pid = -1;
      EXPECT_EQ(readFile(r.err), "") << what;
    } else {
      EXPECT_EQ(found, 0u) << what;
      ASSERT_LT(r.pid, 0) << what << ": still running";
      EXPECT_EQ(readFile(r.err), "window: cannot open display\n") << what;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
    EXPECT_NE(readFile(r.out).find("size: "), std::string::npos) << what;
  }
}

}  // namespace
