/*
 * Prints double sums, products, negation, comparisons and a 100-term sum of reciprocals.
 */
#include <stdio.h>
int main(void) {
  double x = 1.5, y = 2.25;
  printf("%f\n", x + y);
  printf("%f\n", x * y - y / x);
  printf("%f\n", -x);
  int n = 7;
  /* The cast makes this 3.5; integer division would give 3. */
  double d = (double)n / 2.0;
  printf("%f\n", d);
  double s = 0.0;
  int k = 1;
  while (k <= 100) { s += 1.0 / (double)k; k++; }
  printf("%f\n", s);
  if (x < y) printf("1");
  if (x > y) printf("2");
  if (x != y) printf("3");
  printf("\n");
  return 0;
}
