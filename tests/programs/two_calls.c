/*
 * Combines two rgb results in one expression.
 */
#include <stdio.h>
static int rgb(int r, int g, int b) { return (int)((unsigned)r << 16 | (unsigned)g << 8 | (unsigned)b); }
int main(void) {
  printf("%d\n", rgb(0, 0, 1) + rgb(0, 0, 2));
  int x = rgb(1, 2, 3) + rgb(4, 5, 6);
  printf("%d\n", x);
  /* 66051 minus 256 gives 65795. */
  printf("%d\n", rgb(1, rgb(0, 0, 2), rgb(0, 0, 3)) - rgb(0, 1, 0));
  return 0;
}
