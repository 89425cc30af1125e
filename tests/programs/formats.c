/*
 * Prints numbers, characters and strings through many printf flags, widths and precisions,
 * including signed zero, infinities and the ends of the int and double ranges. Brackets make the
 * padding visible.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
int main(void) {
  /* The lowest int is reached by subtraction because 2147483648 does not fit in an int. */
  int n = -255, big = 2147483647, low = -big - 1;
  printf("[%d] [%5d] [%-5d] [%05d] [%+d] [% d] [%.4d] [%8.3d]\n", n, 42, 42, 42, 42, 42, 7, -7);
  printf("[%i] [%u] [%x] [%X] [%o] [%#x] [%#o] [%#X]\n", low, n, n, n, n, 255, 8, 0);
  printf("[%d] [%u] [%x] [%+d] [%.0d] [%.0x]\n", low, low, big, big, 0, 0);
  int w = 7, p = 2;
  /* A negative width argument means left-justify, so -w prints 3 and then six blanks. */
  printf("[%*d] [%-*d] [%*d] [%.*f] [%*.*f]\n", w, 1, w, 2, -w, 3, p, 3.14159, w, p, 2.71828);
  double d = 1234.5678, z = 0.0, nz = -0.0;
  printf("[%f] [%.2f] [%10.3f] [%-10.1f] [%+.0f] [%#.0f] [%010.2f]\n", d, d, d, d, d, d, -d);
  printf("[%e] [%.3E] [%g] [%G] [%.10g] [%#g]\n", d, d, d, 1e-10, d, 2.0);
  printf("[%f] [%f] [%e] [%g] [%+f]\n", z, nz, nz, nz, z);
  double tiny = 4.9406564584124654e-324, huge = 1.7976931348623157e308;
  printf("[%e] [%g] [%.3e] [%g] [%.0e]\n", tiny, tiny, huge, huge, 1e-300);
  double inf = huge * 10.0, ninf = 0.0 - inf;
  printf("[%f] [%F] [%e] [%G] [%5.1f] [%-6f]\n", inf, ninf, inf, ninf, inf, ninf);
  /* 2.675 is stored slightly below its decimal value, so two places give 2.67. */
  printf("[%.2f] [%.0f] [%.0f] [%.1f]\n", 2.675, 2.5, 3.5, 0.05);
  int k = 3;
  printf("[%f] [%e] [%g] [%.1f]\n", (double)k, (double)(k * 1000), 7.0, (double)low);
  /* %c converts its argument to unsigned char, so 256 + 33 prints "!". */
  printf("[%c%c%c] [%5c] [%-3c] [%s] [%8s] [%-8s] [%.2s] [%%] [100%%]\n", 72, 105, 256 + 33, 65, 66, "text", "right", "left", "cut");
  printf("tab\there \"quoted\" back\\slash\n");
  printf("%s", "");
  printf("no values\n");
  for (int i = 0; i < 4; i++) {
    if (i % 2 == 0) printf("%2d: %6.3f %s\n", i, sqrt((double)i), "even");
    else printf("%2d: %6.3f %s|%x\n", i, (double)i / 3.0, "odd", abs(i - 10));
  }
  for (int j = 1; j <= 3; j++) printf("%*s|\n", j * 3, "r");
  printf("%d-%d\n", 1, 2);
  printf("%f\n", d);
  return 0;
}
