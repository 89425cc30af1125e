/*
 * Sieves the numbers below ten million and prints the prime count and last prime.
 */
#include <stdio.h>
static int a[10000000];
int main(void) {
  int count = 0, last = 0;
  for (int i = 2; i < 10000000; i++) {
    if (a[i] == 0) {
      count++;
      last = i;
      /* 3163 * 3163 is already past the array. */
      if (i < 3163)
        for (int j = i * i; j < 10000000; j += i) a[j] = 1;
    }
  }
  printf("%d %d\n", count, last);
  return 0;
}
