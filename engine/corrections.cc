// Parameter corrections and the ratio limits.
#include "engine/corrections.h"

#include <limits>

namespace kestor {

int32_t corrected_lot_size(int32_t N) { return N < 2 ? 2 : N; }

// The cap runs last and cannot undo the floor: a corrected N is at least 2, so N - 1 is at least
// 1, the larger of the two floors. For N = 2, a K1 of 5 ends at 1.
int32_t corrected_low_number(int32_t K1, int32_t N, LeastLowNumber least) {
  const int32_t lowest = static_cast<int32_t>(least);
  if (K1 < lowest) K1 = lowest;
  if (K1 > N - 1) K1 = N - 1;
  return K1;
}

int32_t corrected_high_number(int32_t K2, int32_t K1, int32_t N) {
  // A corrected K1 is at most N - 1, so K1 + 1 neither overflows nor passes N. The cap below
  // therefore acts only on a K2 given above N, and K2 stays greater than K1.
  if (K2 <= K1) K2 = K1 + 1;
  if (K2 > N) K2 = N;
  return K2;
}

LevelCorrection corrected_acceptance_level(double one_minus_alpha) {
  LevelCorrection result{one_minus_alpha, false};
  if (result.value > 1.0) result.value = 1.0;
  if (result.value < 0.5) {
    result.value = 0.5;
    result.warning = true;
  }
  return result;
}

LevelCorrection corrected_rejection_level(double one_minus_beta, double alpha) {
  LevelCorrection result{one_minus_beta, false};
  if (result.value > 1.0) result.value = 1.0;
  // This has to precede the 0.5 test: with alpha 0.5, a given 0.2 is already 0.5 when that test
  // runs, so the warning stays off.
  if (result.value < alpha) result.value = alpha;
  if (result.value < 0.5) {
    result.value = 0.5;
    result.warning = true;
  }
  return result;
}

RatioLimits ratio_limits(double one_minus_alpha, double one_minus_beta) {
  const double alpha = 1.0 - one_minus_alpha;
  const double beta = 1.0 - one_minus_beta;
  RatioLimits limits;
  // Set beforehand so that alpha 0 never reaches the division. The other quotient needs no such
  // guard after correction, since 1-alpha is then at least 0.5.
  limits.reject_limit = kInfiniteRatio;
  if (alpha > 0.0) limits.reject_limit = one_minus_beta / alpha;
  limits.accept_limit = beta / one_minus_alpha;
  return limits;
}

CorrectedParameters corrected_parameters(const RawParameters& raw, LeastLowNumber least) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  CorrectedParameters result;
  LotParameters& p = result.params;
  // Records nothing when the value is unchanged, so callers below can report each parameter
  // unconditionally. Counts pass through double without loss, which keeps the comparison exact for
  // them.
  auto changed = [&](Field field, CorrectionRule rule, double given, double used, double low,
                     double high) {
    if (given != used) result.corrections.push_back({field, rule, given, used, low, high});
  };
  p.N = corrected_lot_size(raw.N);
  changed(Field::kN, CorrectionRule::kLotAtLeast2, raw.N, p.N, 2, kInfinity);
  p.K1 = corrected_low_number(raw.K1, p.N, least);
  changed(Field::kK1, CorrectionRule::kK1Range, raw.K1, p.K1, static_cast<int32_t>(least), p.N - 1);
  p.K2 = corrected_high_number(raw.K2, p.K1, p.N);
  changed(Field::kK2, CorrectionRule::kK2Range, raw.K2, p.K2, p.K1 + 1, p.N);

  const LevelCorrection acceptance = corrected_acceptance_level(raw.one_minus_alpha);
  p.one_minus_alpha = acceptance.value;
  if (acceptance.warning) {
    changed(Field::kAccept, CorrectionRule::kAcceptanceWarning, raw.one_minus_alpha,
            p.one_minus_alpha, 0.5, 1.0);
  } else {
    // Without a warning only the cap at 1 can have changed the level, so a level already in range
    // adds no record.
    changed(Field::kAccept, CorrectionRule::kProbabilityAtMost1, raw.one_minus_alpha,
            p.one_minus_alpha, -kInfinity, 1.0);
  }
  // Taken from the corrected level, because the rejection level is floored at this alpha: 1.3 is
  // capped to 1.0 and gives alpha 0, not -0.3.
  p.alpha = 1.0 - p.one_minus_alpha;

  const LevelCorrection rejection = corrected_rejection_level(raw.one_minus_beta, p.alpha);
  p.one_minus_beta = rejection.value;
  if (rejection.warning) {
    // The cap at 1 and the floor at alpha both leave the warning unset, so the raw value tells
    // them apart: 1.2 was capped, while 0.2 with alpha 0.5 was raised.
    changed(Field::kReject, CorrectionRule::kRejectionWarning, raw.one_minus_beta, p.one_minus_beta,
            0.5, 1.0);
  } else if (raw.one_minus_beta > 1.0) {
    changed(Field::kReject, CorrectionRule::kProbabilityAtMost1, raw.one_minus_beta,
            p.one_minus_beta, -kInfinity, 1.0);
  } else {
    changed(Field::kReject, CorrectionRule::kAtLeastAlpha, raw.one_minus_beta, p.one_minus_beta,
            p.alpha, 1.0);
  }
  p.beta = 1.0 - p.one_minus_beta;

  const RatioLimits limits = ratio_limits(p.one_minus_alpha, p.one_minus_beta);
  p.reject_limit = limits.reject_limit;
  p.accept_limit = limits.accept_limit;

  // With only one exact level present, p.exact is left as it was initialized. Beta is complemented
  // after clamping, in exact decimals, so it doesn't inherit the rounding of the double
  // subtraction above.
  if (raw.exact_one_minus_alpha && raw.exact_one_minus_beta) {
    const ExactDecimal half = ExactDecimal::fraction(5, 1);
    const ExactDecimal one = ExactDecimal::whole(1);
    p.exact = ExactLevels{
        .one_minus_alpha = clamped(*raw.exact_one_minus_alpha, half, one),
        .beta = one_minus(clamped(*raw.exact_one_minus_beta, half, one)),
    };
  }
  return result;
}

}  // namespace kestor
