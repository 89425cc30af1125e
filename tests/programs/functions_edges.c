/*
 * Calls small functions with early returns, switch fall-out, nested calls and deep recursion, and
 * prints what they give. scale, mode and hist are globals that functions change and main also uses
 * directly, so the order of the calls affects the output.
 */
#include <stdio.h>
double scale = 1.5;
int hist[8];
int mode = 0;
static int rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }
int twice(int n) { return n * 2; }
int classify(int n) {
  int r;
  switch (n % 4) {
    case 0: return 10;
    case 1: r = 20; break;
    default: r = 30;
  }
  return r + n;
}
int sumOdd(int n) {
  int s = 0;
  for (int i = 0; i < n; i++) { if (i % 2 == 0) continue; s += i; }
  return s;
}
int depth(int n) { if (n == 0) return 0; return depth(n - 1) + 1; }
/* Returns the value from before the increment, which touches only the parameter. */
int postInc(int n) { return n++; }
double grow(double x) { scale = scale * x; return scale; }
int toInt(double x) { return (int)x; }
/* The mask picks a slot from 0 to 7. Values up to 100 also add one to slot 0, which ends at 2 + 3
   = 5. */
void count(int v) { hist[v & 7]++; if (v > 100) return; hist[0] += 1; }
int byMode(int v) { if (mode == 0) return v; return -v; }
void setMode(int m) { mode = m; }
int sign(int x) { if (x < 0) return -1; else if (x > 0) return 1; else return 0; }
int main(void) {
  printf("%d", twice(21)); putchar(10);
  int k = 5;
  printf("%d", rgb(twice(k), twice(k + 1), 3)); putchar(10);
  for (int j = 0; j < 6; j++) { printf("%d", classify(j)); putchar(32); }
  putchar(10);
  printf("%d", sumOdd(10)); putchar(10);
  printf("%d", depth(20000)); putchar(10);
  int m = 7;
  printf("%d", postInc(m++)); putchar(32); printf("%d", m); putchar(10);
  /* Separate statements fix the order: scale goes from 1.5 to 3, then back to 1.5, so the sum is
     4.5. */
  double g1 = grow(2); double g2 = grow(0.5);
  printf("%f", g1 + g2); putchar(10);
  printf("%f", scale); putchar(10);
  printf("%d", toInt(grow(3.0) * 1.1)); putchar(10);
  for (int j = 0; j < 12; j++) count(j * 37);
  for (int j = 0; j < 8; j++) { printf("%d", hist[j]); putchar(32); }
  putchar(10);
  printf("%d", hist[twice(1) + 1]); putchar(10);
  int a = 3;
  /* The whole && expression is the condition, so a = 3 selects sign(-3), which is -1. */
  int b = a > 2 && twice(a) == 6 ? sign(-a) : sign(a);
  printf("%d", b); putchar(10);
  int c = 0;
  while (sign(c - 4) < 0) c++;
  printf("%d", c); putchar(10);
  printf("%d", twice(twice(twice(1))) + classify(twice(2))); putchar(10);
  mode = 1;
  printf("%d", byMode(5)); putchar(10);
  setMode(0);
  if (mode == 0) printf("%d", 1); else printf("%d", 2);
  putchar(10);
  return 0;
}
