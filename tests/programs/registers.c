/*
 * Reuses a small set of int and double variables through arithmetic, shifts, division and
 * comparisons, printing them after each group. Later groups start from values left by earlier
 * ones, so statement order matters.
 */
#include <stdio.h>
/* i0..i5 and f0..f5 stand for $i00..$i05 and $f00..$f05. */
int main(void) {
  int i0, i1, i2, i3, i4, i5;
  double f0 = 0.0, f1 = 0.0, f2 = 0.0, f3 = 0.0, f4 = 0.0, f5 = 0.0;
  i0 = 7; i1 = -3; i2 = i0 * i1; i3 = i2 - i0 + 100;
  printf("%d %d %d %d\n", i0, i1, i2, i3);
  /* i2 uses the already lowered i1: -21 + -4 is -25. The complement of -4 then makes i1 3. */
  i0++; i1--; i2 += i1; i3 = -i3; i1 = ~i1;
  printf("%d %d %d %d\n", i0, i1, i2, i3);
  int m = 1000;
  i0 = m + i0;
  m = i0 - i2;
  printf("%d %d\n", i0, m);
  i4 = 55; i0 = 3 << 4; i1 = i0 >> 2;
  printf("%d %d %d\n", i4, i0, i1);
  i4 = 5; i0 = 1 << i4;
  printf("%d %d\n", i4, i0);
  i4 = 99; int n = 3; i0 = 10 << n; i4 = n;          /* the count lands in $i04 */
  printf("%d %d\n", i4, i0);
  /* i1 is still 12 from the shift above, so -64 becomes -1. */
  i4 = 99; i2 = -64; i2 >>= (i1 & 31); i4 = i1;
  printf("%d %d\n", i4, i2);
  n = 2; i4 = 5 << n;
  printf("%d\n", i4);
  i0 = 1; i1 = 2; i2 = 3; i3 = 4; i4 = 5;
  i5 = 1234; int q = 47 / i4; i5 = 47 % i4;           /* the remainder lands in $i05 */
  printf("%d %d\n", i5, q);
  /* The remainder keeps the dividend's sign: -47 % 4 is -3. */
  i5 = 1234; int r = -47 % i3; i5 = r;
  printf("%d %d\n", i5, r);
  /* The remainder must be taken before d is divided: 2, then 14. */
  i5 = 1234; int d = 100; i5 = d % 7; d /= 7;
  printf("%d %d\n", i5, d);
  printf("%d%d%d%d%d\n", i0, i1, i2, i3, i4);
  i5 = 0; i2 = 101 / i4; i5 = 101 % i4;
  i3 = 100 % 7;                                       /* folded: no division at run time */
  printf("%d %d %d\n", i2, i3, i5);
  i0 = 0; i1 = 0;
  while (i0 < 10) { i1 += i0 * i0; i0++; }
  printf("%d\n", i1);
  i2 = i0 == 10; i3 = i0 < i1; i4 = i1 < i0;
  printf("%d%d%d\n", i2, i3, i4);
  printf("%f %f\n", f0, f5);
  f0 = 1.5; f1 = 2.25; f2 = f0 + f1; f3 = f2 * f2; f4 = f3 / f0 - f1; f5 = (double)i1;
  printf("%f %f %f %f\n", f2, f3, f4, f5);
  printf("%f %f\n", f0, f1);
  double x = 0.5;
  f1 = f1 * x + f0;
  x = f1 - x;
  printf("%f %f\n", f1, x);
  i0 = f0 < f1; i1 = f0 == f0; i2 = f1 <= f0;
  printf("%d%d%d\n", i0, i1, i2);
  f2 = 0.0;
  while (f2 < 3.0) f2 = f2 + 0.75;
  printf("%f\n", f2);
  return 0;
}
