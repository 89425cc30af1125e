/*
 * Prints the results of &&, ||, ! and ?: as conditions, as 0 or 1 values and as operands. Side
 * effects inside the operands show which of them were evaluated. Later lines rely on a = 3, b = 7,
 * n = 2 and the m left by the first loop.
 */
#include <math.h>
#include <stdio.h>
static int rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }
int main(void) {
  int a = 3, b = 7, n = 2, m = 0, i = 0, j = 0, k, s, p, q, x, y, t, z;
  double d, e, f;
  if (a < b && b < 10) putchar(65);
  if (a > b || n) putchar(66);
  if (n && m) putchar(67); else putchar(68);
  if (!(a < b && m)) putchar(69);
  if (!(a < b || m)) putchar(70); else putchar(71);
  if ((a > b || n == 2) && !m) putchar(72);
  if (a < b && (m || (b == 7 && n != 0))) putchar(73);
  putchar(10);
  for (k = 0; k < 10; k++) {
    /* i++ runs only for even k, so i ends at 5. */
    if (k % 2 == 0 && i++ < 100) j++;
    /* For k above 5 the right side is skipped, so j gains 6 here and ends at 11, while m ends at
       4. */
    if (k > 5 || j++ > 100) m++;
  }
  printf("%d %d %d\n", i, j, m);
  /* Stops at 7, the first multiple of 7 not below 3. */
  k = 0;
  while (k < 100 && (k < 3 || k % 7 != 0)) k++;
  printf("%d ", k);
  do { k--; } while (k > 0 && !(k == 3));
  printf("%d ", k);
  s = 0;
  for (p = 0; p < 20; p++) {
    q = 0;
    while (q < 20 && q * p < 60) {
      if ((p + q) % 3 == 0 || q == p) s += q;
      if (s > 400 && p > 15) break;
      q++;
    }
  }
  printf("%d\n", s);
  x = a < b && b < 10; printf("%d", x);
  x = a > b || m == 0; printf("%d", x);
  x = n && 0; printf("%d", x);
  x = !n || !m; printf("%d", x);
  x = (a < b) + (n && b) * 2 + (m || 0) * 4; printf("%d", x);
  printf("%d\n", (a < b && b < 5) || n);
  /* m is 4, so only the second i++ runs; x is 0 because i++ yields the old value. */
  i = 0; x = m < 0 && i++; printf("%d", i); x = m > 0 && i++; printf("%d", i); printf("%d\n", x);
  i = 0; j = 0;
  y = a < b ? i++ : j++; printf("%d%d%d ", y, i, j);
  /* Only the chosen arm runs: j drops to -1 and i stays 1. */
  y = a > b ? i++ : j--; printf("%d%d%d ", y, i, j);
  for (t = 0; t < 6; t++) printf("%d", t < 2 ? 0 : t < 4 ? 1 : 2);
  printf(" ");
  y = 1 + (n ? a : b) * 2; printf("%d ", y);
  y = (m ? a : b) + (n && m ? 100 : 200); printf("%d ", y);
  y = n > 1 ? (a > 2 ? 10 : 20) : 30; printf("%d\n", y);
  d = 2.5; e = 0.5;
  f = d > e ? d * 2.0 : e; printf("%f ", f);
  f = d < e ? d : d * 10.0 - 20.0; printf("%f ", f);
  if (d > 1.0 && e < 1.0) putchar(75);
  if (e && d > 3.0) putchar(76); else putchar(77);
  putchar(10);
  for (z = 0; z < 4; z++) printf("%d ", z % 2 == 0 ? z * 10 : -z);
  printf("%d\n", rgb(a > 2 ? 255 : 0, n && m, 16));
  return 0;
}
