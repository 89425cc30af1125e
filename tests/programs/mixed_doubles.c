/*
 * Mixes int and double operands in arithmetic, comparisons, steps by one and casts, where the int
 * side is converted to double.
 */
#include <stdio.h>
int main(void) {
  double d = 2.5, e, f, x, z; int n = 3, m = -4, c, k, s, v, y;
  e = -d; printf("%f %f %f\n", e, -e, -(-d));
  d++; printf("%f ", d); ++d; printf("%f ", d);
  d--; --d; d--; printf("%f\n", d);
  f = d + d; d++; printf("%f %f\n", f, d);
  double f1 = 1.5; f1++; double f2 = -f1; f2--; printf("%f %f\n", f1, f2);
  printf("%f %f %f ", d * n, n * d, n / 2.0);
  printf("%f %f %f ", 7 / d, d - m, m - d);
  printf("%f %f\n", d + 1, 1 + d);
  /* m / 8 is still integer division, so -4 / 8 adds 0 and x is 1.5. */
  x = n * 0.5 + m / 8; printf("%f\n", x);
  int i0 = 5; double f0 = i0 * 0.25 + i0; printf("%f\n", f0);
  printf(d < 3 ? "a" : "b");
  printf(3 < d ? "a" : "b");
  if (n == 3.0) printf("c");
  printf(m != -4.0 ? "d" : "e");
  printf(i0 >= f0 ? "f" : "g");
  /* The weights make c a bit set: 0 + 2 + 4 is 6. */
  c = (n <= d) + (d > m) * 2 + (3 == n * 1.0) * 4; printf("%d\n", c);
  printf("%d %d %d ", (int)(-0.5), (int)0.5, (int)(-0.999));
  /* Truncation comes before the range matters, so 2147483647.9 still fits an int. */
  z = 2147483647.9; printf("%d ", (int)z);
  z = -2147483648.9; printf("%d ", (int)z);
  z = -7.9; k = (int)z; printf("%d ", k);
  z = 7.9; int i1 = (int)z; printf("%d ", i1);
  z = -0.5; printf("%d ", (int)z);
  printf("%d %d ", (int)(1.0e9 * 2.0), 3);
  printf("%d %d\n", (int)(10 * 0.3), (int)((double)n / 2.0));
  s = 0;
  for (y = 0; y < 10; y++) { v = (int)(255.0 * y / 9); s = s + v; printf("%d ", v); }
  printf("%d\n", s);
  int int_ = 4; printf("%d\n", int_ + 1);
  return 0;
}
