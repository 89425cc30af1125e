/* The peer of window_bench: a plain single-threaded X client that puts a whole WxH frame and
 * waits for the server (XSync) in a loop, with XShmPutImage or XPutImage, on $DISPLAY.
 *
 *   gcc -m32 -O2 x11_client.c -o x11_client -lX11 -lXext
 *   x11_client W H shm|put [SECONDS]
 *   prints "640x480 shm 8000.0 frames/s"
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: x11_client W H shm|put [SECONDS]\n");
    return 2;
  }
  int w = atoi(argv[1]), h = atoi(argv[2]), shm = strcmp(argv[3], "shm") == 0;
  double seconds = argc > 4 ? atof(argv[4]) : 1.0;
  Display* d = XOpenDisplay(NULL);
  XVisualInfo vi;
  if (!d || !XMatchVisualInfo(d, DefaultScreen(d), 24, TrueColor, &vi)) return 1;
  if (shm && !XShmQueryExtension(d)) return 1;
  Window root = RootWindow(d, DefaultScreen(d));
  XSetWindowAttributes a = {0};
  a.colormap = XCreateColormap(d, root, vi.visual, AllocNone);
  Window win = XCreateWindow(d, root, 0, 0, w, h, 0, 24, InputOutput, vi.visual,
                             CWColormap | CWBorderPixel | CWBackPixel, &a);
  XMapWindow(d, win);
  GC gc = XCreateGC(d, win, 0, NULL);
  XImage* image;
  XShmSegmentInfo segment;
  if (shm) {
    segment.shmid = shmget(IPC_PRIVATE, (size_t)w * h * 4, IPC_CREAT | 0600);
    segment.shmaddr = shmat(segment.shmid, NULL, 0);
    segment.readOnly = True;
    shmctl(segment.shmid, IPC_RMID, NULL);
    image = XShmCreateImage(d, vi.visual, 24, ZPixmap, segment.shmaddr, &segment, w, h);
    XShmAttach(d, &segment);
  } else {
    image = XCreateImage(d, vi.visual, 24, ZPixmap, 0, calloc((size_t)w * h, 4), w, h, 32, w * 4);
  }
  XSync(d, False);
  long frames = 0;
  double start = now();
  while (frames < 20 || now() - start < seconds) {
    if (shm) XShmPutImage(d, win, gc, image, 0, 0, 0, 0, w, h, False);
    else XPutImage(d, win, gc, image, 0, 0, 0, 0, w, h);
    XSync(d, False);
    frames++;
  }
  printf("%dx%d %s %.1f frames/s\n", w, h, shm ? "shm" : "put", frames / (now() - start));
  return 0;
}
