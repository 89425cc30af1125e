/*
 * Prints math library results over 81 points from -14.8 to 14.8, then at exact values and nested
 * inside larger expressions.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
int main(void) {
  for (int i = -40; i <= 40; i++) {
    double x = i * 0.37;
    printf("%f %f %f %f ", sin(x), cos(x), sqrt(fabs(x)), atan2(x, 1.5));
    /* The added 0.5 and 0.1 keep log and pow away from zero when i is 0. */
    printf("%f %f %f %f ", atan2(-1.0, x), exp(x / 8.0), log(fabs(x) + 0.5), pow(fabs(x) + 0.1, 1.7));
    printf("%f %f %f %d\n", floor(x), floor(-x / 3.0), fabs(x), abs(i * 13 - 7));
  }
  printf("%f %f %f ", sqrt(16.0), sqrt(0.0), floor(-0.5));
  printf("%f %f %f\n", floor(2.0), floor(-2.0), floor(1.0e15 + 0.5));
  /* A negative base is valid here because the exponent is a whole number. */
  printf("%f %f %f ", pow(2.0, 10.0), pow(-2.0, 3.0), exp(0.0));
  printf("%f %f %f\n", log(1.0), atan2(0.0, -1.0), atan2(-1.0, 0.0));
  printf("%d %d %d\n", abs(0), abs(-2147483647), abs(5));
  double f0 = 0.5, f1 = 2.0;
  printf("%f ", sqrt(sin(f0) * sin(f0) + cos(f0) * cos(f0)));
  printf("%f %f ", pow(f1, exp(f0)), atan2(f0, f1));
  printf("%f %f\n", exp(1.0) + exp(2.0) * log(3.0), atan2(exp(1.0), exp(0.5)));
  double r = 3.0;
  /* floor gives -2, where the cast alone would truncate -1.5 to -1. */
  printf("%d %d\n", (int)sqrt(r * r + 16.0), (int)floor(-1.5));
  int sq = 2; double sn = 3.5; int ab = sq + 1;
  printf("%d %f\n", sq + ab, sn);
  return 0;
}
