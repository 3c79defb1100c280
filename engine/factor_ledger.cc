// Exact ratio arithmetic over the prime table.
#include "engine/factor_ledger.h"

#include <algorithm>
#include <bit>

namespace kestor {

namespace {

/// How a value of the 16-bit range splits off its smallest prime factor.
struct Split {
  int16_t index;  ///< Prime index of the smallest factor; -1 beyond the table (and for 0, 1).
  int16_t rest;   ///< The value divided by that prime.
};

/// For every value 0..32767, its smallest table prime and the cofactor,
/// worked out at compile time: splitting by this table visits the same
/// primes in the same order as trial division through kPrimeTable from a
/// resume index, without a division.
constexpr std::array<Split, 32768> make_splits() {
  std::array<Split, 32768> splits{};
  for (Split& s : splits) s = {-1, 0};
  // Descending order leaves each entry with its smallest table prime.
  for (int index = kPrimeCount - 1; index >= 0; --index) {
    const int p = kPrimeTable[index];
    for (int multiple = p; multiple < 32768; multiple += p) {
      splits[multiple] = {static_cast<int16_t>(index), static_cast<int16_t>(multiple / p)};
    }
  }
  return splits;
}

constexpr std::array<Split, 32768> kSplits = make_splits();

static_assert(kSplits[12].index == 0 && kSplits[12].rest == 6);
static_assert(kSplits[9973].index == kPrimeCount - 1 && kSplits[9973].rest == 1);
static_assert(kSplits[10007].index == -1 && kSplits[20014].index == 0);

}  // namespace

FactorLedger::FactorLedger(LedgerEvents* events) : events_(events) {}

void FactorLedger::reset() {
  exponents_.fill(0);
  saved_exponents_.fill(0);
  positive_.fill(0);
  negative_.fill(0);
  saved_positive_.fill(0);
  saved_negative_.fill(0);
  clear_words();
  zpw_ = 0;
  hii_ = 0;
  nfac_ = 1;
  dfac_ = 1;
  saved_zpw_ = 0;
  saved_nfac_ = 1;
  saved_dfac_ = 1;
  ick_ = 0;
  jig_ = 0;
  exhausted_ = Exhausted::kNone;
  remembered_ = false;
}

int16_t FactorLedger::split(int16_t value, int16_t sign) {
  remembered_ = false;
  // Each lookup yields the smallest prime factor of what remains, so the
  // primes come in ascending order, repeated ones at once, exactly as trial
  // division resumed at the last divisor finds them.
  int remaining = value;
  while (remaining != 1) {
    const Split split = kSplits[remaining];
    if (split.index < 0) {
      if (events_ != nullptr) events_->factor_beyond_table(static_cast<int16_t>(remaining));
      int16_t& slot = sign > 0 ? nfac_ : dfac_;
      if (slot != 1) {
        exhausted_ = Exhausted::kFactorSlots;
        return kExhausted;
      }
      slot = static_cast<int16_t>(remaining);
      return kEntered;
    }
    const int index = split.index;
    hii_ = std::max(hii_, split.index);
    const int16_t exponent = static_cast<int16_t>(exponents_[index] + sign);
    exponents_[index] = exponent;
    const uint64_t bit = uint64_t{1} << (index & 63);
    uint64_t& positive = positive_[index >> 6];
    uint64_t& negative = negative_[index >> 6];
    positive = exponent > 0 ? positive | bit : positive & ~bit;
    negative = exponent < 0 ? negative | bit : negative & ~bit;
    remaining = split.rest;
  }
  return kEntered;
}

bool FactorLedger::pack(std::array<int16_t, kWordsPerSide>& words, int16_t& index, int16_t p,
                        int count) {
  for (; count > 0; --count) {
    // 32677 / word < p in integer division is exactly word * p > 32677.
    if (words[index] * p > kWordLimit) {
      if (++index == kWordsPerSide) return false;
      words[index] = 1;
    }
    words[index] = static_cast<int16_t>(words[index] * p);
  }
  return true;
}

namespace {

/// From this prime index on (the prime 181, whose square exceeds 32677), a
/// prime fits into a word only beside primes below 181: on each side only
/// the first such occurrence can join a word; every later one takes a word
/// of its own.
constexpr int kFirstLoneIndex = 41;
static_assert(kPrimeTable[kFirstLoneIndex] == 181 && 179 * 179 <= FactorLedger::kWordLimit &&
              181 * 181 > FactorLedger::kWordLimit);

/// The occurrences of one side's primes of 181 or more, in ascending order,
/// one a call: the words that hold a prime alone, formed as they are used.
class LoneWords {
 public:
  LoneWords(const uint64_t* set, int last_set_word, const int16_t* exponents)
      : set_(set),
        last_(last_set_word),
        exponents_(exponents),
        bits_(set[0] & ~((uint64_t{1} << kFirstLoneIndex) - 1)) {}

