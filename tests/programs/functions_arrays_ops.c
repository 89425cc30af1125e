/*
 * Shows that writes made through array parameters reach the caller's one- and two-dimensional
 * arrays.
 */
#include <stdio.h>
static int a[5];
static double m[2][3];
static int sum(int* v, int n) {
  int s = 0;
  for (int i = 0; i < n; i++) s += v[i];
  /* Overwritten after the loop, so sum(a, 5) returns 105 but leaves a[4] at 100. */
  v[n - 1] = 100;
  return s;
}
static double at(double (*x)[3], int r, int c) {
  x[r][c] = c / 4.0 + r;
  return x[r][c];
}
static int first3(int* v) { return sum(v, 3); }
int main(void) {
  for (int i = 0; i < 5; i++) a[i] = i * 10 + 1;
  printf("%d ", sum(a, 5));
  printf("%d ", a[4]);
  printf("%d\n", first3(a));
  printf("%f ", at(m, 1, 2));
  printf("%f\n", m[1][2]);
  return 0;
}
