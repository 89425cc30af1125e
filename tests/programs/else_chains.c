/*
 * Walks else-if chains and dangling else shapes inside loops, printing a mark for the branch
 * taken.
 */
#include <stdio.h>
int main(void) {
  for (int i = 0; i < 20; i++) {
    /* The test for 15 must come first, or 0 and 15 would stop at the test for 5. */
    if (i % 15 == 0) printf("FB");
    else if (i % 5 == 0) printf("B");
    else if (i % 3 == 0) printf("F");
    else printf("%d", i);
    printf(" ");
  }
  printf("\n");
  int n = 0;
  for (;;) {
    n++;
    if (n > 100) { printf("-1"); break; } else { if (n * n > 50) break; }
  }
  printf("%d\n", n);
  int k = 0;
  do {
    k++;
    /* Prints aabb, then leaves at k equal to 5. */
    if (k < 3) printf("a"); else if (k == 5) break; else printf("b");
  } while (k < 10);
  printf("%d\n", k);
  int a = 3, b = 7;
  if (!(a < b)) printf("1"); else { if (b - a == 4) printf("2"); else printf("3"); }
  if (a > b) printf("4"); else if (a == b) printf("5"); else if (a * 2 > b) printf("6"); else printf("7");
  if (a < b) { if (a == 3) printf("8"); else printf("9"); } else printf("10");
  printf("\n");
  double d = 0.25;
  for (int j = 0; j < 6; j++) {
    /* Multiples of 0.25 are exact in binary, so the equality test does hit 1.0. */
    if (d < 0.5) printf("<"); else if (d == 1.0) printf("="); else printf(">");
    d = d + 0.25;
  }
  printf("\n");
  int w = 0;
  while (w < 2) w++;
  printf("%d", w);
  printf("\n");
  return 0;
}
