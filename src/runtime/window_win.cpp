// The graphics window service on Win32; window.cpp is its X11 twin behind the same header.
//
// `openWindow` reserves a slot, allocates the record and its black bitmap and starts the
// window's thread. That thread registers the window class (once per process), creates a window
// whose client area is exactly width x height (AdjustWindowRect), shows it and runs the message
// loop: WM_PAINT and every repaint request draw the whole bitmap with SetDIBitsToDevice.
//
// The driver's thread asks for a repaint by bumping `paintRequests` and setting the slot's wake
// event, which the message loop waits on together with the thread's messages; it then waits on
// the done event until `paintsDone` has caught up, at most kPaintWaitMs. A record without a
// window (not created yet, never created, or closed) makes a request return at once.
//
// Closing the window (WM_CLOSE) destroys it and ends the loop with state 2; while the program
// runs, that ends the run too (endRunOnClose). Without a display (under Wine: no X server) the
// window cannot be created and the record has no window. The record and its pixels are never
// released.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <windows.h>

#include "runtime/runtime.h"

std::atomic<uint32_t> windowHandles[kWindowSlots];
std::atomic<WindowSlot*> windowSlots[kWindowSlots];

static constexpr uint32_t kReserved = 1;  // windowHandles entry of a slot without its window yet
static constexpr DWORD kHoldPollMs = 1000;  // the end of a run looks at the window this often
static constexpr int kPixelBits = 32;     // 0x00RRGGBB words are a 32-bit BI_RGB DIB as they lie
static constexpr int kPixelBytes = kWindowPixelBytes;
static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
static const char kClassName[] = "linejitWindow";

namespace {

// What a slot's window needs beyond the shared record: the events stand where the X11 build
// has its eventfds (WindowSlot's wakeFd and doneFd stay -1 here).
struct NativeWindow {
  HANDLE wake;        // auto-reset: the driver's thread asks for a repaint
  HANDLE done;        // auto-reset: the window thread painted or ended
  HWND hwnd;          // the window, null until created and after it is destroyed
  BITMAPINFO bitmap;  // the pixels as a top-down 32-bit DIB
};

}  // namespace

static NativeWindow natives[kWindowSlots];

// ---- user32 and gdi32, loaded by the first openWindow ----
//
// Importing them would have their start-up (under Wine too) map memory over the fixed address
// of the run memory before main runs, and console programs need neither.

namespace {

// Keep in step with the rows in loadGui.
struct Gui {
  decltype(&::RegisterClassA) RegisterClassA;
  decltype(&::LoadCursorA) LoadCursorA;
  decltype(&::AdjustWindowRect) AdjustWindowRect;
  decltype(&::CreateWindowExA) CreateWindowExA;
  decltype(&::ShowWindow) ShowWindow;
  decltype(&::UpdateWindow) UpdateWindow;
  decltype(&::GetDC) GetDC;
  decltype(&::ReleaseDC) ReleaseDC;
  decltype(&::MsgWaitForMultipleObjects) MsgWaitForMultipleObjects;
  decltype(&::PeekMessageA) PeekMessageA;
  decltype(&::TranslateMessage) TranslateMessage;
  decltype(&::DispatchMessageA) DispatchMessageA;
  decltype(&::DefWindowProcA) DefWindowProcA;
  decltype(&::BeginPaint) BeginPaint;
  decltype(&::EndPaint) EndPaint;
  decltype(&::PostQuitMessage) PostQuitMessage;
  decltype(&::GetWindowLongA) GetWindowLongA;
  decltype(&::SetWindowLongA) SetWindowLongA;
  decltype(&::SetDIBitsToDevice) SetDIBitsToDevice;
  decltype(&::GdiFlush) GdiFlush;
};

}  // namespace

static Gui gui;

