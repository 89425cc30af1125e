/*
 * Counts the primes below the first argument by trial division, then prints products and sums of
 * int and double arguments, reading five in all.
 */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  int limit = atoi(argv[1]);
  int count = 0;
  for (int n = 2; n < limit; n++) {
    int p = 1;
    for (int k = 2; k * k <= n; k++)
      if (n % k == 0) {
        p = 0;
        break;
      }
    count += p;
  }
  printf("%d\n%d\n%d\n", argc - 1, count, atoi(argv[2]) * atoi(argv[4]));
  printf("%f\n", strtod(argv[3], NULL) * 4 + strtod(argv[1], NULL));
  printf("%f\n", strtod(argv[5], NULL));
  printf("ok\n");
  return 0;
}
