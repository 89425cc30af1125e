/*
 * Exercises int division, remainder and shifts at the ends of the range and with mixed signs.
 * Quotients truncate toward zero and a remainder takes the dividend's sign.
 */
#include <stdio.h>
#include <limits.h>
/* Shifts in the program are taken modulo 32, so the twin masks its counts. */
static int shl(int a, int n) { return (int)((unsigned)a << (n & 31)); }
/* Shifting a negative value right rounds down, so -7 >> 1 is -4 while -7 / 2 is -3. */
static int sar(int a, int n) { return a >> (n & 31); }
int main(void) {
  int big = INT_MAX, small = INT_MIN;
  int a = -7, b = 2, c = -2, one = 1, mone = -1;
  printf("%d %d %d %d %d %d\n", a / b, a % b, 7 / c, 7 % c, a / c, a % c);
  printf("%d %d %d %d %d %d\n", -7 / 2, -7 % 2, 7 / -2, 7 % -2, -7 / -2, -7 % -2);
  printf("%d %d %d %d %d %d\n", small / one, 0, small / b, small % 3, big / mone, big % c);
  printf("%d %d %d\n", INT_MIN / 2, INT_MIN % 3, INT_MAX / -1);
  int z = 0;
  printf("%d %d %d %d %d %d %d\n", z / a, z % a, one / big, mone / big, mone % big, small / big, small % big);
  printf("%d %d %d %d\n", big + one, small - one, big * big, small * mone);
  printf("%d %d %d\n", INT_MIN, 0, INT_MIN);
  int ok = 0;
  /* 41 values of k times 10 nonzero divisors give 410 when the identity holds throughout. */
  for (int k = -20; k <= 20; k++)
    for (int d = -5; d <= 5; d++)
      if (d != 0 && k / d * d + k % d == k) ok++;
  printf("%d\n", ok);
  for (int n = 0; n < 36; n += 5)
    printf("%d %d %d %d\n", shl(one, n), sar(small, n), sar(big, n), shl(a, n));
  printf("%d %d %d %d\n", shl(mone, 31), shl(5, 32), sar(5, 33), sar(a, 31));
  printf("%d %d %d %d\n", shl(1, 33), shl(5, 32), -7 >> 1, -1 >> 31);
  int x = 12345;
  x = shl(x, b); printf("%d ", x);
  x = sar(x, 33); printf("%d ", x);
  x = -x;
  /* The count 33 acted as 1, so x is -24690 here and becomes -6173, not -6172. */
  x = sar(x, b); printf("%d\n", x);
  return 0;
}
