// The floor of the engine's own arithmetic: the ratios of a search already
// packed into their words, so that only the interleaved multiplications and
// divisions by the words remain to be done for each.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/factor_ledger.h"

namespace kestor::bench {

class PackedRatios {
 public:
  /// Packs the ratio that `ledger` holds with the ledger's own packer, as its
  /// ratio() packs it. Returns false when a side needs more words than the
  /// ledger has.
  bool add(const FactorLedger& ledger);

  /// Evaluates every packed ratio in the order added; `out` (when not null)
  /// receives the values. Returns their sum, so no evaluation is left out.
  double evaluate(double* out = nullptr) const;

  std::size_t size() const { return count_; }

 private:
  /// Per ratio: a kind (0 exact, 1 zero, 2 infinite), nfac, dfac, the number
  /// of word pairs, then the pairs (numerator word, denominator word; 0 where
  /// a side has no word at that index).
  std::vector<int16_t> data_;
  std::size_t count_ = 0;
};

}  // namespace kestor::bench
