/*
 * Prints literals with escapes, repeated blanks and text resembling comments or operators, which
 * must come out unchanged.
 */
#include <stdio.h>
int main(void) {
  printf("Hello, world\n");
  printf("tab\there, quote \"q\", backslash \\ end\n");
  printf("a+b=c // not a comment /* nor this */ x<<=y;{}()\n");
  printf("no blanks\n");
  printf("  two  blanks  kept  \n");
  for (int i = 0; i < 3; i++) printf("row %d:\t%f\n", i, i * 0.5);
  int prints = 7;
  printf("%d\n", prints);
  return 0;
}
