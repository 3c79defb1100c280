// The records that the run frame, the plan searches and the reports share:
// the corrected parameters of a lot, the state of the classic plan search and
// how a search ended.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "text/exact_decimal.h"

namespace kestor {

/// Sentinel of `lan`: the sample size has no acceptance number.
inline constexpr int16_t kNoAcceptance = -1;
/// Sentinel of `srn`: the sample size has no rejection number.
inline constexpr int16_t kNoRejection = 9999;
/// The value of an infinite ratio, and of A when alpha is 0.
inline constexpr double kInfiniteRatio = 9999.999;

/// The two levels that a plan's tails are held to, exactly as they were
/// typed and corrected: P(accept | K1) >= one_minus_alpha and
/// P(accept | K2) <= beta, each the exact decimal of which the record's
/// double is the nearest.
struct ExactLevels {
  ExactDecimal one_minus_alpha;
  ExactDecimal beta;
  friend bool operator==(const ExactLevels&, const ExactLevels&) = default;
};

/// What the classic record holds in their place: nothing.
struct NoExactLevels {
  friend bool operator==(const NoExactLevels&, const NoExactLevels&) = default;
};

/// The parameters of a lot, corrected as the dialogue corrects them, and the
/// two limits derived from them: 2 <= N, 1 <= K1 < K2 <= N (0 <= K1 where
/// kestor-oc takes K1 = 0; the classic search never sees it),
/// 0.5 <= one_minus_alpha <= 1, 0.5 <= one_minus_beta <= 1, B <= 1 <= A.
/// `Count` holds the three counts: 16 bits for the classic search, 32 for
/// the exact search and the evaluations.
template <typename Count>
struct LotRecord {
  Count N = 0;
  Count K1 = 0;
  Count K2 = 0;
  double one_minus_alpha = 0.0;
  double alpha = 0.0;
  double one_minus_beta = 0.0;
  double beta = 0.0;
  double reject_limit = 0.0;  ///< A: reject K1 when SPR >= A.
  double accept_limit = 0.0;  ///< B: accept K1 when SPR <= B.
  /// The levels as typed, where a lot of 32-bit counts was read from text;
  /// absent otherwise, and then the doubles are the levels. The classic
  /// 16-bit record holds nothing here and keeps its plain layout.
  [[no_unique_address]] std::conditional_t<(sizeof(Count) > 2), std::optional<ExactLevels>,
                                           NoExactLevels>
      exact{};
};

/// The classic search's record: the five answers of the dialogue,
/// corrected, and the two limits, in 16-bit counts.
using PlanParameters = LotRecord<int16_t>;
static_assert(std::is_trivially_copyable_v<PlanParameters> &&
                  sizeof(PlanParameters) == 3 * sizeof(int16_t) + 2 + 6 * sizeof(double),
              "the classic record holds its counts and doubles alone");
/// A lot of any size a 32-bit count holds.
using LotParameters = LotRecord<int32_t>;

/// `lot` with its counts in `To`; the probabilities and limits unchanged,
/// the exact levels kept where `To`'s record holds them.
/// REQUIRES: each count fits in `To`.
template <typename To, typename From>
LotRecord<To> with_counts(const LotRecord<From>& lot) {
  LotRecord<To> record{.N = static_cast<To>(lot.N),
                       .K1 = static_cast<To>(lot.K1),
                       .K2 = static_cast<To>(lot.K2),
                       .one_minus_alpha = lot.one_minus_alpha,
                       .alpha = lot.alpha,
                       .one_minus_beta = lot.one_minus_beta,
                       .beta = lot.beta,
                       .reject_limit = lot.reject_limit,
                       .accept_limit = lot.accept_limit};
  if constexpr (std::is_same_v<decltype(record.exact), decltype(lot.exact)>) {
    record.exact = lot.exact;
  }
  return record;
}

/// The largest lot the classic 16-bit search takes.
inline constexpr int32_t kClassicLotLimit = 32767;

/// The lot's parameters in the classic search's 16-bit form.
/// REQUIRES: lot.N <= kClassicLotLimit.
inline PlanParameters classic_parameters(const LotParameters& lot) {
  return with_counts<int16_t>(lot);
}

/// How a plan search ended, the classic one or a design's.
enum class DesignEnd : int8_t {
  /// The plan closes at its last sample size: there the rejection number is
  /// one above the acceptance number.
  kComplete,
  /// The search stopped with the plan still open after the last sample size
  /// it judged: for a design, the lot's size N. The classic search stops so
  /// at sample size 32767, where its 16-bit counts end (state.aborted is 1
  /// then), or before a sample size its observer refuses; its design refuses
  /// N + 1.
  kLotEnd,
  /// A capacity of the classic ratio arithmetic ran out; state.aborted is 1.
  kExhausted,
  /// No plan of the design's form meets both risks within the largest sample
  /// size asked for; the plan is empty and `least_max_n` of the design says
  /// what would do.
  kInfeasible,
};

/// The plan search's state, read by the reports and by the finish sequence.
/// Every field is 0 until the search sets it.
struct PlanState {
  int16_t n = 0;        ///< The current sample size.
  int16_t d = 0;        ///< Step of the defect loop: it evaluates d + 1 nonconforming items.
  double spr = 0.0;     ///< The ratio last computed.
  int16_t lan = 0;      ///< Largest accepting count of this sample size, or kNoAcceptance.
  int16_t srn = 0;      ///< Last rejecting count of this sample size, or kNoRejection.
  int16_t maxlan = 0;   ///< Largest `lan` of this sample size, counting from 0.
  int16_t minsrn = 0;   ///< Smallest `srn` of this sample size, counting from 9999.
  int16_t aborted = 0;  ///< 1 once a capacity of the arithmetic has ended the run.
};

}  // namespace kestor
