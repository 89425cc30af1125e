/* Reads a window back from the X server, for the window tests of the Windows build (whose
 * windows Wine shows through X). Built by the host gcc when the test runs.
 *
 *   x11_grab TITLE          prints "WIDTH HEIGHT", then one line per row of 0xRRGGBB words
 *   x11_grab -close TITLE   asks the window to close (WM_DELETE_WINDOW), as a user would
 *
 * The window is the first viewable one in the whole tree whose WM_NAME is TITLE; exit status 2
 * when there is none, 1 when the display cannot be opened. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

static int quiet(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0; /* a window that vanished while the tree was walked */
}

/* The first viewable window below top named title, or 0. */
static Window findNamed(Display* dpy, Window top, const char* title) {
  char* name = NULL;
  XWindowAttributes a;
  if (XFetchName(dpy, top, &name) && name) {
    int same = strcmp(name, title) == 0;
    XFree(name);
    if (same && XGetWindowAttributes(dpy, top, &a) && a.map_state == IsViewable) return top;
  }
  Window root, parent, *kids = NULL, found = 0;
  unsigned n = 0;
  if (!XQueryTree(dpy, top, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; i++) found = findNamed(dpy, kids[i], title);
  if (kids) XFree(kids);
  return found;
}

int main(int argc, char** argv) {
  int closing = argc == 3 && strcmp(argv[1], "-close") == 0;
  if (argc != 2 && !closing) return 1;
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) return 1;
  XSetErrorHandler(quiet);
  Window w = findNamed(dpy, DefaultRootWindow(dpy), argv[argc - 1]);
  if (!w) return 2;
  if (closing) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XSync(dpy, False);
    return 0;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return 2;
  XImage* img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return 2;
  printf("%d %d\n", a.width, a.height);
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      printf("%06lx%c", XGetPixel(img, x, y) & 0xFFFFFF, x + 1 < a.width ? ' ' : '\n');
  return 0;
}
