/*
 * Prints results of recursive functions and of bump, which adds to the static s while its local t
 * restarts at 0.
 */
#include <stdio.h>
static int s;
/* Unsigned multiplication wraps instead of overflowing: 13! prints as 6227020800 - 4294967296 =
   1932053504. */
static int fact(int n) { return n < 2 ? 1 : (int)((unsigned)n * (unsigned)fact(n - 1)); }
static double fib(double x) { return x < 2.0 ? x : fib(x - 1) + fib(x - 2); }
static int odd(int n);
static int even(int n) { return n == 0 ? 1 : odd(n - 1); }
static int odd(int n) { return n == 0 ? 0 : even(n - 1); }
static double scale(int k, double x) { return k * x; }
static void bump(int k) {
  int t = 0;
  s = s + k;
  t = t + 1;
  printf("%d", t);
}
int main(void) {
  for (int n = 0; n <= 13; n++) printf("%d ", fact(n));
  printf("\n%f\n", fib(20.0));
  for (int i = 0; i < 8; i++) printf("%d", even(i));
  printf("%d\n", odd(10000));
  printf("%f\n", scale(-3, 2.5));
  bump(5);
  bump(7);
  /* The argument is read before s changes, so 12 becomes 24. */
  bump(s);
  printf(" %d\n", s);
  printf("%d %f ", 0, 0.0);
  printf("%d %d %f %d %f\n", 1234, 5, 0.25, 99, 3.0);
  return 0;
}