  /// The next word, or 0 once none is left.
  int next() {
    if (count_ > 0) {
      --count_;
      return p_;
    }
    while (bits_ == 0) {
      if (w_ >= last_) return 0;
      bits_ = set_[++w_];
    }
    const int i = w_ * 64 + std::countr_zero(bits_);
    bits_ &= bits_ - 1;
    const int e = exponents_[i];
    count_ = (e > 0 ? e : -e) - 1;
    p_ = kPrimeTable[i];
    return p_;
  }

 private:
  const uint64_t* set_;
  int last_;
  const int16_t* exponents_;
  uint64_t bits_;
  int w_ = 0;
  int count_ = 0;
  int p_ = 0;
};

/// Packs one side's primes below 181, then the first of its primes of 181 or
/// more, into `words`, greedily as FactorLedger::pack() does; `lone` keeps the
/// rest. Returns the index of the last word, or kWordsPerSide when a 101st
/// word would be needed.
int pack_small_primes(uint64_t small_set, const int16_t* exponents, LoneWords& lone,
                      int16_t* words) {
  constexpr int kLimit = FactorLedger::kWordLimit;
  constexpr int kWords = FactorLedger::kWordsPerSide;
  int top = 0;
  int word = 1;
  for (uint64_t bits = small_set; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    const int p = kPrimeTable[i];
    const int e = exponents[i];
    int count = e > 0 ? e : -e;
    do {
      // Which occurrences fit is no pattern to predict: no branch on it.
      const int product = word * p;
      const bool full = product > kLimit;
      words[top] = static_cast<int16_t>(word);  // kept when full
      top += full;
      if (top == kWords) return kWords;
      word = full ? p : product;
    } while (--count > 0);
  }
  const int p = lone.next();
  if (p != 0 && word * p <= kLimit) {
    word *= p;
  } else if (p != 0) {
    words[top] = static_cast<int16_t>(word);
    if (++top == kWords) return kWords;
    word = p;
  }
  words[top] = static_cast<int16_t>(word);
  return top;
}

}  // namespace

double FactorLedger::evaluate() {
  // The few words of the primes below 181 are packed first; the words of one
  // prime each are formed as the evaluation reaches them, so that their
  // integer work overlaps the latency of the multiplications and divisions.
  // The working store is not needed and stays 0.
  const int last_set_word = hii_ >> 6;
  constexpr uint64_t kSmall = (uint64_t{1} << kFirstLoneIndex) - 1;
  LoneWords numerator_lone(positive_.data(), last_set_word, exponents_.data());
  LoneWords denominator_lone(negative_.data(), last_set_word, exponents_.data());
  int16_t numerator_small[kWordsPerSide];
  int16_t denominator_small[kWordsPerSide];
  const int numerator_top =
      pack_small_primes(positive_[0] & kSmall, exponents_.data(), numerator_lone, numerator_small);
  const int denominator_top = pack_small_primes(negative_[0] & kSmall, exponents_.data(),
                                                denominator_lone, denominator_small);
  // Which side runs out first, and where each side's index then stands,
  // depends on the order of the primes over both sides.
  if (numerator_top == kWordsPerSide || denominator_top == kWordsPerSide) {
    return ratio_step_by_step();
  }

  // 1 / 1 is exactly 1; a word of 1 (the first word of a side without
  // primes) changes nothing when multiplied or divided by, and is passed over.
  double result =
      nfac_ == 1 && dfac_ == 1 ? 1.0 : static_cast<double>(nfac_) / static_cast<double>(dfac_);
  int ick = numerator_top;
  int jig = denominator_top;
  for (int k = 0;; ++k) {
    int numerator = 0;
    int denominator = 0;
    if (k <= numerator_top) {
      numerator = numerator_small[k];
    } else if ((numerator = numerator_lone.next()) != 0) {
      ick = k;
    }
    if (k <= denominator_top) {
      denominator = denominator_small[k];
    } else if ((denominator = denominator_lone.next()) != 0) {
      jig = k;
    }
    if ((numerator | denominator) == 0) break;
    if (k == kWordsPerSide) return ratio_step_by_step();
    // Interleaving keeps the running value near the ratio's own magnitude,
    // far from overflow and underflow; the order is fixed so the double is too.
    if (numerator > 1) result *= numerator;
    if (denominator > 1) result /= denominator;
  }
  ick_ = static_cast<int16_t>(ick);
  jig_ = static_cast<int16_t>(jig);
  remembered_value_ = result;
  remembered_ = true;
  return result;
}

double FactorLedger::ratio_step_by_step() {
  numerator_words_[0] = 1;
  denominator_words_[0] = 1;
  ick_ = 0;
  jig_ = 0;
  for (int i = 0; i <= hii_; ++i) {
    const int e = exponents_[i];
    if (e == 0) continue;
    const bool fits = e > 0 ? pack(numerator_words_, ick_, kPrimeTable[i], e)
                            : pack(denominator_words_, jig_, kPrimeTable[i], -e);
    if (!fits) {
      exhausted_ = e > 0 ? Exhausted::kNumeratorWords : Exhausted::kDenominatorWords;
      clear_words();
      return 0.0;
    }
  }
  return evaluate_words(static_cast<double>(nfac_) / static_cast<double>(dfac_));
}

double FactorLedger::evaluate_words(double result) {
  // Interleaving keeps the running value near the ratio's own magnitude, far
  // from overflow and underflow; the order is fixed so the double is too.
  // A word of 1 (the first word of a side without primes) changes nothing
  // when multiplied or divided by, and is passed over.
  const int top = std::max(ick_, jig_);
  for (int k = 0; k <= top; ++k) {
    const int numerator = numerator_words_[k];
    const int denominator = denominator_words_[k];
    if (numerator > 1) result *= numerator;
    if (denominator > 1) result /= denominator;
  }
  std::fill_n(numerator_words_.begin(), ick_ + 1, 0);
  std::fill_n(denominator_words_.begin(), jig_ + 1, 0);
  return result;
}

void FactorLedger::snapshot() {
  std::copy_n(exponents_.begin(), hii_ + 1, saved_exponents_.begin());
  saved_positive_ = positive_;
  saved_negative_ = negative_;
  saved_zpw_ = zpw_;
  saved_nfac_ = nfac_;
  saved_dfac_ = dfac_;
}

void FactorLedger::restore() {
  std::copy_n(saved_exponents_.begin(), hii_ + 1, exponents_.begin());
  positive_ = saved_positive_;
  negative_ = saved_negative_;
  zpw_ = saved_zpw_;
  nfac_ = saved_nfac_;
  dfac_ = saved_dfac_;
  remembered_ = false;
}

bool FactorLedger::words_clear() const {
  auto zero = [](int16_t w) { return w == 0; };
  return std::all_of(numerator_words_.begin(), numerator_words_.end(), zero) &&
         std::all_of(denominator_words_.begin(), denominator_words_.end(), zero);
}

void FactorLedger::clear_words() {
  numerator_words_.fill(0);
  denominator_words_.fill(0);
}

}  // namespace kestor
