// The magic numbers of division by a constant: the sequence the optimizing tier writes
// (intgen.cpp), computed here in C++, must give C's quotient for every divisor it is used for
// and dividends across the whole int range.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "opt/opt.h"

namespace {

// MOV EAX m / IMUL n / [ADD EDX n] / SAR EDX s / MOV EAX EDX / SHR EAX 31 / ADD EDX EAX, and
// NEG EDX for a negative divisor.
int32_t quotient(int32_t n, int32_t d) {
  MagicDivisor m = magicDivisor(d < 0 ? -d : d);
  int64_t product = static_cast<int64_t>(m.m) * n;
  int32_t q = static_cast<int32_t>(static_cast<uint64_t>(product) >> 32);
  if (m.m < 0) q = static_cast<int32_t>(static_cast<uint32_t>(q) + static_cast<uint32_t>(n));
  q >>= m.shift;
  q = static_cast<int32_t>(static_cast<uint32_t>(q) + (static_cast<uint32_t>(q) >> 31));
  return d < 0 ? -q : q;
}

TEST(MagicDivisor, KnownValues) {
  struct Row {
    int32_t d;
    uint32_t m;
    int shift;
  };
  // the classic table: 3 needs no shift, 7 the added dividend
  for (Row r : {Row{3, 0x55555556u, 0}, Row{5, 0x66666667u, 1}, Row{7, 0x92492493u, 2},
                Row{1000, 0x10624DD3u, 6}, Row{2, 0x80000001u, 0}}) {
    MagicDivisor m = magicDivisor(r.d);
    EXPECT_EQ(static_cast<uint32_t>(m.m), r.m) << r.d;
    EXPECT_EQ(m.shift, r.shift) << r.d;
  }
}

TEST(MagicDivisor, QuotientsOverTheIntRange) {
  std::vector<int32_t> divisors;
  for (int32_t d = 2; d <= 3000; d++) divisors.push_back(d);
  for (int k = 2; k < 31; k++) divisors.push_back(int32_t{1} << k), divisors.push_back((int32_t{1} << k) - 1),
      divisors.push_back((int32_t{1} << k) + 1);
  divisors.push_back(INT32_MAX);
  divisors.push_back(1000003);
  std::mt19937 rng(17);
  for (int i = 0; i < 2000; i++) divisors.push_back(static_cast<int32_t>(rng() >> 1) | 2);
  std::vector<int32_t> dividends = {0, 1, -1, 2, -2, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
  for (int i = 0; i < 200; i++) dividends.push_back(static_cast<int32_t>(rng()));
  for (int32_t d : divisors) {
    if (d < 2) continue;
    std::vector<int32_t> near;
    for (int64_t v : {int64_t{d}, -int64_t{d}, int64_t{d} - 1, 1 - int64_t{d}, int64_t{d} + 1, -int64_t{d} - 1})
      near.push_back(static_cast<int32_t>(static_cast<uint32_t>(v)));
    for (int32_t sign : {1, -1}) {
      int32_t dd = sign * d;
      for (const std::vector<int32_t>* list : {&dividends, &near}) {
        for (int32_t n : *list) {
          int32_t want = static_cast<int32_t>(static_cast<int64_t>(n) / dd);
          ASSERT_EQ(quotient(n, dd), want) << n << " / " << dd;
        }
      }
    }
  }
}

}  // namespace
