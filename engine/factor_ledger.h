// The ratio of the plan search held exactly, as a product of prime powers over
// the primes below 10000, times at most one factor beyond them on each side.
//
// Each factor entered is split into primes whose exponents add up, so factors
// that enter and later leave cancel exactly however many have passed through;
// a double is formed only when the ratio is evaluated. Slow next to a running
// product of doubles, but exact where a running product drifts.
//
// Evaluating packs each side's primes, ascending, into 16-bit words of at most
// 32677, an occurrence joining the current word while the product stays within
// the limit and beginning the next word otherwise, and multiplies and divides
// by the words alternately. One packer forms the words for both ratio() and
// pack(). A side has 100 words; the packer records the prime at which a side
// would need its 101st. Packing both sides in one ascending pass over the
// primes, the side that gets there at the lower prime is the one that runs
// out, and the other side then stands at the words of its primes below that
// one: this is what ick() and jig() report.
//
// Invariants between calls:
//  1. Every exponent above index hii() is 0; so is every saved exponent above
//     the hii() of the last snapshot.
//  2. nfac() and dfac() are each 1 or a prime from 10007 to 32749.
//  3. Bit i of the positive set is 1 iff exponent i is above 0, of the
//     negative set iff it is below 0; the same holds for the saved sets and
//     the saved exponents.
//  4. While the remembered value is valid, it is what evaluating the current
//     exponents, nfac() and dfac() gives, and ick() and jig() are as that
//     evaluation left them.
#pragma once

#include <array>
#include <cstdint>

#include "engine/plan_types.h"
#include "engine/prime_table.h"

namespace kestor {

/// Which capacity of the arithmetic ran out.
enum class Exhausted : int8_t {
  kNone,
  kFactorSlots,       ///< A second factor beyond the prime table on one side.
  kNumeratorWords,    ///< The numerator needed a 101st packed word.
  kDenominatorWords,  ///< The denominator needed a 101st packed word.
};

/// Receives the notices of the ledger; the ledger itself prints nothing.
class LedgerEvents {
 public:
  /// `value`, a prime beyond the table, was met while a factor was split.
  virtual void factor_beyond_table(int16_t value) = 0;

 protected:
  ~LedgerEvents() = default;
};

class FactorLedger {
 public:
  /// Status results of factor().
  static constexpr int16_t kEntered = 0;     ///< Entered, or the value was 1.
  static constexpr int16_t kZeroFactor = 1;  ///< Counted as a zero factor.
  static constexpr int16_t kBadSign = 2;     ///< Sign neither +1 nor -1; nothing changed.
  static constexpr int16_t kExhausted = 3;   ///< A capacity ran out; see exhausted().

  /// The largest value a packed word may reach.
  static constexpr int16_t kWordLimit = 32677;
  /// Packed words per side.
  static constexpr int kWordsPerSide = 100;

  explicit FactorLedger(LedgerEvents* events = nullptr);
  FactorLedger(const FactorLedger&) = delete;
  FactorLedger& operator=(const FactorLedger&) = delete;

  /// Puts the ledger into its initial state: the ratio 1, nothing exhausted.
  void reset();

  /// Multiplies the ratio by `value` (sign +1) or divides it by `value`
  /// (sign -1). Every value of 0 or less counts as one zero factor.
  /// Returns kExhausted, leaving the rest of the value unentered, when a
  /// factor beyond the table finds its side's slot taken.
  int16_t factor(int16_t value, int16_t sign) {
    if (sign != 1 && sign != -1) return kBadSign;
    if (value == 1) return kEntered;
    if (value <= 0) {
      zpw_ = static_cast<int16_t>(zpw_ + sign);
      return kZeroFactor;
    }
    return split(value, sign);
  }

  /// Returns the value the ledger stands for: 0.0 while zpw() > 0, 9999.999
  /// while zpw() < 0, else nfac/dfac times the prime powers, multiplied and
  /// divided word by word in a fixed order. When a side needs a 101st word it
  /// returns 0.0 with exhausted() naming the side that ran out.
  double ratio() {
    if (zpw_ > 0) return 0.0;
    if (zpw_ < 0) return kInfiniteRatio;
    if (remembered_) return remembered_value_;
    return evaluate();
  }

  /// The words of both sides, as pack() forms them.
  struct PackedWords {
    std::array<int16_t, kWordsPerSide> numerator;    ///< 0 beyond word ick.
    std::array<int16_t, kWordsPerSide> denominator;  ///< 0 beyond word jig.
    int16_t ick;                                     ///< Index of the numerator's last word.
    int16_t jig;                                     ///< Index of the denominator's last word.
  };

  /// Packs the prime powers into `words` as ratio() packs them, whatever
  /// zpw() is; nfac and dfac are not words. Returns kNone, or the side that
  /// runs out of words, with ick and jig as ratio() then leaves them (the
  /// words are then unspecified).
  Exhausted pack(PackedWords& words) const;

  /// Saves the exponents up to hii(), zpw, nfac and dfac.
  void snapshot();
  /// Puts back what snapshot() saved; hii() keeps its current value.
  void restore();

  int16_t hii() const { return hii_; }
  int16_t zpw() const { return zpw_; }
  int16_t nfac() const { return nfac_; }
  int16_t dfac() const { return dfac_; }
  int16_t exponent(int index) const { return exponents_[index]; }
  /// Index of the last packed word of each side, as the last ratio() that
  /// packed words left it: kWordsPerSide for a side that ran out.
  int16_t ick() const { return ick_; }
  int16_t jig() const { return jig_; }
  Exhausted exhausted() const { return exhausted_; }

 private:
  /// Forms one side's words in order; defined with the evaluation.
  class WordPacker;

  /// factor() of a value of 2 or more: splits it into table primes.
  int16_t split(int16_t value, int16_t sign);
  /// ratio() while zpw() is 0 and no value is remembered.
  double evaluate();
  /// Packs both sides to their ends. Returns kNone when neither needs a
  /// 101st word, leaving `ick` and `jig`; else the side that runs out, with
  /// `ick` and `jig` as the one ascending pass leaves them.
  Exhausted settle(int16_t& ick, int16_t& jig) const;

  /// 64-bit words of a set of prime indices.
  static constexpr int kSetWords = (kPrimeCount + 63) / 64;
  using IndexSet = std::array<uint64_t, kSetWords>;

  /// A packer of the side whose prime indices are `side`.
  WordPacker packer(const IndexSet& side) const;

  LedgerEvents* events_;
  std::array<int16_t, kPrimeCount> exponents_{};
  std::array<int16_t, kPrimeCount> saved_exponents_{};
  /// The prime indices of the numerator's and of the denominator's primes,
  /// so that packing a side visits only those, in ascending order.
  IndexSet positive_{};
  IndexSet negative_{};
  IndexSet saved_positive_{};
  IndexSet saved_negative_{};
  int16_t zpw_ = 0;
  int16_t hii_ = 0;
  int16_t nfac_ = 1;
  int16_t dfac_ = 1;
  int16_t saved_zpw_ = 0;
  int16_t saved_nfac_ = 1;
  int16_t saved_dfac_ = 1;
  int16_t ick_ = 0;
  int16_t jig_ = 0;
  Exhausted exhausted_ = Exhausted::kNone;
  /// The value of the last evaluation, valid until a factor changes an
  /// exponent or a slot: runs past the lot enter long stretches of factors
  /// of zero or less only, and evaluate the same product again and again.
  bool remembered_ = false;
  double remembered_value_ = 0.0;
};

}  // namespace kestor
