#include "engine/factor_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestor {
namespace {

class RecordingEvents final : public LedgerEvents {
 public:
  void factor_beyond_table(int16_t value) override { values.push_back(value); }
  std::vector<int> values;
};

class FactorLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override { ledger.reset(); }
  RecordingEvents events;
  FactorLedger ledger{&events};
};

TEST_F(FactorLedgerTest, OneAndBadSignsChangeNothing) {
  for (const int sign : {1, -1}) EXPECT_EQ(ledger.factor(1, static_cast<int16_t>(sign)), 0);
  for (const int value : {0, 12, -3, 10007}) {
    for (const int sign : {0, 2, -2}) {
      EXPECT_EQ(ledger.factor(static_cast<int16_t>(value), static_cast<int16_t>(sign)),
                FactorLedger::kBadSign);
    }
  }
  EXPECT_EQ(ledger.zpw(), 0);
  EXPECT_EQ(ledger.hii(), 0);
  EXPECT_EQ(ledger.nfac(), 1);
  EXPECT_EQ(ledger.exponent(0), 0);
  EXPECT_EQ(ledger.ratio(), 1.0);
  EXPECT_TRUE(events.values.empty());
}

TEST_F(FactorLedgerTest, ZeroFactorsDecideTheRatioWhateverElseItHolds) {
  ASSERT_EQ(ledger.factor(7, 1), 0);
  ASSERT_EQ(ledger.factor(10007, -1), 0);
  EXPECT_EQ(ledger.factor(0, 1), FactorLedger::kZeroFactor);
  EXPECT_EQ(ledger.zpw(), 1);
  EXPECT_EQ(ledger.ratio(), 0.0);
  EXPECT_EQ(ledger.factor(-32768, -1), FactorLedger::kZeroFactor);
  EXPECT_EQ(ledger.factor(-5, -1), FactorLedger::kZeroFactor);
  EXPECT_EQ(ledger.zpw(), -1);
  EXPECT_EQ(ledger.ratio(), 9999.999);
  EXPECT_EQ(ledger.factor(-1, 1), FactorLedger::kZeroFactor);
  // The value starts from nfac / dfac; the packed words follow.
  EXPECT_EQ(ledger.ratio(), 1.0 / 10007.0 * 7.0);
}

TEST_F(FactorLedgerTest, FactorsCancelExactly) {
  ASSERT_EQ(ledger.factor(12, 1), 0);
  EXPECT_EQ(ledger.exponent(0), 2);
  EXPECT_EQ(ledger.exponent(1), 1);
  EXPECT_GE(ledger.hii(), 1);
  EXPECT_EQ(ledger.ratio(), 12.0);
  ASSERT_EQ(ledger.factor(12, -1), 0);
  EXPECT_EQ(ledger.exponent(0), 0);
  EXPECT_EQ(ledger.exponent(1), 0);
  EXPECT_EQ(ledger.ratio(), 1.0);
  // 9973 is the last prime of the table.
  ASSERT_EQ(ledger.factor(9973, 1), 0);
  EXPECT_EQ(ledger.hii(), kPrimeCount - 1);
  EXPECT_EQ(ledger.exponent(kPrimeCount - 1), 1);
  EXPECT_TRUE(events.values.empty());
}

// Splitting by the smallest-factor table must give, for every 16-bit value,
// what trial division through the prime table from a resume index gives.
TEST_F(FactorLedgerTest, SplitsEveryValueAsTrialDivisionDoes) {
  for (int value = 2; value <= 32767; ++value) {
    std::vector<int> expected(kPrimeCount, 0);
    int expected_hii = 0;
    int remaining = value;
    int beyond = 1;
    int index = 0;
    while (remaining != 1) {
      while (index < kPrimeCount && remaining % kPrimeTable[index] != 0) ++index;
      if (index == kPrimeCount) {
        beyond = remaining;
        break;
      }
      expected[index] += 1;
      expected_hii = std::max(expected_hii, index);
      remaining /= kPrimeTable[index];
    }
    FactorLedger fresh;
    fresh.reset();
    ASSERT_EQ(fresh.factor(static_cast<int16_t>(value), 1), 0) << value;
    ASSERT_EQ(fresh.hii(), expected_hii) << value;
    ASSERT_EQ(fresh.nfac(), beyond) << value;
    for (int i = 0; i <= expected_hii; ++i) ASSERT_EQ(fresh.exponent(i), expected[i]) << value;
  }
}

