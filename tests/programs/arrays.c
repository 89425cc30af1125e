/*
 * Works through one- and two-dimensional int and double arrays: a sieve, a bubble sort, a matrix
 * product, a histogram, a neighbour sum, partial initializers and element increments.
 */
#include <stdio.h>
#define N 100
#define SIDE 3
int main(void) {
  int sieve[N + 1] = {0};
  int primes = 0;
  for (int i = 2; i <= N; i++) {
    if (sieve[i] == 0) {
      primes++;
      for (int j = i * i; j <= N; j += i) sieve[j] = 1;
    }
  }
  printf("%d\n", primes);
  int v[8] = {5, -3, 9, 0, 2, 7, -8, 4};
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 7 - i; j++)
      if (v[j] > v[j + 1]) { int t = v[j]; v[j] = v[j + 1]; v[j + 1] = t; }
  for (int i = 0; i < 8; i++) printf("%d ", v[i]);
  printf("\n");
  double a[SIDE][SIDE], b[SIDE][SIDE], c[SIDE][SIDE];
  for (int i = 0; i < SIDE; i++)
    for (int j = 0; j < SIDE; j++) { a[i][j] = i + j * 0.5; b[i][j] = i - j; }
  for (int i = 0; i < SIDE; i++)
    for (int j = 0; j < SIDE; j++) {
      double s = 0;
      for (int k = 0; k < SIDE; k++) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
  for (int i = 0; i < SIDE; i++) printf("%f\n", c[i][0] + c[i][1] * 10 + c[i][SIDE - 1] * 100);
  int hist[10] = {0};
  int seed = 12345;
  for (int i = 0; i < 1000; i++) {
    /* The product is taken unsigned so that it wraps modulo 2^32 instead of overflowing a signed
       int. */
    seed = (int)((unsigned)seed * 1103515245u + 12345u);
    /* The mask leaves 0 to 32767, so u stays below 1 and the histogram index within 0 to 9. */
    double u = ((seed >> 16) & 32767) / 32768.0;
    hist[(int)(u * 10)]++;
  }
  int total = 0;
  for (int i = 0; i < 10; i++) { printf("%d ", hist[i]); total += hist[i]; }
  printf("%d\n", total);
  int grid[4][5];
  for (int r = 0; r < 4; r++) for (int q = 0; q < 5; q++) grid[r][q] = r * 5 + q;
  /* Row 2 adds row 1 as already updated: grid[1][1] becomes 18, so grid[2][1] becomes 11 + 18 + 16
     = 45. */
  for (int r = 1; r < 3; r++) for (int q = 1; q < 4; q++) grid[r][q] += grid[r - 1][q] + grid[r + 1][q];
  for (int r = 0; r < 4; r++) { for (int q = 0; q < 5; q++) printf("%d ", grid[r][q]); printf("\n"); }
  int p[6] = {2, 3, 5};
  double w[2][2] = {{1.5, 2}, {-0.25}};
  printf("%d %f\n", p[0] + p[2] * 10 + p[5], w[0][1] + w[1][0] + w[1][1]);
  int e[4] = {3, 0, 1, 2};
  /* The steps feed each other: e[3] goes to 3 and then 21, while e[0] drops to 2 and shifts to 8. */
  e[e[0]]++; ++e[1]; e[2]--; --e[e[2]]; e[3] *= 7; e[0] <<= 2;
  int old = e[1]++;
  printf("%d %d %d %d %d\n", e[0], e[1], e[2], e[3], old);
  double d[3] = {0};
  d[0] = 7; d[1] = d[0] / 2; d[2] += d[1] * 3; d[2]++;
  int back[3];
  back[0] = d[1]; back[1] = -d[2]; back[2] = d[(int)(d[1]) - 1];
  printf("%f %d %d %d\n", d[0] + d[1] + d[2], back[0], back[1], back[2]);
  int x = 4, y;
  y = e[3] = x + 1;
  printf("%d\n", y + e[3]);
  return 0;
}
