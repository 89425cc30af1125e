/*
 * Prints a row for each integer read from standard input, with column widths from the first
 * argument, then count and mean.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  (void)argc;
  int w = atoi(argv[1]);
  int count = 0, n;
  double sum = 0.0;
  while (scanf("%d", &n) == 1) {
    printf("%*d|%#*x|%-*.3f|%+.2e|\n", w, n, w, n, w, sqrt((double)abs(n)), (double)n * 0.5);
    count++;
    sum = sum + n;
  }
  printf("%d numbers, mean %g, %s\n", count, sum / count, "done");
  return 0;
}