// Loads both libraries and fills gui; false when a library or an entry is missing.
static bool loadGui() {
  static const bool kLoaded = [] {
    HMODULE user = LoadLibraryA("user32.dll"), gdi = LoadLibraryA("gdi32.dll");
    if (!user || !gdi) return false;
    // One row per entry: where its address goes, and its exported name.
    struct Row {
      void* slot;
      const char* name;
    };
    const Row userRows[] = {
      {&gui.RegisterClassA, "RegisterClassA"},
      {&gui.LoadCursorA, "LoadCursorA"},
      {&gui.AdjustWindowRect, "AdjustWindowRect"},
      {&gui.CreateWindowExA, "CreateWindowExA"},
      {&gui.ShowWindow, "ShowWindow"},
      {&gui.UpdateWindow, "UpdateWindow"},
      {&gui.GetDC, "GetDC"},
      {&gui.ReleaseDC, "ReleaseDC"},
      {&gui.MsgWaitForMultipleObjects, "MsgWaitForMultipleObjects"},
      {&gui.PeekMessageA, "PeekMessageA"},
      {&gui.TranslateMessage, "TranslateMessage"},
      {&gui.DispatchMessageA, "DispatchMessageA"},
      {&gui.DefWindowProcA, "DefWindowProcA"},
      {&gui.BeginPaint, "BeginPaint"},
      {&gui.EndPaint, "EndPaint"},
      {&gui.PostQuitMessage, "PostQuitMessage"},
      {&gui.GetWindowLongA, "GetWindowLongA"},
      {&gui.SetWindowLongA, "SetWindowLongA"},
    };
    const Row gdiRows[] = {
      {&gui.SetDIBitsToDevice, "SetDIBitsToDevice"},
      {&gui.GdiFlush, "GdiFlush"},
    };
    // Keep in step with Gui: one row per field.
    static_assert(sizeof userRows / sizeof(Row) + sizeof gdiRows / sizeof(Row) == sizeof(Gui) / sizeof(void*));
    auto fill = [](HMODULE lib, const Row* rows, size_t count) {
      for (size_t i = 0; i < count; i++) {
        FARPROC entry = GetProcAddress(lib, rows[i].name);
        if (!entry) return false;
        memcpy(rows[i].slot, &entry, sizeof entry);  // every entry is a plain code address
      }
      return true;
    };
    return fill(user, userRows, std::size(userRows)) && fill(gdi, gdiRows, std::size(gdiRows));
  }();
  return kLoaded;
}

// ---- the window thread ----

// Draws the whole bitmap into the device context.
static void paint(HDC dc, WindowSlot* w) {
  gui.SetDIBitsToDevice(dc, 0, 0, w->width, w->height, 0, 0, 0, w->height, w->pixels, &natives[w->slot].bitmap,
                    DIB_RGB_COLORS);
}

// The record whose window this thread is creating: WM_GETMINMAXINFO comes before WM_NCCREATE.
static thread_local WindowSlot* creating;

static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowSlot* w = reinterpret_cast<WindowSlot*>(gui.GetWindowLongA(hwnd, GWL_USERDATA));
  if (!w) w = creating;
  switch (msg) {
    case WM_NCCREATE:
      gui.SetWindowLongA(hwnd, GWL_USERDATA,
                        reinterpret_cast<LONG>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
      break;
    case WM_GETMINMAXINFO:
      // Windows would widen a window narrower than its caption needs and clamp one larger
      // than the screen; the client area must stay exact.
      if (w) {
        RECT r{0, 0, w->width, w->height};
        gui.AdjustWindowRect(&r, kStyle, FALSE);
        MINMAXINFO* m = reinterpret_cast<MINMAXINFO*>(lp);
        m->ptMinTrackSize.x = m->ptMaxTrackSize.x = m->ptMaxSize.x = r.right - r.left;
        m->ptMinTrackSize.y = m->ptMaxTrackSize.y = m->ptMaxSize.y = r.bottom - r.top;
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = gui.BeginPaint(hwnd, &ps);
      if (w) paint(dc, w);
      gui.EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      gui.PostQuitMessage(0);
      return 0;
  }
  return gui.DefWindowProcA(hwnd, msg, wp, lp);
}

// Registers the window class once for the process; false when the system refuses.
static bool registerClass() {
  static const bool kRegistered = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = windowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = gui.LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = kClassName;
    return gui.RegisterClassA(&c) != 0;
  }();
  return kRegistered;
}

// Creates and shows the window; null when there is none (no display, or the system refuses).
static HWND createWindow(WindowSlot* w) {
  if (!registerClass()) return nullptr;
  RECT r{0, 0, w->width, w->height};
  if (!gui.AdjustWindowRect(&r, kStyle, FALSE)) return nullptr;
  creating = w;
  HWND hwnd = gui.CreateWindowExA(0, kClassName, w->title, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), w);
  if (!hwnd) return nullptr;
  gui.ShowWindow(hwnd, SW_SHOWNORMAL);
  gui.UpdateWindow(hwnd);
  return hwnd;
}

