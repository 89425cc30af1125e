/* Prime counting by trial division: primes below lim, odd divisors up to the square root. */
#include <stdio.h>
#include "fpu.h"
int main(void) {
  KEEP int lim, count, n, d, isp;
  fpuDouble();
  lim = 400000;
  count = 1;
  n = 3;
  while (n < lim) {
    d = 3;
    isp = 1;
    while (d * d <= n) {
      if (n % d == 0) {
        isp = 0;
        break;
      }
      d = d + 2;
    }
    count = count + isp;
    n = n + 2;
  }
  printf("%d\n", count);
  return 0;
}
