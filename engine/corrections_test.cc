#include "engine/corrections.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace kestor {

// Readable failures of the correction records.
void PrintTo(const Correction& c, std::ostream* out) {
  *out << "{field " << static_cast<int>(c.field) << ", rule " << static_cast<int>(c.rule) << ", "
       << c.given << " -> " << c.used << ", range " << c.low << ".." << c.high << "}";
}

namespace {

TEST(CorrectionsTest, WholeNumbersAreBroughtIntoTheirRanges) {
  struct Case {
    int N, K1, K2;  // as given
    int want_N, want_K1, want_K2;
  };
  const Case cases[] = {
      {100, 2, 10, 100, 2, 10},                    // nothing to correct
      {1, 0, 0, 2, 1, 2},                          // every floor
      {-32768, -5, -7, 2, 1, 2},                   // negative answers
      {0, 0, 0, 2, 1, 2},                          // every answer failed
      {100, 100, 50, 100, 99, 100},                // K1 capped at N - 1, so K2 = K1 + 1 = N
      {100, 150, 200, 100, 99, 100},               // both caps
      {100, 10, 10, 100, 10, 11},                  // K2 equal to K1 is raised past it
      {100, 10, 3, 100, 10, 11},                   // K2 below K1 likewise
      {100, 10, 500, 100, 10, 100},                // K2 capped at N
      {2, 1, 2, 2, 1, 2},                          // the smallest lot
      {32767, 32767, 32767, 32767, 32766, 32767},  // no upper limit on N
      {40, 39, 39, 40, 39, 40},                    // K1 = N - 1 forces K2 = N
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.N << " " << c.K1 << " " << c.K2);
    const int16_t N = corrected_lot_size(static_cast<int16_t>(c.N));
    const int16_t K1 = corrected_low_number(static_cast<int16_t>(c.K1), N);
    const int16_t K2 = corrected_high_number(static_cast<int16_t>(c.K2), K1, N);
    EXPECT_EQ(N, c.want_N);
    EXPECT_EQ(K1, c.want_K1);
    EXPECT_EQ(K2, c.want_K2);
  }
}

TEST(CorrectionsTest, AcceptanceLevelIsCappedAtOneAndFlooredWithWarning) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double given, want;
    bool warning;
  };
  const Case cases[] = {
      {0.95, 0.95, false}, {1.0, 1.0, false}, {1.5, 1.0, false},
      {inf, 1.0, false},   {0.5, 0.5, false}, {0.4999, 0.5, true},
      {0.0, 0.5, true},    {-3.0, 0.5, true}, {-inf, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const LevelCorrection got = corrected_acceptance_level(c.given);
    EXPECT_EQ(got.value, c.want);
    EXPECT_EQ(got.warning, c.warning);
  }
}

TEST(CorrectionsTest, RejectionLevelFloorAtAlphaComesBeforeTheWarning) {
  struct Case {
    double given, alpha, want;
    bool warning;
  };
  const Case cases[] = {
      {0.90, 0.05, 0.90, false}, {1.2, 0.05, 1.0, false},
      {0.3, 0.05, 0.5, true},  // below 0.5: warned
      {0.3, 0.5, 0.5, false},  // raised to alpha = 0.5 first, so no warning
      {0.0, 0.5, 0.5, false},  // likewise for a failed answer
      {0.1, 0.2, 0.5, true},   // raised to alpha, still below 0.5: warned
      {0.5, 0.0, 0.5, false},    {0.45, 0.45, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.given << " alpha " << c.alpha);
    const LevelCorrection got = corrected_rejection_level(c.given, c.alpha);
    EXPECT_EQ(got.value, c.want);
    EXPECT_EQ(got.warning, c.warning);
  }
}

TEST(CorrectionsTest, RatioLimits) {
  // The dialogue's example: A shows as 18.000000 and B as 0.105263.
  const RatioLimits usual = ratio_limits(0.95, 0.90);
  EXPECT_NEAR(usual.reject_limit, 18.0, 1e-12);
  EXPECT_NEAR(usual.accept_limit, 0.1 / 0.95, 1e-15);
  // alpha 0: A takes the value of an infinite ratio.
  const RatioLimits sure = ratio_limits(1.0, 0.90);
  EXPECT_EQ(sure.reject_limit, 9999.999);
  EXPECT_NEAR(sure.accept_limit, 0.1, 1e-15);
  const RatioLimits both_sure = ratio_limits(1.0, 1.0);
  EXPECT_EQ(both_sure.reject_limit, 9999.999);
  EXPECT_EQ(both_sure.accept_limit, 0.0);
  // Both levels 0.5: A = B = 1 exactly, so a ratio of exactly 1 accepts.
  const RatioLimits even = ratio_limits(0.5, 0.5);
  EXPECT_EQ(even.reject_limit, 1.0);
  EXPECT_EQ(even.accept_limit, 1.0);
}

