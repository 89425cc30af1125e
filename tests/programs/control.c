/*
 * Runs nested ifs, loops and gotos whose printed digits record the path taken.
 */
#include <stdio.h>
int main(void) {
  for (int i = 0; i < 8; i++) {
    if (i >= 2) {
      if (i % 2 == 0) {
        if (!(i == 4)) printf("%d", i);
        if (i == 4) printf("*");
      }
      if (i > 5) printf("+");
    }
  }
  printf("\n");
  int n = 100;
  /* The body runs once although 100 < 50 is false, leaving n at 101. */
  do { printf("%d", n); n++; } while (n < 50);
  printf(" ");
  do { n -= 30; } while (!(n < 0));
  printf("%d\n", n);
  int count = 0, a = 0, b, c;
  while (a < 5) {
    b = 0;
    do {
      c = 0;
      while (1) {
        if (c >= b) break;
        count++;
        c++;
      }
      /* For a of 2 or more the loop leaves with b at 3 instead of 5. The passes count 10, 10, 6
         and 6, so the line reads 5533 3 32. */
      if (b == 3 && a >= 2) break;
      b++;
    } while (b < 5);
    printf("%d", b);
    if (a == 3) break;
    a++;
  }
  printf(" %d %d\n", a, count);
  int j = 0;
top:
  j++;
  if (j % 3 == 0) goto skip;
  printf("%d", j);
skip:
  if (j < 10) goto top;
  printf("\n");
  int k = 1;
  if (k > 0) printf("1");
  if (k < 0) printf("2");
  printf("\n");
  int w = 10;
  while (w < 5) { printf("%d", w); w++; }
  printf("%d ", w);
  int e = 0;
  do e += 7; while (!(e > 30));
  printf("%d\n", e);
  int t = 0;
  do { t++; if (t == 4) break; } while (t < 100);
  printf("%d\n", t);
  return 0;
}
