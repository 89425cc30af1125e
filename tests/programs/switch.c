/*
 * Runs switch statements with fall-through, default in any position, constant-expression labels
 * and nesting inside loops, printing a trace or total for each. A break leaves only the nearest
 * switch or loop, and many of the results depend on which one that is.
 */
#include <stdio.h>
int main(void) {
  int d;
  for (int m = 1; m <= 12; m++) {
    switch (m) {
      case 4: case 6: case 9: case 11: d = 30; break;
      case 2: d = 29; break;
      default: d = 31;
    }
    printf("%d ", d);
  }
  printf("\n");
  for (int i = 0; i < 5; i++) {
    switch (i) {
      case 0: putchar('a');
      /* default may stand before other cases and still falls through: 0 prints abc, 2 and 4 print
         bc. */
      default: putchar('b');
      case 3: putchar('c'); break;
      case 1: putchar('d');
    }
    putchar(' ');
  }
  printf("\n");
  for (int k = -5; k <= 5; k++) {
    switch (k) { case -1: printf("1"); case 2 * 2: printf("4"); }
    switch (k * 3) { default: putchar('.'); break; case -15: case 0x0f: putchar('*'); }
  }
  printf("\n");
  int n = 0, calls = 0;
  while (n < 4) {
    /* The switch uses n from before the increment: 0 adds 11, 1 adds 1, 2 matches nothing and 3
       adds 100, giving 112. */
    switch (n++) { case 0: calls += 10; case 1: calls++; break; case 3: calls += 100; }
  }
  printf("%d %d\n", n, calls);
  int total = 0, a = 0, j, b;
  while (a < 4) {
    switch (a % 3) {
      case 0:
        j = 0;
        /* This break ends the while loop, so 0 + 1 + 2 is added and the 1000 below still follows. */
        while (j < 10) { if (j == 3) break; total += j; j++; }
        total += 1000;
        break;
      case 1:
        do { total += 7; if (total > 0) break; } while (total < 100);
        b = 0;
        while (b < 3) {
          switch (b) {
            case 0: total += 20000; break;
            case 2: total += 300000;
            default: total += 1;
          }
          b++;
        }
      /* Case 1 falls in here with a = 1 and adds 5; only a = 2 adds 50. */
      case 2:
        if (a == 2) { total += 50; break; }
        total += 5;
    }
    a++;
  }
  printf("%d\n", total);
  int s = 0, t = 0;
  do {
    switch (s & 3) { case 0: t += 1; break; case 1: t += 10; break; default: t += 100; }
    s++;
  } while (s < 10);
  printf("%d\n", t);
  int v = -2147483647 - 1, r = 0;
  while (r < 4) {
    /* Each case sets v for the next pass, which prints mMst; ~2 equals -3. */
    switch (v) {
      case -2147483647 - 1: putchar('m'); v = 2147483647; break;
      case 0x7fffffff: putchar('M'); v = 1 << 20; break;
      case 1 << 20: { putchar('s'); v = -3; break; }
      case ~2: putchar('t');
    }
    r++;
  }
  printf("\n");
  switch (r) { }
  switch (r) { default: printf("%d", r); }
  printf("\n");
  for (int x = 0; x < 3; x++) {
    for (int y = 0; y < 3; y++) {
      switch (x) {
        case 0:
          switch (y) { case 0: putchar('0'); break; case 1: putchar('1'); default: putchar('2'); }
          /* Reached after any inner case, since the inner breaks leave only the inner switch. */
          putchar('|');
          break;
        case 1: putchar('='); break;
        default:
          switch (x + y) { case 3: putchar('+'); break; }
          putchar('-');
      }
    }
  }
  printf("\n");
  int sum = 0;
  for (int q = 0; q < 12; q++) {
    /* Multiplying first gives 0 0 1 2 3 3 4 5 6 6 7 8, so cases 0, 3 and 6 count twice and sum is
       584. */
    switch (q * 3 / 4) {
      case 0: sum += 1; break; case 1: sum += 2; break; case 2: sum += 4; break;
      case 3: sum += 8; break; case 4: sum += 16; break; case 5: sum += 32; break;
      case 6: sum += 64; break; case 7: sum += 128; break; case 8: sum += 256; break;
    }
  }
  printf("%d\n", sum);
  return 0;
}
