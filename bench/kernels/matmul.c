/* The product of two 200 x 200 matrices of doubles, row by column, and the sum of its elements.
   The elements are small whole numbers, so every product and sum is exact. */
#include <stdio.h>
#include "fpu.h"
#define N 200
static double a[N][N], b[N][N], c[N][N];
int main(void) {
  KEEP int i, j, k;
  KEEP double s, total;
  fpuDouble();
  for (i = 0; i < N; i++)
    for (j = 0; j < N; j++) {
      a[i][j] = (i + j) % 10;
      b[i][j] = (i * j) % 7;
    }
  for (i = 0; i < N; i++)
    for (j = 0; j < N; j++) {
      s = 0.0;
      for (k = 0; k < N; k++) s = s + a[i][k] * b[k][j];
      c[i][j] = s;
    }
  total = 0.0;
  for (i = 0; i < N; i++)
    for (j = 0; j < N; j++) total = total + c[i][j];
  printf("%f\n", total);
  return 0;
}
