/* The sieve of Eratosthenes below lim = 10^7 in an int array: the primes counted. */
#include <stdio.h>
#include "fpu.h"
#define LIM 10000000
static int composite[LIM];
int main(void) {
  KEEP int count, p, m;
  fpuDouble();
  count = 0;
  p = 2;
  while (p < LIM) {
    if (composite[p] == 0) {
      count = count + 1;
      if (p <= LIM / p) {
        m = p * p;
        while (m < LIM) {
          composite[m] = 1;
          m = m + p;
        }
      }
    }
    p = p + 1;
  }
  printf("%d\n", count);
  return 0;
}
