/* Collatz step totals: steps to reach 1 summed over every start below lim (the largest value
 * met stays below 2^31 for these starts). */
#include <stdio.h>
#include "fpu.h"
int main(void) {
  KEEP int lim, k, x, total;
  fpuDouble();
  lim = 100000;
  total = 0;
  k = 1;
  while (k < lim) {
    x = k;
    while (x != 1) {
      if (x & 1) {
        x = x * 3 + 1;
        total++;
      }
      x = x >> 1;
      total++;
    }
    k++;
  }
  printf("%d\n", total);
  return 0;
}
