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

namespace {

/// From this prime index on (the prime 181, whose square exceeds 32677), a
/// prime fits into a word only beside primes below 181: on each side only
/// the first such occurrence can join a word; every later one takes a word
/// of its own.
constexpr int kFirstLoneIndex = 41;
static_assert(kPrimeTable[kFirstLoneIndex] == 181 && 179 * 179 <= FactorLedger::kWordLimit &&
              181 * 181 > FactorLedger::kWordLimit);

/// The prime indices below kFirstLoneIndex.
constexpr uint64_t kSmallSet = (uint64_t{1} << kFirstLoneIndex) - 1;

/// The prime index of a side that never needs a 101st word.
constexpr int kNever = kPrimeCount;

/// The occurrences of one side's primes of 181 or more, in ascending order,
/// one a call: the words that hold a prime alone, formed as they are used.
class LoneWords {
 public:
  LoneWords(const uint64_t* set, int last_set_word, const int16_t* exponents)
      : set_(set), last_(last_set_word), exponents_(exponents), bits_(set[0] & ~kSmallSet) {}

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

  /// The prime index of the word next() last returned; a prime's smallest
  /// prime factor is itself.
  int index() const { return kSplits[p_].index; }

 private:
  const uint64_t* set_;
  int last_;
  const int16_t* exponents_;
  uint64_t bits_;
  int w_ = 0;
  int count_ = 0;
  int p_ = 0;
};

}  // namespace

// One side's words, formed greedily from its primes in ascending order. The
// words of the primes below 181 are few and packed at once; the words of one
// prime each are formed as the evaluation reaches them, so that their integer
// work overlaps the latency of the multiplications and divisions. At most 100
// words are formed; the packer records the prime index at which the side
// needs a 101st.
class FactorLedger::WordPacker {
 public:
  /// Packs the side of the primes in `set`, whose 64-bit words above
  /// `last_set_word` are not read.
  WordPacker(const uint64_t* set, int last_set_word, const int16_t* exponents)
      : lone_(set, last_set_word, exponents) {
    int top = 0;
    int word = 1;
    for (uint64_t bits = set[0] & kSmallSet; bits != 0; bits &= bits - 1) {
      const int i = std::countr_zero(bits);
      const int p = kPrimeTable[i];
      const int e = exponents[i];
      int count = e > 0 ? e : -e;
      do {
        // Which occurrences fit is no pattern to predict: no branch on it.
        // word * p > 32677 is exactly the 32677 / word < p of integer division.
        const int product = word * p;
        const bool full = product > kWordLimit;
        small_[top] = static_cast<int16_t>(word);  // kept when full
        top += full;
        if (top == kWordsPerSide) {
          overflow_at_ = i;
          small_top_ = top_ = kWordsPerSide - 1;
          return;
        }
        word = full ? p : product;
      } while (--count > 0);
    }
    // The first prime of 181 or more may still join the last word.
    const int p = lone_.next();
    if (p != 0 && word * p <= kWordLimit) {
      word *= p;
    } else if (p != 0) {
      small_[top] = static_cast<int16_t>(word);
      if (++top == kWordsPerSide) {
        overflow_at_ = lone_.index();
        small_top_ = top_ = kWordsPerSide - 1;
        return;
      }
      word = p;
    }
    small_[top] = static_cast<int16_t>(word);
    small_top_ = top_ = top;
  }

  /// Word `k` of the side, or 0 beyond its last.
  /// REQUIRES: called for k = 0, 1, 2, ... in turn, k below kWordsPerSide.
  int word(int k) {
    if (k <= small_top_) return small_[k];
    const int p = lone_.next();
    if (p != 0) top_ = k;
    return p;
  }

  /// Index of the last word formed so far.
  int top() const { return top_; }

  /// Forms all words of a packer not yet asked for any. Returns the prime
  /// index at which the side needs a 101st word, or kNever.
  int finish() {
    if (overflow_at_ != kNever) return overflow_at_;
    for (int k = 0; k < kWordsPerSide && word(k) != 0; ++k) {
    }
    if (top_ < kWordsPerSide - 1) return kNever;
    return lone_.next() != 0 ? lone_.index() : kNever;
  }

