/*
 * Prints constant expressions, loop results and values updated in place.
 */
#include <stdio.h>
int main(void) {
  int v = 3;
  /* With v at 3 the long expression is 9 + 20 - 2, or 27, and 54 doubled. */
  printf("%d %d %d %d %d\n", 10, 10 * 2, v * v, v * v + 10 * 2 - 10 / 5, (v * v + 10 * 2 - 10 / 5) * 2);
  int M = 4, early = M, late = 9;
  printf("%d %d\n", early, late);
  printf("%d\n", 10);
  for (int w = 0; w < 3; w++) v += 2;
  printf("%d\n", v);
  int i0 = 5, i1 = 7;
  i0 = i0 + i1;
  printf("%d ", i0);
  v = v * 3;
  printf("%d ", v);
  i1 = i1 - 2;
  printf("%d\n", i1);
  double f0 = 1.25, f1 = 0.5, f2 = f0 * f1;
  printf("%f\n", f2);
  int i2 = 0, i3 = 0;
  do { i3 += i2; i2++; } while (i2 < 10);
  printf("%d %d\n", i2, i3);
  return 0;
}
