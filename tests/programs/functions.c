/*
 * Calls small functions from main and prints their results, covering recursion, int and double
 * conversions, and shared globals. fib counts its calls in calls, addTotal accumulates in total,
 * and sort reorders v in place through swap. The order in main matters: firstAbove is called on
 * the sorted v, and calls is printed before and after further fib calls.
 */
#include <stdio.h>
int calls = 0;
int v[12] = {5, -3, 9, 0, 2, 7, -8, 4, 11, 1, 6, -1};
double total = 0.5;
/* Declared early because isEven and isOdd call each other; both count down to 0, so n must not be
   negative. */
int isOdd(int n);
int fib(int n) { calls++; if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
int ack(int m, int n) {
  if (m == 0) return n + 1;
  if (n == 0) return ack(m - 1, 1);
  return ack(m - 1, ack(m, n - 1));
}
int gcd(int a, int b) { int t; while (b != 0) { t = a % b; a = b; b = t; } return a; }
int isEven(int n) { if (n == 0) return 1; return isOdd(n - 1); }
int isOdd(int n) { if (n == 0) return 0; return isEven(n - 1); }
double half(double x) { return x / 2; }
double poly(double x, int k) { return x * x * k - 2.0; }
double fromInt(int n) { return n; }
int truncated(double d) { return (int)(d * 10); }
void show(int x) { printf("%d", x); putchar(10); }
void showd(double x) { printf("%f", x); putchar(10); }
void addTotal(double x) { if (x < 0) return; total += x; }
void swap(int i, int j) { int t = v[i]; v[i] = v[j]; v[j] = t; }
void sort(int lo, int hi) {
  if (lo >= hi) return;
  int p = v[hi];
  int k = lo;
  /* Before each pass v[lo..k-1] is below p and v[k..i-1] is not, so the swap after the loop puts p
     in its final place. */
  for (int i = lo; i < hi; i++) { if (v[i] < p) { swap(i, k); k++; } }
  swap(k, hi);
  sort(lo, k - 1);
  sort(k + 1, hi);
}
int firstAbove(int limit) {
  for (int i = 0; i < 12; i++) { if (v[i] > limit) return i; }
  return -1;
}
int main(void) {
  show(fib(15));
  /* fib(15) makes 2 * fib(16) - 1 = 1973 calls. */
  show(calls);
  show(ack(2, 3));
  show(gcd(1071, 462));
  show(gcd(gcd(84, 36), 10));
  show(isEven(10) * 10 + isOdd(7));
  showd(half(5));
  showd(poly(1.5, 3));
  showd(fromInt(7) + half(fromInt(3)));
  show(truncated(3.14159));
  addTotal(2.25);
  addTotal(-1.0);
  addTotal(3);
  showd(total);
  sort(0, 11);
  for (int i = 0; i < 12; i++) { printf("%d", v[i]); putchar(32); }
  putchar(10);
  show(firstAbove(5));
  show(firstAbove(100));
  int n = 0;
  while (fib(n) < 100) n++;
  show(n);
  if (gcd(12, 18) == 6 && isOdd(3)) show(1); else show(0);
  int x = 3;
  int y = fib(x) + fib(x + 1) * 2;
  show(y);
  int s = 0;
  for (int i = 1; i <= 5; i++) s += gcd(i * 6, 4);
  show(s);
  fib(3);
  show(calls);
  return 0;
}
