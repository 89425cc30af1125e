/* Mandelbrot escape-count sum in doubles over a w x h grid of [-2, 1] x [-1.5, 1.5]. */
#include <stdio.h>
#include "fpu.h"
/* Walks the grid row by row, iterating z = z^2 + c from zero at each point and summing the steps
   completed before |z|^2 exceeds 4 or maxit is reached. */
int main(void) {
  KEEP int w, h, maxit, total, px, py, it;
  KEEP double dx, dy, cr, ci, zr, zi, zr2, zi2;
  fpuDouble();
  w = 400;
  h = 300;
  maxit = 400;
  dx = 3.0 / (double)w;
  dy = 3.0 / (double)h;
  total = 0;
  py = 0;
  while (py < h) {
    ci = -1.5 + (double)py * dy;
    px = 0;
    while (px < w) {
      cr = -2.0 + (double)px * dx;
      zr = 0.0;
      zi = 0.0;
      it = 0;
      while (it < maxit) {
        zr2 = zr * zr;
        zi2 = zi * zi;
        if (zr2 + zi2 > 4.0) {
          break;
        }
        /* zi goes first because it needs the old zr; zr then uses only the saved squares. */
        zi = 2.0 * zr * zi + ci;
        zr = zr2 - zi2 + cr;
        it++;
      }
      total = total + it;
      px++;
    }
    py++;
  }
  printf("%d\n", total);
  return 0;
}
