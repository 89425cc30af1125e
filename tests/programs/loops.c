/*
 * Checks nested loops with breaks, ending at 6 101, and a loop that never runs.
 */
#include <stdio.h>
int main(void) {
  int i = 0, total = 0;
  while (i < 10) {
    int j = 0;
    do {
      if (j == 4) break;
      total += i * j;
      j++;
    } while (j < i);
    if (total > 100) break;
    i++;
  }
  printf("%d %d\n", i, total);
  int n = 27, steps = 0;
  while (n != 1) {
    if (n % 2 == 0) n = n / 2;
    /* An odd half is tripled in the same pass. */
    if (n % 2 == 1) { if (n != 1) n = 3 * n + 1; }
    steps++;
  }
  printf("%d\n", steps);
  int k = 0;
  while (k < 0) k = 99;
  printf("%d\n", k);
  return 0;
}
