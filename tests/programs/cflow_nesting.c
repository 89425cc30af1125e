/* for in switch in for, continue and break in each. */
#include <stdio.h>
int main(void) {
  int s = 0, i, j, n;
  for (i = 0; i < 20; i++) {
    switch (i % 5) {
      case 0: continue;
      case 1: s += 1;
      case 2: s += 10; break;
      default:
        for (j = 0; j < 3; j++) { if (j == 1) continue; s += 100; if (j == 2) break; }
    }
    s += 1000;
  }
  printf("%d\n", s);
  n = 0;
  while (n < 10) { n++; switch (n) { case 3: continue; case 9: break; } s -= n; }
  printf("%d\n", s);
  return 0;
}
