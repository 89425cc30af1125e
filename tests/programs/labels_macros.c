/*
 * Uses goto for a backward loop printing 531 and for forward skips not taken.
 */
#include <stdio.h>
int main(void) {
  int i = 5;
again:
  printf("%d", i);
  i -= 2;
  if (i > 0) goto again;
  printf("\n");
  int j = 0;
  if (!(j == 0)) goto skip;
  printf("42");
skip:
  printf("\n");
  int v = 6;
  if (v & 1) goto odd;
  printf("0");
odd:
  printf("\n");
  return 0;
}
