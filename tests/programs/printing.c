/*
 * Prints ints, characters and doubles at the edges of what %d, %c and %f show.
 */
#include <stdio.h>
int main(void) {
  /* The lowest int is written as a difference because 2147483648 does not fit an int literal. */
  printf("%d %d %d %d %d %d %d %d\n", 0, -1, 2147483647, -2147483647 - 1, 0x7f, 10, 15, 1000000);
  printf("%c%c%c%c%c\n", 72, 105, (256 + 33) & 255, 9, 124);
  for (int c = 65; c < 91; c += 5) printf("%c", c);
  printf("\n");
  printf("%f %f %f %f\n", 0.0, -0.0, 1.0, -2.5);
  /* Six decimals round the first value to 0.000000 and the second to 0.000001. */
  printf("%f %f %f %f %f\n", 0.0000004, 0.0000006, 123456789.125, 1.5e3, 2.5e-3);
  printf("%f %f %f\n", 1.0 / 3.0, 2.0 / 3.0, 1e300 * 1.0);
  double big = 1.0e15;
  printf("%f %f\n", big * 1000.0, 0.0 - big);
  int i = -7;
  printf("%f %f %f %f %f\n", (double)i, (double)i / 2.0, (double)(i * i), 2147483647.0, -2147483648.0);
  int m = 2147483647, n = -m - 1;
  printf("%f %f %f\n", (double)m + 1.0, (double)n - 1.0, (double)m * (double)m);
  int i1 = 12;
  double f0 = (double)i1, d = (double)i1 + 0.5;
  printf("%f %f\n", f0, d);
  double s = 0.0;
  for (int k = 1; k <= 4; k++) s = s + 1.0 / (double)(k * k);
  printf("%f\n", s);
  return 0;
}
