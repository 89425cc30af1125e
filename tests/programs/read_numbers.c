/*
 * Reads a counted list of doubles, then integers until a read fails, and prints their totals.
 * Failed reads return 0 and set ended, which stays set.
 */
#include <stdio.h>

static int ended;

static int readi(void) {
  int x;
  if (scanf("%d", &x) != 1) {
    ended = 1;
    return 0;
  }
  return x;
}

static double readd(void) {
  double x;
  if (scanf("%lf", &x) != 1) {
    ended = 1;
    return 0;
  }
  return x;
}

int main(void) {
  int n = readi();
  double s = 0.0;
  for (int k = 0; k < n; k++) {
    double d = readd();
    s = s + d;
    printf("%f\n", d);
  }
  printf("%f\n", s);
  int count = 0, total = 0;
  int x = readi();
  int big = x;
  /* Tests ended rather than x because 0 is also valid input. */
  while (!ended) {
    count++;
    total = total + x;
    if (x > big) big = x;
    x = readi();
  }
  printf("%d %d %d\n", count, total, big);
  int a = readi();
  double b = readd();
  printf("%d%f%d\n", a, b, ended);
  return 0;
}
