// The window service under Xvfb: the test starts its own server (Xvfb picks a free display
// number and reports it through -displayfd), opens windows through openWindow and reads what
// they show back over a connection of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

constexpr int kStartWaitMs = 5000;  // Xvfb start-up, window creation: generous bounds
constexpr int kEventWaitMs = 3000;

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

Xvfb startXvfb() {
  Xvfb x;
  if (!haveXvfb()) return x;
  int fds[2];
  if (pipe(fds) != 0) return x;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::string fd = std::to_string(fds[1]);
  // -terminate: the server ends with its last client, so a crashed test leaves no server behind.
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                        "-nolisten", "tcp", "-terminate", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&x.pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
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

class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    XInitThreads();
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
// until it is ended from outside.
TEST_F(WindowTest, HoldWindowRepaintsAndKeepsTheProcessAlive) {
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
    holdWindow(w);
    _exit(4);  // never reached while the window exists
  }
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
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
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

// Starts linejit on the program file with DISPLAY set to display (unset when empty).
void startLinejit(const std::string& program, const std::string& display, LinejitRun& r) {
  std::string base = testing::TempDir() + "linejit_window_" + std::to_string(getpid());
  r.out = base + ".out";
  r.err = base + ".err";
  std::vector<std::string> envText;
  for (char** e = environ; *e; e++)
    if (strncmp(*e, "DISPLAY=", 8) != 0) envText.push_back(*e);
  if (!display.empty()) envText.push_back("DISPLAY=" + display);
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
void startLinejitOn(const char* source, const std::string& display, LinejitRun& r) {
  r.src = testing::TempDir() + "linejit_window_" + std::to_string(getpid()) + ".src";
  if (FILE* f = fopen(r.src.c_str(), "w")) {
    fputs(source, f);
    fclose(f);
  }
  startLinejit(r.src, display, r);
}

// Until the compiler's stages exist, a program cannot be compiled: such runs are skipped.
bool compilerMissing(const std::string& out) {
  return out.find("norik error") != std::string::npos || out.find("pelta error") != std::string::npos;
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
  if (r.pid < 0 && compilerMissing(readFile(r.out))) GTEST_SKIP() << "the compiler cannot compile programs yet";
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
  if (compilerMissing(out)) GTEST_SKIP() << "the compiler cannot compile programs yet";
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
  if (r.pid < 0 && compilerMissing(readFile(r.out))) GTEST_SKIP() << "the compiler cannot compile programs yet";
  ASSERT_NE(found, 0u) << readFile(r.out) << readFile(r.err);
  // The final repaint follows the size line.
  ASSERT_TRUE(waitFor([&] { return readFile(r.out).find("size: ") != std::string::npos; }));
  std::vector<uint32_t> want = mandelTwin(kW, kH);
  EXPECT_TRUE(waitFor([&] { return firstMismatch(probe, found, kW, kH, want) < 0; }))
      << "first differing pixel " << firstMismatch(probe, found, kW, kH, want);
}

}  // namespace
