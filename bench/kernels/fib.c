/* Recursive Fibonacci: fib(35) by two calls a level, about 30 million calls in all. */
#include <stdio.h>
#include "fpu.h"
static int fib(int n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}
int main(void) {
  fpuDouble();
  printf("%d\n", fib(35));
  return 0;
}
