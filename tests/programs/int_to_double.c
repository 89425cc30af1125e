/*
 * Assigns integer expressions to doubles and mixes both types in arithmetic and loops. The right
 * side is computed in its own type first and converted on assignment, so integer division loses
 * its fraction before the double sees it.
 */
#include <stdio.h>
#define W 640
#define R 25
int main(void) {
  double eps, t, s, d, x, bx, q, w, c, e, f, sum;
  int i, k, n, big, a, b, m, j;
  printf("%f %f %f ", 1e5, 2E10, 1E+3);
  printf("%f %f %f\n", 2.5e-3, 6.02e23 / 1e20, 1e-12 * 1e12);
  printf("%f %f %f\n", -1e0, 12e-1 + 3E1, 1e15 * 1.0);
  eps = 1e-9; i = 0; t = 1.0; while (t > eps) { t = t * 0.1; i++; } printf("%d\n", i);
  s = 0; k = 1; while (k <= 4) { s = s + 0.5; s += k; k++; } printf("%f ", s);
  /* k was left at 5 by the loop above: 2.5, 3.5, -1.5, -4.5, -2.25. */
  d = 2.5; d += 1; d -= k; d *= 3; d /= 2; printf("%f ", d);
  n = 7; x = n; x = x * 0.5; printf("%f %d\n", x, n);
  bx = W - R; bx = bx * 0.5; printf("%f ", bx);
  q = 3 / 2; q = q + 0.0; printf("%f ", q);
  q = n / 2; printf("%f ", q); q = n % 4; printf("%f ", q);
  q = n << 2; printf("%f ", q); q = (n > 3); printf("%f ", q);
  q = ~n; printf("%f ", q); q = -n; printf("%f\n", q);
  big = 2147483647; w = big + 1; w = w * 1.0; printf("%f ", w);
  printf("\n");
  a = 1; b = a; c = b; c = c * 0.25; printf("%d %d %f ", a, b, c);
  /* e keeps the 3 copied before f grows to 3.5. */
  f = 3; e = f; f = f + 0.5; printf("%f %f\n", f, e);
  m = 0; sum = 0; while (m < 5) {
    /* Each outer pass adds 2 * m and takes off 0.25, giving 20 - 1.25 = 18.75. */
    j = 0; do { if ((j & 1) == 0) { sum += j * m; } else { sum = sum - 0.25; } j++; } while (j < 3);
    m++;
  }
  printf("%f ", sum);
  double f2 = 4; f2 += m; f2 = f2 / 8; printf("%f ", f2);
  double f3 = m * m; printf("%f\n", f3);
  return 0;
}
