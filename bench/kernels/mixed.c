/* Mixed integer multiply, divide and remainder: every value stays below 2^31. */
#include <stdio.h>
#include "fpu.h"
int main(void) {
  KEEP int n, i, a, b, s;
  fpuDouble();
  n = 6000000;
  s = 0;
  i = 1;
  while (i < n) {
    a = i * 7 % 1000;
    b = i / 3 % 97;
    s = (s + a * b + i % 13) % 1000003;
    i++;
  }
  printf("%d\n", s);
  return 0;
}