 private:
  LoneWords lone_;
  int16_t small_[kWordsPerSide];
  int small_top_ = 0;
  int top_ = 0;
  int overflow_at_ = kNever;
};

FactorLedger::WordPacker FactorLedger::packer(const IndexSet& side) const {
  return WordPacker(side.data(), hii_ >> 6, exponents_.data());
}

double FactorLedger::evaluate() {
  WordPacker numerator = packer(positive_);
  WordPacker denominator = packer(negative_);
  // 1 / 1 is exactly 1; a word of 1 (the first word of a side without
  // primes) changes nothing when multiplied or divided by, and is passed over.
  double result =
      nfac_ == 1 && dfac_ == 1 ? 1.0 : static_cast<double>(nfac_) / static_cast<double>(dfac_);
  for (int k = 0; k < kWordsPerSide; ++k) {
    const int n = numerator.word(k);
    const int d = denominator.word(k);
    if ((n | d) == 0) break;
    // Interleaving keeps the running value near the ratio's own magnitude,
    // far from overflow and underflow; the order is fixed so the double is too.
    if (n > 1) result *= n;
    if (d > 1) result /= d;
  }
  int16_t ick = static_cast<int16_t>(numerator.top());
  int16_t jig = static_cast<int16_t>(denominator.top());
  // Only a side that filled all its words can need another.
  if (ick == kWordsPerSide - 1 || jig == kWordsPerSide - 1) {
    const Exhausted side = settle(ick, jig);
    if (side != Exhausted::kNone) {
      exhausted_ = side;
      ick_ = ick;
      jig_ = jig;
      return 0.0;
    }
  }
  ick_ = ick;
  jig_ = jig;
  remembered_value_ = result;
  remembered_ = true;
  return result;
}

Exhausted FactorLedger::settle(int16_t& ick, int16_t& jig) const {
  // Packs afresh, so that the evaluation's packers never leave it and can be
  // held in registers.
  WordPacker numerator = packer(positive_);
  WordPacker denominator = packer(negative_);
  const int numerator_at = numerator.finish();
  const int denominator_at = denominator.finish();
  if (numerator_at == denominator_at) return Exhausted::kNone;  // both kNever
  // The side needing its 101st word at the lower prime is met first; the
  // other has then packed its primes below that one, and no further.
  const bool numerator_first = numerator_at < denominator_at;
  const int at = numerator_first ? numerator_at : denominator_at;
  IndexSet below = numerator_first ? negative_ : positive_;
  below[at >> 6] &= (uint64_t{1} << (at & 63)) - 1;
  WordPacker other(below.data(), at >> 6, exponents_.data());
  other.finish();
  const int16_t other_top = static_cast<int16_t>(other.top());
  ick = numerator_first ? int16_t{kWordsPerSide} : other_top;
  jig = numerator_first ? other_top : int16_t{kWordsPerSide};
  return numerator_first ? Exhausted::kNumeratorWords : Exhausted::kDenominatorWords;
}

Exhausted FactorLedger::pack(PackedWords& words) const {
  WordPacker numerator = packer(positive_);
  WordPacker denominator = packer(negative_);
  words.numerator.fill(0);
  words.denominator.fill(0);
  for (int k = 0; k < kWordsPerSide; ++k) {
    const int n = numerator.word(k);
    const int d = denominator.word(k);
    if ((n | d) == 0) break;
    words.numerator[k] = static_cast<int16_t>(n);
    words.denominator[k] = static_cast<int16_t>(d);
  }
  words.ick = static_cast<int16_t>(numerator.top());
  words.jig = static_cast<int16_t>(denominator.top());
  if (words.ick < kWordsPerSide - 1 && words.jig < kWordsPerSide - 1) return Exhausted::kNone;
  return settle(words.ick, words.jig);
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

}  // namespace kestor
