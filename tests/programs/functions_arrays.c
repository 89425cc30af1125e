/*
 * Passes global arrays to functions that sort, sum, scale or change them. An array parameter is a
 * pointer to the caller's elements, so writes last after the return and later lines in main print
 * the changed values. Lengths travel separately, as n or as inclusive bounds.
 */
#include <stdio.h>
int a[8] = {5, 2, 9, 1, 7, 3, 8, 6};
int b[3] = {10, 20, 30};
double d[4] = {0.5, 1.5, 2.5, -1.0};
int v[2] = {100, 200};
/* The parameter v hides the global v, so only the array passed in is changed. */
void swap(int v[], int i, int j) { int t = v[i]; v[i] = v[j]; v[j] = t; }
void sort(int v[], int lo, int hi) {
  if (lo >= hi) return;
  int p = v[hi];
  int k = lo;
  for (int i = lo; i < hi; i++) if (v[i] < p) { swap(v, i, k); k++; }
  swap(v, k, hi);
  sort(v, lo, k - 1);
  sort(v, k + 1, hi);
}
int sum(int w[], int n) { int s = 0; for (int i = 0; i < n; i++) s += w[i]; return s; }
double mean(double w[], int n) { double s = 0.0; for (int i = 0; i < n; i++) s += w[i]; return s / n; }
void scale(double w[], int n, double k) { for (int i = 0; i < n; i++) w[i] *= k; }
int bump(int w[], int i) { w[i]++; w[i] += 2; return w[i]; }
int first(int v[]) { return v[0]; }
int both(int x[], int y[]) { return sum(x, 3) * 1000 + first(y); }
int main(void) {
  sort(a, 0, 7);
  for (int i = 0; i < 8; i++) { printf("%d", a[i]); putchar(32); }
  putchar(10);
  printf("%d", sum(a, 8)); putchar(32); printf("%d", sum(b, 3)); putchar(10);
  printf("%f", mean(d, 4)); putchar(10);
  scale(d, 4, 2);
  printf("%f", d[1] + d[3]); putchar(10);
  int r = bump(b, 1);
  printf("%d", r); putchar(32); printf("%d", b[1]); putchar(10);
  printf("%d", first(b)); putchar(32); printf("%d", first(v)); putchar(10);
  /* bump has raised b[1] to 23 and sort has put 1 first in a: 63 * 1000 + 1 = 63001. */
  printf("%d", both(b, a)); putchar(10);
  return 0;
}
