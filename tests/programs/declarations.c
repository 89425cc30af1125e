/*
 * Exercises declarations in nested scopes and the conversions between int and double on
 * initialization, assignment and compound assignment.
 */
#include <math.h>
#include <stdio.h>
int main(void) {
  int n = 5;
  double x = 0.5;
  int a = 1, b = a + 2, c = 0;
  double s = 0.0;
  printf("%d %f %d %f\n", n, x, a + b + c, s);
  for (int i = 0; i < 4; i++) {
    int acc = 0;
    for (int j = 0; j < i; j++) acc += j * i;
    /* The division is done in int first: acc 9 gives 4.0. */
    double half = acc / 2;
    printf("%d %f\n", acc, half);
  }
  int t = 7;
  t = 2.9; printf("%d ", t);
  t = -2.9; printf("%d ", t);
  t = 3; t += 0.75; printf("%d ", t);
  /* Computed as a double, then truncated into t: 3 * 1.9 = 5.7 stores 5. */
  t *= 1.9; printf("%d ", t);
  t -= 0.5; printf("%d ", t);
  t /= 0.4; printf("%d ", t);
  t = x * 9.0 + n; printf("%d ", t);
  t = sqrt(50.0); printf("%d\n", t);
  double d = 3;
  d += 1; d = d / 8; printf("%f ", d);
  d = n / 2; printf("%f\n", d);
  int k = 12;
  while (k > 0) {
    double step = k * 0.25;
    int whole = step;
    if (k % 3 == 0) { int k3 = whole * 100; printf("%d ", k3); }
    printf("%d ", whole);
    k -= 3;
  }
  printf("\n");
  int big = 2147483647;
  big++; printf("%d\n", big);
  return 0;
}
