// Exact ratio arithmetic over the prime table.
#include "engine/factor_ledger.h"

#include <algorithm>

namespace kestor {

FactorLedger::FactorLedger(LedgerEvents* events)
    : events_(events), smallest_factor_(smallest_factor_index()) {}

void FactorLedger::reset() {
  exponents_.fill(0);
  saved_exponents_.fill(0);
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
}

int16_t FactorLedger::factor(int16_t value, int16_t sign) {
  if (sign != 1 && sign != -1) return kBadSign;
  if (value == 1) return kEntered;
  if (value <= 0) {
    zpw_ = static_cast<int16_t>(zpw_ + sign);
    return kZeroFactor;
  }
  // Each lookup yields the smallest prime factor of what remains, so the
  // primes come in ascending order, repeated ones at once, exactly as trial
  // division resumed at the last divisor finds them.
  int remaining = value;
  while (remaining != 1) {
    const int16_t index = smallest_factor_[remaining];
    if (index < 0) {
      if (events_ != nullptr) events_->factor_beyond_table(static_cast<int16_t>(remaining));
      int16_t& slot = sign > 0 ? nfac_ : dfac_;
      if (slot != 1) {
        exhausted_ = Exhausted::kFactorSlots;
        return kExhausted;
      }
      slot = static_cast<int16_t>(remaining);
      return kEntered;
    }
    hii_ = std::max(hii_, index);
    exponents_[index] = static_cast<int16_t>(exponents_[index] + sign);
    remaining /= kPrimeTable[index];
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

double FactorLedger::ratio() {
  if (zpw_ > 0) return 0.0;
  if (zpw_ < 0) return kInfiniteRatio;

  numerator_words_[0] = 1;
  denominator_words_[0] = 1;
  ick_ = 0;
  jig_ = 0;
  double result = static_cast<double>(nfac_) / static_cast<double>(dfac_);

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

  // Interleaving keeps the running value near the ratio's own magnitude, far
  // from overflow and underflow; the order is fixed so the double is too.
  const int top = std::max(ick_, jig_);
  for (int k = 0; k <= top; ++k) {
    if (numerator_words_[k] > 0) {
      result *= numerator_words_[k];
      numerator_words_[k] = 0;
    }
    if (denominator_words_[k] > 0) {
      result /= denominator_words_[k];
      denominator_words_[k] = 0;
    }
  }
  return result;
}

void FactorLedger::snapshot() {
  std::copy_n(exponents_.begin(), hii_ + 1, saved_exponents_.begin());
  saved_zpw_ = zpw_;
  saved_nfac_ = nfac_;
  saved_dfac_ = dfac_;
}

void FactorLedger::restore() {
  std::copy_n(saved_exponents_.begin(), hii_ + 1, exponents_.begin());
  zpw_ = saved_zpw_;
  nfac_ = saved_nfac_;
  dfac_ = saved_dfac_;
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