TEST(CorrectionsTest, EachChangedValueIsRecordedWithItsRule) {
  const double inf = std::numeric_limits<double>::infinity();
  using F = Field;
  using R = CorrectionRule;
  struct Case {
    RawParameters raw;
    std::vector<Correction> want;
  };
  const Case cases[] = {
      {{100, 2, 10, 0.95, 0.90}, {}},
      {{100, 2, 10, 0.5, 1.0}, {}},  // both levels at their bounds
      {{1, 1, 2, 0.95, 0.90}, {{F::kN, R::kLotAtLeast2, 1, 2, 2, inf}}},
      {{100, 0, 10, 0.95, 0.90}, {{F::kK1, R::kK1Range, 0, 1, 1, 99}}},
      {{100, 10, 3, 0.95, 0.90}, {{F::kK2, R::kK2Range, 3, 11, 11, 100}}},
      // K1 capped at N - 1 leaves K2 only N.
      {{100, 150, 200, 0.95, 0.90},
       {{F::kK1, R::kK1Range, 150, 99, 1, 99}, {F::kK2, R::kK2Range, 200, 100, 100, 100}}},
      {{100, 2, 10, 1.5, 0.90}, {{F::kAccept, R::kProbabilityAtMost1, 1.5, 1.0, -inf, 1.0}}},
      {{100, 2, 10, 0.95, 1.2}, {{F::kReject, R::kProbabilityAtMost1, 1.2, 1.0, -inf, 1.0}}},
      {{100, 2, 10, 0.3, 0.90}, {{F::kAccept, R::kAcceptanceWarning, 0.3, 0.5, 0.5, 1.0}}},
      {{100, 2, 10, 0.95, 0.1}, {{F::kReject, R::kRejectionWarning, 0.1, 0.5, 0.5, 1.0}}},
      // 1-alpha 0.5: alpha is 0.5 and 1-beta is raised to it, unwarned.
      {{100, 2, 10, 0.5, 0.2}, {{F::kReject, R::kAtLeastAlpha, 0.2, 0.5, 0.5, 1.0}}},
      // Every answer failed.
      {RawParameters{},
       {{F::kN, R::kLotAtLeast2, 0, 2, 2, inf},
        {F::kK1, R::kK1Range, 0, 1, 1, 1},
        {F::kK2, R::kK2Range, 0, 2, 2, 2},
        {F::kAccept, R::kAcceptanceWarning, 0.0, 0.5, 0.5, 1.0},
        {F::kReject, R::kAtLeastAlpha, 0.0, 0.5, 0.5, 1.0}}},
      // 1-alpha capped at 1 makes alpha 0, so 0.2 is raised to 0.5 with the warning.
      {{50, 60, 3, 1.3, 0.2},
       {{F::kK1, R::kK1Range, 60, 49, 1, 49},
        {F::kK2, R::kK2Range, 3, 50, 50, 50},
        {F::kAccept, R::kProbabilityAtMost1, 1.3, 1.0, -inf, 1.0},
        {F::kReject, R::kRejectionWarning, 0.2, 0.5, 0.5, 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw.N << " " << c.raw.K1 << " " << c.raw.K2 << " "
                                    << c.raw.one_minus_alpha << " " << c.raw.one_minus_beta);
    EXPECT_EQ(corrected_parameters(c.raw).corrections, c.want);
  }
}

TEST(CorrectionsTest, AllParametersInTheDialoguesOrder) {
  // Every answer failed: the run uses N 2, K1 1, K2 2, both levels 0.5, and
  // A = B = 1.
  const CorrectedParameters failed = corrected_parameters(RawParameters{});
  EXPECT_EQ(failed.params.N, 2);
  EXPECT_EQ(failed.params.K1, 1);
  EXPECT_EQ(failed.params.K2, 2);
  EXPECT_EQ(failed.params.one_minus_alpha, 0.5);
  EXPECT_EQ(failed.params.alpha, 0.5);
  EXPECT_EQ(failed.params.one_minus_beta, 0.5);
  EXPECT_EQ(failed.params.beta, 0.5);
  EXPECT_EQ(failed.params.reject_limit, 1.0);
  EXPECT_EQ(failed.params.accept_limit, 1.0);

  // The floor of 1-beta is the alpha of the corrected 1-alpha: 1.3 becomes
  // 1.0, alpha 0, and 0.2 is not raised to alpha but to 0.5.
  const CorrectedParameters capped = corrected_parameters({50, 60, 3, 1.3, 0.2});
  EXPECT_EQ(capped.params.K1, 49);
  EXPECT_EQ(capped.params.K2, 50);
  EXPECT_EQ(capped.params.alpha, 0.0);
  EXPECT_EQ(capped.params.one_minus_beta, 0.5);
  EXPECT_EQ(capped.params.reject_limit, 9999.999);
  EXPECT_EQ(capped.params.accept_limit, 0.5);

  const CorrectedParameters usual = corrected_parameters({100, 2, 10, 0.95, 0.90});
  EXPECT_EQ(usual.params.N, 100);
  EXPECT_NEAR(usual.params.alpha, 0.05, 1e-15);
  EXPECT_NEAR(usual.params.beta, 0.10, 1e-15);
  EXPECT_NEAR(usual.params.reject_limit, 18.0, 1e-12);
  EXPECT_NEAR(usual.params.accept_limit, 0.105263157894737, 1e-14);
}

}  // namespace
}  // namespace kestor
