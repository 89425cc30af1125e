/* Numeric integration in doubles: the midpoint rule for 4 / (1 + x^2) on [0, 1] with n steps
 * (pi, then the raw sum, whose last digits show any difference in rounding). */
#include <stdio.h>
#include "fpu.h"
int main(void) {
  KEEP int n, i;
  KEEP double h, s, x;
  fpuDouble();
  n = 20000000;
  h = 1.0 / (double)n;
  s = 0.0;
  i = 0;
  while (i < n) {
    x = ((double)i + 0.5) * h;
    s = s + 4.0 / (1.0 + x * x);
    i++;
  }
  printf("%f\n", s * h);
  printf("%f\n", s);
  return 0;
}