TEST_F(FactorLedgerTest, OneSlotBeyondTheTablePerSide) {
  ASSERT_EQ(ledger.factor(10007, 1), 0);
  EXPECT_EQ(ledger.nfac(), 10007);
  EXPECT_EQ(ledger.ratio(), 10007.0);
  EXPECT_EQ(ledger.factor(10009, 1), FactorLedger::kExhausted);
  EXPECT_EQ(ledger.exhausted(), Exhausted::kFactorSlots);
  EXPECT_EQ(ledger.nfac(), 10007);
  EXPECT_EQ(ledger.dfac(), 1);
  EXPECT_EQ(events.values, (std::vector<int>{10007, 10009}));
}

TEST_F(FactorLedgerTest, SameFactorTwiceOnOneSideExhaustsTheSlot) {
  ASSERT_EQ(ledger.factor(10007, 1), 0);
  EXPECT_EQ(ledger.factor(10007, 1), FactorLedger::kExhausted);
  EXPECT_EQ(ledger.exhausted(), Exhausted::kFactorSlots);
}

TEST_F(FactorLedgerTest, SlotsOnBothSidesCancelInTheQuotient) {
  ASSERT_EQ(ledger.factor(10007, 1), 0);
  ASSERT_EQ(ledger.factor(10007, -1), 0);
  EXPECT_EQ(ledger.ratio(), 1.0);
  // Table primes found before the remainder stay entered: 20014 = 2 * 10007.
  FactorLedger other(&events);
  other.reset();
  ASSERT_EQ(other.factor(20014, -1), 0);
  EXPECT_EQ(other.exponent(0), -1);
  EXPECT_EQ(other.dfac(), 10007);
  EXPECT_EQ(other.ratio(), 1.0 / 10007.0 / 2.0);
}

TEST_F(FactorLedgerTest, PacksWordsUnderTheLimit) {
  // 2^15 packs into 16384 and 2.
  for (int i = 0; i < 15; ++i) ASSERT_EQ(ledger.factor(2, 1), 0);
  EXPECT_EQ(ledger.ratio(), 32768.0);
  EXPECT_EQ(ledger.ick(), 1);

  // 181^2 = 32761 exceeds 32677: two words.
  FactorLedger square;
  square.reset();
  ASSERT_EQ(square.factor(181, -1), 0);
  ASSERT_EQ(square.factor(181, -1), 0);
  EXPECT_EQ(square.ratio(), 1.0 / 181.0 / 181.0);
  EXPECT_EQ(square.jig(), 1);

  // 41 * 797 is exactly 32677: one word.
  FactorLedger limit;
  limit.reset();
  ASSERT_EQ(limit.factor(41, 1), 0);
  ASSERT_EQ(limit.factor(797, 1), 0);
  EXPECT_EQ(limit.ratio(), 32677.0);
  EXPECT_EQ(limit.ick(), 0);
}

TEST_F(FactorLedgerTest, HundredWordsFitAndTheHundredAndFirstExhausts) {
  // Every occurrence of a prime of 181 or more takes a word of its own.
  for (const bool numerator : {true, false}) {
    FactorLedger full;
    full.reset();
    const int16_t sign = numerator ? 1 : -1;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(full.factor(191, sign), 0);
    const double value = full.ratio();
    EXPECT_EQ(full.exhausted(), Exhausted::kNone);
    EXPECT_EQ(numerator ? full.ick() : full.jig(), 99);
    EXPECT_EQ(numerator ? full.jig() : full.ick(), 0);
    EXPECT_GT(value, 0.0);
    ASSERT_EQ(full.factor(191, sign), 0);
    EXPECT_EQ(full.ratio(), 0.0);
    EXPECT_EQ(full.exhausted(),
              numerator ? Exhausted::kNumeratorWords : Exhausted::kDenominatorWords);
    EXPECT_EQ(numerator ? full.ick() : full.jig(), 100);
    EXPECT_EQ(numerator ? full.jig() : full.ick(), 0);
  }
}

/// What packing both sides step by step in one pass over the primes
/// ascending gives, as the evaluation is documented to pack: each occurrence
/// joins the current word of its side while the product stays within 32677,
/// else begins the next; the first occurrence that needs a 101st word stops
/// the pass.
struct StepByStep {
  Exhausted exhausted = Exhausted::kNone;
  int ick = 0;
  int jig = 0;
  std::vector<int> numerator{1};
  std::vector<int> denominator{1};
  double value = 1.0;  ///< With nfac = dfac = 1; only when nothing ran out.
};

