/*
 * Mixes double arithmetic and nested rgb calls with values held in locals, then prints those
 * locals again, so a call that disturbed one would show.
 */
#include <stdio.h>
static int rgb(int r, int g, int b) { return (int)((unsigned)r << 16 | (unsigned)g << 8 | (unsigned)b); }
int main(void) {
  double f0 = 1.0, f1 = 2.0, f2 = 3.0, f3 = 4.0, f4 = 5.0, f5 = 6.0;
  double a = 1.5, b = 2.5;
  double t = a + b;
  printf("%d ", 7);
  double u = t * 2.0;
  printf("%f\n", u);
  double d = (a + b) * (double)rgb(0, 0, 3) + f5;
  printf("%f ", d);
  double e = f1 * (double)(rgb(0, 1, 2) - 250) - f0 / f3;
  printf("%f\n", e);
  printf("%f ", a * (double)rgb(0, 0, 2) - b);
  printf("%f\n", (f4 - f2) / (double)rgb(0, 0, 4));
  printf("%f %f %f %f %f %f\n", f0, f1, f2, f3, f4, f5);
  int i0 = 10, i1 = 11, i2 = 12, i3 = 13, i4 = 14, i5 = 15;
  int x = i0 + rgb(0, 0, i5) * i1;
  printf("%d ", x);
  printf("%d%d%d%d%d%d\n", i0, i1, i2, i3, i4, i5);
  printf("%d ", rgb(1, rgb(0, 0, 2), 3));
  printf("%d ", rgb(0, 0, rgb(0, 0, 7)));
  /* The packed parts overlap here: the middle argument is 259, which shifts to 0x10300, and OR
     with 0x50000 and 9 gives 0x50309, or 328457, where adding would carry. */
  printf("%d\n", rgb(5, rgb(0, 1, rgb(0, 0, 3)), rgb(0, 0, 9)));
  int c = 4;
  printf("%d ", rgb(c, c + 1, rgb(c, 0, 0)));
  printf("%d\n", rgb(rgb(0, 0, 1), 0, 0) + 1);
  return 0;
}