// Carries out the repaint requests that arrived: one paint covers all of them.
static void serveRequests(WindowSlot* w, HWND hwnd) {
  uint32_t target = w->paintRequests.load();
  HDC dc = gui.GetDC(hwnd);
  if (dc) {
    paint(dc, w);
    gui.ReleaseDC(hwnd, dc);
  }
  gui.GdiFlush();
  w->paintsDone.store(target);
  SetEvent(natives[w->slot].done);
}

// The body of a window's thread: creates the window, runs the message loop until the window is
// destroyed, then publishes how it ended.
static DWORD WINAPI windowThread(void* record) {
  WindowSlot* w = static_cast<WindowSlot*>(record);
  NativeWindow* n = &natives[w->slot];
  HWND hwnd = createWindow(w);
  if (!hwnd) {
    w->failed.store(1);
    SetEvent(n->done);
    return 0;
  }
  n->hwnd = hwnd;
  uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
  w->window.store(handle);
  windowHandles[w->slot].store(handle);
  for (bool running = true; running;) {
    DWORD why = gui.MsgWaitForMultipleObjects(1, &n->wake, FALSE, INFINITE, QS_ALLINPUT);
    if (why == WAIT_OBJECT_0) serveRequests(w, hwnd);
    MSG m;
    while (gui.PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        running = false;
        break;
      }
      gui.TranslateMessage(&m);
      gui.DispatchMessageA(&m);
    }
  }
  n->hwnd = nullptr;
  w->state.store(kWindowEnded);
  SetEvent(n->done);
  endRunOnClose();
  return 0;
}

// ---- the driver's side ----

WindowSlot* openWindow(int width, int height, const char* title) {
  if (width <= 0 || height <= 0 || width > kWindowSideMax || height > kWindowSideMax) return nullptr;
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kPixelBytes;
  if (bytes > SIZE_MAX / 2) return nullptr;  // keeps the size within GDI's int arithmetic

  int i = 0;
  for (uint32_t free = 0; i < kWindowSlots; i++)
    if (windowHandles[i].compare_exchange_strong(free, kReserved)) break;
    else free = 0;
  if (i == kWindowSlots) return nullptr;

  NativeWindow* n = &natives[i];
  WindowSlot* w = new (std::nothrow) WindowSlot{};
  uint32_t* pixels = static_cast<uint32_t*>(calloc(static_cast<size_t>(bytes), 1));  // black
  // A slot's events outlive its window, like the record: a slot is never given out twice.
  if (!n->wake) n->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!n->done) n->done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!w || !pixels || !n->wake || !n->done) {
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
  w->wakeFd = -1;
  w->doneFd = -1;
  BITMAPINFOHEADER& h = n->bitmap.bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = -height;  // negative: top row first
  h.biPlanes = 1;
  h.biBitCount = kPixelBits;
  h.biCompression = BI_RGB;
  windowSlots[i].store(w);

  // Without the libraries there is no window, as without a display.
  HANDLE thread = loadGui() ? CreateThread(nullptr, 0, windowThread, w, 0, nullptr) : nullptr;
  if (!thread) w->failed.store(1);
  else CloseHandle(thread);
  return w;
}

// True while the record has a window that its thread still serves.
static bool hasWindow(const WindowSlot* w) {
  return w->state.load() == kWindowOpen && w->window.load() != 0 && !w->failed.load();
}

void repaintWindow(WindowSlot* w) {
  if (!w || !hasWindow(w)) return;
  NativeWindow* n = &natives[w->slot];
  uint32_t ticket = w->paintRequests.fetch_add(1) + 1;
  if (!SetEvent(n->wake)) return;
  uint32_t start = clockMs();
  // Signed distance: the counters may wrap.
  while (static_cast<int32_t>(w->paintsDone.load() - ticket) < 0 && w->state.load() == kWindowOpen) {
    int left = kPaintWaitMs - static_cast<int>(clockMs() - start);
    if (left <= 0) break;
    WaitForSingleObject(n->done, static_cast<DWORD>(left));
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
    fflush(stderr);
    return 0;
  }
  repaintWindow(w);
  fflush(stdout);
  // Once the user has closed the window nothing is left for the process to do. The window
  // thread's last SetEvent on done wakes this wait at once; the bound only guards against a
  // lost wake-up.
  while (w->state.load() != kWindowEnded) WaitForSingleObject(natives[w->slot].done, kHoldPollMs);
  return 0;
}