StepByStep pack_step_by_step(const std::vector<int>& exponents) {
  StepByStep r;
  for (int i = 0; i < kPrimeCount && r.exhausted == Exhausted::kNone; ++i) {
    const bool up = exponents[i] > 0;
    std::vector<int>& words = up ? r.numerator : r.denominator;
    int& top = up ? r.ick : r.jig;
    for (int n = std::abs(exponents[i]); n > 0; --n) {
      if (words[top] * kPrimeTable[i] > FactorLedger::kWordLimit) {
        if (++top == FactorLedger::kWordsPerSide) {
          r.exhausted = up ? Exhausted::kNumeratorWords : Exhausted::kDenominatorWords;
          break;
        }
        words.push_back(1);
      }
      words[top] *= kPrimeTable[i];
    }
  }
  if (r.exhausted != Exhausted::kNone) return r;
  for (std::size_t k = 0; k < std::max(r.numerator.size(), r.denominator.size()); ++k) {
    if (k < r.numerator.size() && r.numerator[k] > 1) r.value *= r.numerator[k];
    if (k < r.denominator.size() && r.denominator[k] > 1) r.value /= r.denominator[k];
  }
  return r;
}

/// Enters `occurrences` of each prime, on the side of `sign`.
void enter(FactorLedger& ledger, std::vector<int>& exponents,
           const std::vector<std::pair<int, int>>& occurrences, int16_t sign) {
  for (const auto& [prime, count] : occurrences) {
    const int index = static_cast<int>(std::find(kPrimeTable.begin(), kPrimeTable.end(), prime) -
                                       kPrimeTable.begin());
    ASSERT_LT(index, kPrimeCount) << prime;
    for (int n = 0; n < count; ++n) ASSERT_EQ(ledger.factor(static_cast<int16_t>(prime), sign), 0);
    exponents[index] += sign * count;
  }
}

/// ratio(), ick(), jig(), exhausted() and pack() must agree with the step by
/// step packing of `exponents`.
void expect_packed_as_step_by_step(FactorLedger& ledger, const std::vector<int>& exponents,
                                   const std::string& what) {
  SCOPED_TRACE(what);
  const StepByStep expected = pack_step_by_step(exponents);
  FactorLedger::PackedWords words;
  EXPECT_EQ(ledger.pack(words), expected.exhausted);
  EXPECT_EQ(words.ick, expected.ick);
  EXPECT_EQ(words.jig, expected.jig);
  if (expected.exhausted == Exhausted::kNone) {
    for (int k = 0; k < FactorLedger::kWordsPerSide; ++k) {
      const std::size_t at = static_cast<std::size_t>(k);
      ASSERT_EQ(words.numerator[at], at < expected.numerator.size() ? expected.numerator[at] : 0);
      ASSERT_EQ(words.denominator[at],
                at < expected.denominator.size() ? expected.denominator[at] : 0);
    }
  }
  EXPECT_EQ(ledger.ratio(), expected.exhausted == Exhausted::kNone ? expected.value : 0.0);
  EXPECT_EQ(ledger.exhausted(), expected.exhausted);
  EXPECT_EQ(ledger.ick(), expected.ick);
  EXPECT_EQ(ledger.jig(), expected.jig);
}

// Packing goes once through the primes ascending, both sides together: the
// side that needs its 101st word at the lower prime runs out, however few
// words it has before it, and the other side stands at the words of its
// primes below that one. Expected values worked out by hand: a word holds
// 2^14 = 16384, 3^9 = 19683 or 5^6 = 15625; from 181 on each occurrence of a
// prime takes a word of its own.
TEST_F(FactorLedgerTest, TheSideNeedingAHundredAndFirstWordAtTheLowerPrimeRunsOut) {
  using Occurrences = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    Occurrences numerator;
    Occurrences denominator;
    Exhausted exhausted;
    int ick;
    int jig;
  };
  const std::vector<Case> cases = {
      // 2^1386 is 99 words, 9973 the 100th, the second 9973 would be the
      // 101st; the 101st 191 comes at a lower prime.
      {"numerator full late",
       {{2, 1386}, {9973, 2}},
       {{191, 101}},
       Exhausted::kDenominatorWords,
       98,
       100},
      {"denominator full late",
       {{191, 101}},
       {{2, 1386}, {9973, 2}},
       Exhausted::kNumeratorWords,
       100,
       98},
      // The 901st 3 needs the 101st word; the denominator has 2^700 in 50
      // words by then, and its 5s would run out later.
      {"both among the small primes",
       {{3, 901}},
       {{2, 700}, {5, 1000}},
       Exhausted::kNumeratorWords,
       100,
       49},
      // 3^900 is 100 words; 193 would be the 101st, beside a denominator
      // whose 101st word, a 191, comes first.
      {"other side exactly full",
       {{3, 900}, {193, 1}},
       {{191, 101}},
       Exhausted::kDenominatorWords,
       99,
       100},
      // 181 cannot join 3^9 and needs the 101st word before any 191 enters.
      {"first large prime",
       {{3, 900}, {181, 1}},
       {{2, 700}, {191, 51}},
       Exhausted::kNumeratorWords,
       100,
       49},
      {"both exactly full", {{191, 100}}, {{3, 900}}, Exhausted::kNone, 99, 99},
  };
  for (const Case& c : cases) {
    FactorLedger fresh;
    fresh.reset();
    std::vector<int> exponents(kPrimeCount, 0);
    enter(fresh, exponents, c.numerator, 1);
    enter(fresh, exponents, c.denominator, -1);
    EXPECT_EQ(fresh.ratio() == 0.0, c.exhausted != Exhausted::kNone) << c.what;
    EXPECT_EQ(fresh.exhausted(), c.exhausted) << c.what;
    EXPECT_EQ(fresh.ick(), c.ick) << c.what;
    EXPECT_EQ(fresh.jig(), c.jig) << c.what;
    expect_packed_as_step_by_step(fresh, exponents, c.what);
  }
}

