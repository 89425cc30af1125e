/*
 * Stores logical, conditional and mixed int and double results into global array elements, then
 * prints them.
 */
#include <stdio.h>
int c[4];
int m[3][3];
double d[2];
int main(void) {
  int n = 3, i = 1, j;
  double x = 2.75;
  c[0] = n == 3 || n == 2;
  c[i] = n == 3 ? 7 : 0;
  c[i + 1] = n > 5 && n < 9;
  c[3] += n == 3 ? 10 : 20;
  m[i][i + 1] = c[1] > 5 || c[0];
  m[2][0] -= n ? c[1] : c[2];
  /* c[0] is 1, so this raises c[1] from 7 to 8, m[1][2] being 1 by now. */
  c[c[0]] += c[1] == 7 && m[1][2];
  d[1] = n == 3 ? x : 0.5;
  c[2] += x;
  c[3] *= x;
  m[0][0] = c[3] > 20 ? c[3] - 20 : c[3] + 20;
  for (j = 0; j < 4; j++) { printf("%d", c[j]); putchar(32); }
  printf("%d", m[1][2]); putchar(32);
  printf("%d", m[2][0]); putchar(32);
  printf("%d", m[0][0]); putchar(32);
  printf("%d", (int)(d[1] * 100.0)); putchar(10);
  return 0;
}
