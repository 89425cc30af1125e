/*
 * Fills and reads back int and double arrays, including the extreme int values and a flat index
 * split into row and column.
 */
#include <stdio.h>
int main(void) {
  int a[10], b[1];
  double m[3][4], e[2] = {0, 0};
  for (int i = 0; i < 10; i++) a[i] = i * i - 7;
  for (int i = 9; i >= 0; i--) printf("%d ", a[i]);
  printf("\n");
  /* Written as a difference because 2147483648 does not fit an int. */
  a[3] = -2147483647 - 1;
  printf("%d ", a[3]);
  a[9] = 0x7FFFFFFF;
  printf("%d\n", a[9]);
  b[0] = 42;
  printf("%d\n", b[0]);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) m[r][c] = c / 4.0 + r;
  double s = 0;
  for (int i = 11; i >= 0; i--) s = s + m[i / 4][i % 4];
  printf("%f\n", s);
  printf("%f %f %f %f\n", m[0][0], m[0][3], m[2][0], m[2][3]);
  e[1] = 0.5;
  printf("%f %f ", e[0], e[1]);
  e[0] = -3.5;
  printf("%f\n", e[0] * e[1]);
  return 0;
}
