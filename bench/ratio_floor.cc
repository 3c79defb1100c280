// Packed ratios and their evaluation.
#include "bench/ratio_floor.h"

#include <algorithm>

#include "engine/plan_types.h"

namespace kestor::bench {

// Appends one variable-length record: four header words, then the word pairs. Returns false if the
// ledger's pack reports exhaustion, before anything is appended.
bool PackedRatios::add(const FactorLedger& ledger) {
  ++count_;
  if (ledger.zpw() != 0) {
    data_.insert(data_.end(), {static_cast<int16_t>(ledger.zpw() > 0 ? 1 : 2), 1, 1, 0});
    return true;
  }
  FactorLedger::PackedWords words;
  if (ledger.pack(words) != Exhausted::kNone) return false;
  // ick and jig serve as last indices, so the longer side sets the count: 2 and 0 give three
  // pairs.
  const int pairs = std::max(words.ick, words.jig) + 1;
  data_.insert(data_.end(), {0, ledger.nfac(), ledger.dfac(), static_cast<int16_t>(pairs)});
  for (int k = 0; k < pairs; ++k) {
    data_.push_back(words.numerator[k]);
    data_.push_back(words.denominator[k]);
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
      // Alternating multiplication and division keeps the running value from growing or shrinking
      // as far as one whole side would take it.
      for (int k = 0; k < pairs; ++k) {
        if (p[4 + 2 * k] > 0) result *= p[4 + 2 * k];
        if (p[5 + 2 * k] > 0) result /= p[5 + 2 * k];
      }
      // With the four header words below, a record of three pairs advances 10 words.
      p += 2 * pairs;
    }
    p += 4;
    if (out != nullptr) *out++ = result;
    sum += result;
  }
  return sum;
}

}  // namespace kestor::bench
