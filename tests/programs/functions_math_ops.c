/*
 * Prints a mix of integer and floating-point steps for four inputs, negating results that are not
 * below 10.
 */
#include <math.h>
#include <stdio.h>
static double mix(int k, double x) {
  double r = sqrt(x) * 10.0;
  int t = (int)r;
  int s = t << k;
  int q = s / 3;
  int c = q > 5;
  q = q + c;
  double f = floor(x / 3.0) + atan2(x, 2.0) + (double)q;
  if (!(f < 10.0)) f = -f;
  return f;
}
int main(void) {
  for (int i = 0; i < 4; i++) printf("%f ", mix(i, i * 7.5 + 0.25));
  printf("\n");
  return 0;
}
