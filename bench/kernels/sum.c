/* Integer loop sum: adds i for i below n, folding the total back under a bound (a test the
 * compiler cannot turn into a closed form). */
#include <stdio.h>
#include "fpu.h"
int main(void) {
  KEEP int n, i, s;
  fpuDouble();
  n = 40000000;
  s = 0;
  i = 0;
  while (i < n) {
    s = s + i;
    if (s > 1000000000) {
      s = s - 999999937;
    }
    i++;
  }
  printf("%d\n", s);
  return 0;
}
