#include "engine/factor_ledger.h"

#include <gtest/gtest.h>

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
  EXPECT_TRUE(ledger.words_clear());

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
    EXPECT_GT(value, 0.0);
    EXPECT_TRUE(full.words_clear());
    ASSERT_EQ(full.factor(191, sign), 0);
    full.ratio();
    EXPECT_EQ(full.exhausted(),
              numerator ? Exhausted::kNumeratorWords : Exhausted::kDenominatorWords);
    EXPECT_TRUE(full.words_clear());
  }
}

// The evaluation multiplies and divides word by word, interleaved: 2^15 packs
// into 16384 and 2, and 3*5*...*19 into 15015 (3*5*7*11*13) and 323 (17*19),
// so the value is ((1 * 16384 / 15015) * 2) / 323, each step rounded.
TEST_F(FactorLedgerTest, EvaluatesInTheFixedOrder) {
  for (int i = 0; i < 15; ++i) ASSERT_EQ(ledger.factor(2, 1), 0);
  for (const int p : {3, 5, 7, 11, 13, 17, 19}) ASSERT_EQ(ledger.factor(static_cast<int16_t>(p), -1), 0);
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
