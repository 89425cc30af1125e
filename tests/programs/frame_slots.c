/*
 * Prints results that depend on locals set in one branch or carried between loop passes. Repeated
 * calls with the same argument must print the same number, since the functions keep nothing
 * between calls.
 */
#include <stdio.h>
double half(int c) { double d = 0; if (c != 0) d = 2.5; return d; }
int crowded(int c) {
  int a = 1, b = 2, e = 3, g = 4, h = 5, late = 0;
  for (int i = 0; i < 10; i++) { a += i; b += a; e += b; g += e; h += g; }
  if (c != 0) late = 7;
  return late + (a + b + e + g + h) % 10;
}
int lagging(int n) {
  int s = 0, t = 0;
  /* s takes t from the previous pass: for n = 5 it goes 0, 1, 5, 18, 58. */
  for (int i = 0; i < n; i++) { s = s * 3 + t; t = i + 1; }
  return s;
}
int oneArm(int c) {
  int v = 0, w = 0;
  if (c > 0) { v = c * 10; } else { w = c; }
  return v + w;
}
int main(void) {
  printf("%f", half(1)); putchar(32); printf("%f", half(0)); putchar(10);
  printf("%d", crowded(1)); putchar(32); printf("%d", crowded(0)); putchar(10);
  printf("%d", lagging(5)); putchar(32); printf("%d", lagging(5)); putchar(10);
  printf("%d", oneArm(4)); putchar(32); printf("%d", oneArm(-3)); putchar(32); printf("%d", oneArm(4)); putchar(10);
  return 0;
}
