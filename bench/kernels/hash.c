/* A multiplicative hash of the counter: s = s * 31 + i, folded back under a bound that keeps
 * the next product below 2^31 (the multiplication by 31 is on the loop-carried chain). */
#include <stdio.h>
#include "fpu.h"
int main(void) {
  KEEP int n, i, s;
  fpuDouble();
  n = 40000000;
  s = 0;
  i = 0;
  while (i < n) {
    s = s * 31 + i;
    if (s > 60000000) {
      s = s % 1000003;
    }
    i++;
  }
  printf("%d\n", s);
  return 0;
}
