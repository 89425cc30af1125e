// Division by a constant through multiplication: the signed magic numbers of a divisor.
//
// For 2 <= d < 2^31 there is a 32-bit m and a shift s such that, for every int n,
//   q0 = floor(m * n / 2^32) (+ n when m, read as signed, is negative),  q1 = q0 >> s
// gives floor(n / d) for n >= 0 and trunc(n / d) - 1 for n < 0; adding q1's sign bit gives
// C's truncated quotient. The search is the classic one: the smallest p >= 32 for which
// 2^p / d rounded up is close enough to 2^p / d over the whole range of n.
#include "opt/opt.h"

MagicDivisor magicDivisor(int32_t d) {
  const uint32_t two31 = 0x80000000u;
  uint32_t ad = static_cast<uint32_t>(d);
  uint32_t anc = two31 - 1 - two31 % ad;   // the largest n with n % d == d - 1, below 2^31
  int p = 31;
  uint32_t q1 = two31 / anc, r1 = two31 - q1 * anc;
  uint32_t q2 = two31 / ad, r2 = two31 - q2 * ad;
  uint32_t delta;
  do {
    p++;
    q1 *= 2;
    r1 *= 2;
    if (r1 >= anc) q1++, r1 -= anc;
    q2 *= 2;
    r2 *= 2;
    if (r2 >= ad) q2++, r2 -= ad;
    delta = ad - r2;
  } while (q1 < delta || (q1 == delta && r1 == 0));
  return {static_cast<int32_t>(q2 + 1), p - 32};
}
