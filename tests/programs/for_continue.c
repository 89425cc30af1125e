/*
 * Runs loops in which continue, break and the loop test decide which terms are printed or summed.
 * main goes through them in order and reuses its counters; s and x also carry values from one loop
 * into the next.
 */
#include <stdio.h>
#define N 12
int main(void) {
  int n, d, prime, i, j, k, s, x, t, a, b, c, m, q;
  double sum, h;
  for (n = 2; n < 50; n++) {
    prime = 1;
    for (d = 2; d * d <= n; d++) {
      if (n % d != 0) continue;
      prime = 0;
      break;
    }
    if (prime == 0) continue;
    printf("%d ", n);
  }
  printf("\n");
  for (i = 0, j = 9; i < j; i++, j--) printf("%d", i * 10 + j);
  printf(" \n");
  k = 0;
  for (;;) {
    k += 3;
    if (k > 20) break;
    if (k % 2 == 0) continue;
    printf("%d ", k);
  }
  printf("%d\n", k);
  s = 0;
  i = 0;
  while (i < N) {
    i++;
    if (i % 3 == 0) continue;
    s += i;
  }
  printf("%d ", s);
  i = 0;
  do {
    i++;
    /* In a do loop continue goes to the test, so only 5 to 8 are subtracted: 48 - 26 = 22. */
    if (i < 5) { continue; }
    s -= i;
  } while (i < 8);
  printf("%d\n", s);
  x = 0;
  while (x < 100) x = x * 2 + 1;
  printf("%d ", x);
  do x -= 7; while (x > 50);
  printf("%d ", x);
  if (x < 0) x = 0 - x; else if (x > 40) x = 40; else x = 1;
  printf("%d ", x);
  /* The else belongs to the inner if, so x = 40 becomes 2. */
  if (x > 0) if (x > 100) x = 1; else x = 2;
  printf("%d\n", x);
  t = 0;
  for (a = 0; a < 6; a++) {
    if (a == 2) continue;
    b = 0;
    while (b < a) {
      b++;
      /* b has already been raised, so this continue cannot repeat forever. */
      if (b == 3) continue;
      for (c = 0; c < 4; c++)
        if (c == b) break;
        else if ((a + c) % 2 == 1) continue;
        else t += a * b + c;
      if (t > 200) break;
    }
    printf("%d ", t);
  }
  printf("\n");
  for (i = 5; i < 5; i++) printf("%d", 99);
  m = 0;
  /* The step still runs after continue: i ends at 12, m at 6 + 9 = 15. */
  for (i = 0; i < 10; i += 3) { if (i == 3) continue; m += i; }
  printf("%d %d\n", i, m);
  sum = 0.0;
  for (h = 1.0, q = 0; h > 0.01; h = h / 2.0, q++) sum = sum + h;
  printf("%f %d\n", sum, q);
  return 0;
}
