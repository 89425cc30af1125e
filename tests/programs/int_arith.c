/*
 * Prints int operators, compound assignments and increments, with operands of both signs.
 */
#include <stdio.h>
int main(void) {
  int a = 17, b = -5, c = 3;
  printf("%d\n", a + b * c);
  printf("%d\n", (a + b) * c);
  printf("%d %d\n", a / b, a % b);
  printf("%d %d\n", b / c, b % c);
  printf("%d %d\n", a * -3, a / -2);
  int big = 2147483647;
  big = big + 1;
  printf("%d\n", big);
  printf("%d %d %d\n", a << 3, b >> 1, a >> c);
  printf("%d\n", (a & 6) | (8 ^ c));
  printf("%d %d\n", ~a, -a);
  int x = a;
  /* From 17 the steps give 21, 20, 60, 30 and 2. */
  x += 4; x -= 1; x *= 3; x /= 2; x %= 7;
  printf("%d\n", x);
  int y = 100;
  /* From 100 the steps give 400, 200, 200, 201 and 202. */
  y <<= 2; y >>= 1; y &= 255; y |= 1; y ^= 3;
  printf("%d\n", y);
  int n = 5;
  int m = n + n; n++;  /* postfix updates land after the statement */
  printf("%d %d\n", m, n);
  int k = --n;
  printf("%d\n", k);
  return 0;
}
