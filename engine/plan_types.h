// The records that the run frame, the plan search and the two reports share:
// the corrected plan parameters and the state of the plan search.
#pragma once

#include <cstdint>

namespace kestor {

/// Sentinel of `lan`: the sample size has no acceptance number.
inline constexpr int16_t kNoAcceptance = -1;
/// Sentinel of `srn`: the sample size has no rejection number.
inline constexpr int16_t kNoRejection = 9999;
/// The value of an infinite ratio, and of A when alpha is 0.
inline constexpr double kInfiniteRatio = 9999.999;

/// The five answers of the dialogue, corrected, and the two limits derived
/// from them. After the dialogue: 2 <= N, 1 <= K1 < K2 <= N,
/// 0.5 <= one_minus_alpha <= 1, 0.5 <= one_minus_beta <= 1, B <= 1 <= A.
struct PlanParameters {
  int16_t N = 0;
  int16_t K1 = 0;
  int16_t K2 = 0;
  double one_minus_alpha = 0.0;
  double alpha = 0.0;
  double one_minus_beta = 0.0;
  double beta = 0.0;
  double reject_limit = 0.0;  ///< A: reject K1 when SPR >= A.
  double accept_limit = 0.0;  ///< B: accept K1 when SPR <= B.
};

/// The parameters of a lot of any size a 32-bit count holds, corrected as
/// the dialogue corrects them, with the same limits: 2 <= N, 1 <= K1 < K2 <= N.
struct LotParameters {
  int32_t N = 0;
  int32_t K1 = 0;
  int32_t K2 = 0;
  double one_minus_alpha = 0.0;
  double alpha = 0.0;
  double one_minus_beta = 0.0;
  double beta = 0.0;
  double reject_limit = 0.0;  ///< A: reject K1 when SPR >= A.
  double accept_limit = 0.0;  ///< B: accept K1 when SPR <= B.
};

/// The largest lot the classic 16-bit search takes.
inline constexpr int32_t kClassicLotLimit = 32767;

/// The lot's parameters in the classic search's 16-bit form.
/// REQUIRES: lot.N <= kClassicLotLimit.
inline PlanParameters classic_parameters(const LotParameters& lot) {
  PlanParameters p;
  p.N = static_cast<int16_t>(lot.N);
  p.K1 = static_cast<int16_t>(lot.K1);
  p.K2 = static_cast<int16_t>(lot.K2);
  p.one_minus_alpha = lot.one_minus_alpha;
  p.alpha = lot.alpha;
  p.one_minus_beta = lot.one_minus_beta;
  p.beta = lot.beta;
  p.reject_limit = lot.reject_limit;
  p.accept_limit = lot.accept_limit;
  return p;
}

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
