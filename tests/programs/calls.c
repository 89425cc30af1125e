/*
 * Prints packed rgb results used alone, inside sums and as arguments.
 */
#include <stdio.h>
static int rgb(int r, int g, int b) { return (int)((unsigned)r << 16 | (unsigned)g << 8 | (unsigned)b); }
int main(void) {
  int c = rgb(1, 2, 3);
  printf("%d\n", c);
  printf("%d\n", rgb(255, 0, 0));
  /* 256 spills into the next field: 65536, then 65537 after the addition. */
  printf("%d\n", rgb(0, 256, 0) + 1);
  int x = 4;
  printf("%d\n", x * 2 + rgb(0, 0, x));
  printf("%d\n", rgb(1, rgb(0, 0, 2), 3));
  printf("%d\n", -5);
  double f = 0.5;
  printf("%f\n", f * 3.0);
  return 0;
}
