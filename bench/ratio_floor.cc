// Packed ratios and their evaluation.
#include "bench/ratio_floor.h"

#include <algorithm>
#include <array>

#include "engine/plan_types.h"
#include "engine/prime_table.h"

namespace kestor::bench {

namespace {

using Words = std::array<int16_t, FactorLedger::kWordsPerSide>;

bool pack(Words& words, int& top, int p, int count) {
  for (; count > 0; --count) {
    if (words[top] * p > FactorLedger::kWordLimit) {
      if (++top == FactorLedger::kWordsPerSide) return false;
      words[top] = 1;
    }
    words[top] = static_cast<int16_t>(words[top] * p);
  }
  return true;
}

}  // namespace

bool PackedRatios::add(const FactorLedger& ledger) {
  ++count_;
  if (ledger.zpw() != 0) {
    data_.insert(data_.end(), {static_cast<int16_t>(ledger.zpw() > 0 ? 1 : 2), 1, 1, 0});
    return true;
  }
  Words numerator{};
  Words denominator{};
  numerator[0] = 1;
  denominator[0] = 1;
  int ick = 0;
  int jig = 0;
  for (int i = 0; i <= ledger.hii(); ++i) {
    const int e = ledger.exponent(i);
    if (e > 0 && !pack(numerator, ick, kPrimeTable[i], e)) return false;
    if (e < 0 && !pack(denominator, jig, kPrimeTable[i], -e)) return false;
  }
  const int pairs = std::max(ick, jig) + 1;
  data_.insert(data_.end(), {0, ledger.nfac(), ledger.dfac(), static_cast<int16_t>(pairs)});
  for (int k = 0; k < pairs; ++k) {
    data_.push_back(k <= ick ? numerator[k] : 0);
    data_.push_back(k <= jig ? denominator[k] : 0);
  }
  return true;
}

double PackedRatios::evaluate(double* out) const {
  double sum = 0.0;
  const int16_t* p = data_.data();
  const int16_t* const end = p + data_.size();
  while (p != end) {
    const int kind = p[0];
    double result = kind == 1 ? 0.0 : kInfiniteRatio;
    if (kind == 0) {
      result = static_cast<double>(p[1]) / static_cast<double>(p[2]);
      const int pairs = p[3];
      for (int k = 0; k < pairs; ++k) {
        if (p[4 + 2 * k] > 0) result *= p[4 + 2 * k];
        if (p[5 + 2 * k] > 0) result /= p[5 + 2 * k];
      }
      p += 2 * pairs;
    }
    p += 4;
    if (out != nullptr) *out++ = result;
    sum += result;
  }
  return sum;
}

}  // namespace kestor::bench
