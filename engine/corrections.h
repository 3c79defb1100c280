// The corrections that bring the five plan parameters into a usable range,
// and the two limits of the ratio derived from them. Pure functions, applied
// in the order of the dialogue: N, K1, K2, 1-alpha, 1-beta, then the limits.
// Each takes the corrected values of the parameters before it. Counts are
// 32-bit: kestor's 16-bit answers and kestor-oc's lots of any size are
// corrected alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/plan_types.h"

namespace kestor {

/// The lot size: below 2 gives 2. There is no upper correction.
int32_t corrected_lot_size(int32_t N);

/// The least low number a lot takes: kestor's dialogue raises K1 to 1;
/// kestor-oc and the page take K1 = 0, the lot that is accepted only when it
/// holds no nonconforming item.
enum class LeastLowNumber : int8_t { kOne = 1, kZero = 0 };

/// The low number: below the least gives the least (1 unless asked
/// otherwise); then above N - 1 gives N - 1. REQUIRES: N corrected.
int32_t corrected_low_number(int32_t K1, int32_t N, LeastLowNumber least = LeastLowNumber::kOne);

/// The high number: at most K1 gives K1 + 1; then above N gives N.
/// REQUIRES: N and K1 corrected.
int32_t corrected_high_number(int32_t K2, int32_t K1, int32_t N);

/// A corrected probability and whether the correction carries the dialogue's
/// warning that the level is usually chosen to be large.
struct LevelCorrection {
  double value = 0.0;
  bool warning = false;
};

/// 1-alpha: above 1.0 gives 1.0; then below 0.5 gives 0.5 with the
/// acceptance-level warning.
LevelCorrection corrected_acceptance_level(double one_minus_alpha);

/// 1-beta: above 1.0 gives 1.0; then below `alpha` gives `alpha`; then below
/// 0.5 gives 0.5 with the rejection-level warning. With alpha 0.5 an answer
/// below 0.5 is raised by the floor at alpha and draws no warning.
/// REQUIRES: alpha = 1.0 - the corrected 1-alpha.
LevelCorrection corrected_rejection_level(double one_minus_beta, double alpha);

/// The two limits of the ratio: A = 1-beta / alpha, or 9999.999 when alpha
/// is 0; B = beta / 1-alpha.
struct RatioLimits {
  double reject_limit = 0.0;  ///< A
  double accept_limit = 0.0;  ///< B
};
RatioLimits ratio_limits(double one_minus_alpha, double one_minus_beta);

/// The parameters as given, before any correction.
struct RawParameters {
  int32_t N = 0;
  int32_t K1 = 0;
  int32_t K2 = 0;
  double one_minus_alpha = 0.0;
  double one_minus_beta = 0.0;
  /// The two levels exactly as typed, where they were read from text (the
  /// doubles are then the nearest to them); the corrections bring them into
  /// range as they do the doubles, into the lot's exact levels.
  std::optional<ExactDecimal> exact_one_minus_alpha{};
  std::optional<ExactDecimal> exact_one_minus_beta{};
};

/// The five parameters, in the order the dialogue asks for them and the
/// command line takes them.
enum class Field : uint8_t { kN, kK1, kK2, kAccept, kReject };
inline constexpr std::size_t kFieldCount = 5;

/// The rule by which a correction changed a value.
enum class CorrectionRule : uint8_t {
  kLotAtLeast2,         ///< N below 2 raised to 2.
  kK1Range,             ///< K1 brought into 1..N - 1 (0..N - 1 where K1 = 0 is taken).
  kK2Range,             ///< K2 brought into K1 + 1..N.
  kProbabilityAtMost1,  ///< A level above 1 capped at 1.
  kAcceptanceWarning,   ///< 1-alpha below 0.5 raised to 0.5, with the warning.
  kRejectionWarning,    ///< 1-beta below 0.5 raised to 0.5, with the warning.
  kAtLeastAlpha,        ///< 1-beta below alpha raised to alpha.
};

/// One value that the corrections changed. Counts are held exactly.
struct Correction {
  Field field = Field::kN;
  CorrectionRule rule = CorrectionRule::kLotAtLeast2;
  double given = 0.0;  ///< The value as given.
  double used = 0.0;   ///< The value the run uses.
  /// The range the rule asks for, an open end infinite: 2.. for the lot,
  /// 1..N - 1 (or 0..N - 1) for K1, K1 + 1..N for K2, ..1 for a probability capped at 1,
  /// 0.5..1 with a warning, alpha..1 for 1-beta raised to alpha.
  double low = 0.0;
  double high = 0.0;
  friend bool operator==(const Correction&, const Correction&) = default;
};

/// Applies every correction in the dialogue's order and derives alpha, beta
/// and the limits, and lists each value changed, in the order of the
/// values; a value changes by at most one rule. Where both levels were typed,
/// their exact values are corrected alike: each into 0.5..1 (the floor of
/// 1-beta at alpha lies at or below 0.5 and never decides it), alpha and
/// beta their complements; the doubles are the nearest to them.
struct CorrectedParameters {
  LotParameters params;
  std::vector<Correction> corrections;
};
CorrectedParameters corrected_parameters(const RawParameters& raw,
                                         LeastLowNumber least = LeastLowNumber::kOne);

}  // namespace kestor
