/*
 * Assigns results back onto their own operands and compares with the constant on either side,
 * printing after each step.
 */
#include <stdio.h>
static int rgb(int r, int g, int b) { return (int)((unsigned)r << 16 | (unsigned)g << 8 | (unsigned)b); }
int main(void) {
  int a = 1, i0 = 2, i1 = 3, i2, i3, i4, i5;
  int x = rgb(a, i0, i1); printf("%d ", x);
  i5 = 100; int y = i5 / 7; printf("%d ", y);
  i5 = 100; i5 = i5 / 7; printf("%d ", i5);
  i5 = 100; i5 %= 7; printf("%d ", i5);
  i4 = 3; int n = 2; i4 <<= n; printf("%d ", i4);
  /* The old value serves as both operand and count: 3 << 3 is 24. */
  i4 = 3; i4 = i4 << i4; printf("%d ", i4);
  x = 7; if (5 < x) printf("1"); if (9 < x) printf("2"); if (5 >= x) printf("3");
  printf(" ");
  double d = 0.25; if (0.5 < d) printf("4"); if (0.125 < d) printf("5"); if (0.25 == d) printf("6");
  printf(" ");
  /* Prints 1 to 5; the failing test still increments, leaving 6. */
  int i = 0; while (i++ < 5) printf("%d", i); printf("%d ", i);
  i0 = 5; i1 = 9; if (i0 < i1) printf("7"); if (i1 < i0) printf("8");
  i2 = 0 - i0; printf("%d ", i2);
  i3 = i0 * i1; printf("%d ", i3);
  i3 = i1 - i3; printf("%d ", i3);
  /* Overwrites i1 with -4, so the next line yields 8. */
  i1 = i0 - i1; printf("%d ", i1);
  i1 = 4 - i1; printf("%d\n", i1);
  return 0;
}