// Random mixtures of primes below and above 181 on both sides, sized so that
// either side, both or neither run out of words.
TEST_F(FactorLedgerTest, PacksAsTheStepByStepPassOnRandomRatios) {
  std::mt19937 rng(20261224);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::map<Exhausted, int> outcomes;
  for (int round = 0; round < 1500; ++round) {
    FactorLedger fresh;
    fresh.reset();
    std::vector<int> exponents(kPrimeCount, 0);
    for (const int16_t sign : {1, -1}) {
      std::map<int, int> counts;
      for (int n = pick(0, 250); n > 0; --n) ++counts[kPrimeTable[pick(0, 40)]];
      for (int n = pick(0, 110); n > 0; --n) ++counts[kPrimeTable[pick(41, kPrimeCount - 1)]];
      enter(fresh, exponents, {counts.begin(), counts.end()}, sign);
    }
    expect_packed_as_step_by_step(fresh, exponents, "round " + std::to_string(round));
    ++outcomes[fresh.exhausted()];
    if (HasFailure()) break;
  }
  // Each outcome occurs often enough for the comparison to mean something.
  for (const Exhausted e :
       {Exhausted::kNone, Exhausted::kNumeratorWords, Exhausted::kDenominatorWords}) {
    EXPECT_GT(outcomes[e], 200) << static_cast<int>(e);
  }
}

// The evaluation multiplies and divides word by word, interleaved: 2^15 packs
// into 16384 and 2, and 3*5*...*19 into 15015 (3*5*7*11*13) and 323 (17*19),
// so the value is ((1 * 16384 / 15015) * 2) / 323, each step rounded.
TEST_F(FactorLedgerTest, EvaluatesInTheFixedOrder) {
  for (int i = 0; i < 15; ++i) ASSERT_EQ(ledger.factor(2, 1), 0);
  for (const int p : {3, 5, 7, 11, 13, 17, 19})
    ASSERT_EQ(ledger.factor(static_cast<int16_t>(p), -1), 0);
  volatile double expected = 1.0;
  expected = expected * 16384.0;
  expected = expected / 15015.0;  // 3*5*7*11*13 = 15015; *17 would pass 32677
  expected = expected * 2.0;
  expected = expected / 323.0;  // 17 * 19
  EXPECT_EQ(ledger.ratio(), expected);
}

TEST_F(FactorLedgerTest, RestoreBringsBackTheSnapshotBelowAndAboveItsHii) {
  ASSERT_EQ(ledger.factor(6, 1), 0);
  ASSERT_EQ(ledger.factor(10007, -1), 0);
  ledger.snapshot();
  const int16_t hii_at_snapshot = ledger.hii();
  ASSERT_EQ(ledger.factor(9973, 1), 0);
  ASSERT_EQ(ledger.factor(4, -1), 0);
  ASSERT_EQ(ledger.factor(0, 1), 1);
  ASSERT_EQ(ledger.factor(10009, 1), 0);
  ledger.restore();
  EXPECT_EQ(ledger.hii(), kPrimeCount - 1);
  EXPECT_GT(ledger.hii(), hii_at_snapshot);
  EXPECT_EQ(ledger.exponent(0), 1);
  EXPECT_EQ(ledger.exponent(1), 1);
  for (int i = 2; i < kPrimeCount; ++i) ASSERT_EQ(ledger.exponent(i), 0) << i;
  EXPECT_EQ(ledger.zpw(), 0);
  EXPECT_EQ(ledger.nfac(), 1);
  EXPECT_EQ(ledger.dfac(), 10007);
  EXPECT_EQ(ledger.ratio(), 1.0 / 10007.0 * 6.0);
}

}  // namespace
}  // namespace kestor
