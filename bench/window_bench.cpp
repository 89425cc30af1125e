// Frames per second of a full repaint through the window service, on the display named by
// DISPLAY: for each size WxH given (default 640x480 and 1024x768) one window is opened, a
// pattern drawn, and repaintWindow (which returns once the server has the frame) called for
// about a second. A memcpy of the same frame is timed beside it as the ceiling.
//
//   window_bench [--seconds S] [WxH ...]
//   prints one line a size: "640x480 shm 8000.0 frames/s, memcpy 26000.0 frames/s"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames per second of body, called until seconds have passed (at least 20 calls).
template <typename Body>
double rate(double seconds, Body body) {
  auto start = std::chrono::steady_clock::now();
  long frames = 0;
  while (frames < 20 || secondsSince(start) < seconds) {
    body(frames);
    frames++;
  }
  return frames / secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 1; i < argc; i++) {
    int w, h;
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = atof(argv[++i]);
    else if (sscanf(argv[i], "%dx%d", &w, &h) == 2) sizes.push_back({w, h});
    else {
      fprintf(stderr, "usage: window_bench [--seconds S] [WxH ...]\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {{640, 480}, {1024, 768}};

  for (auto [width, height] : sizes) {
    WindowSlot* w = openWindow(width, height, "bench");
    if (!w) {
      fprintf(stderr, "window_bench: no window record for %dx%d\n", width, height);
      return 1;
    }
    for (uint32_t start = clockMs(); w->window.load() == 0 && !w->failed.load() && clockMs() - start < 10000;)
      sleepMs(2);
    if (w->window.load() == 0) {
      fprintf(stderr, "window_bench: cannot open display\n");
      return 1;
    }
    size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; i++) w->pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    repaintWindow(w);  // the first frame maps and exposes the window

    double frames = rate(seconds, [&](long) { repaintWindow(w); });
    std::vector<uint32_t> copy(count);
    double copies = rate(seconds, [&](long n) {
      memcpy(copy.data(), w->pixels, count * 4);
      copy[n % count] ^= 1;  // keeps the copy from being dropped
    });
    printf("%dx%d %s %.1f frames/s, memcpy %.1f frames/s\n", width, height,
           w->sharedPaint.load() ? "shm" : "putimage", frames, copies);
    fflush(stdout);
  }
  // The windows end with the process.
  return 0;
}
