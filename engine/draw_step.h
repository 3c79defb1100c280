// One draw of the forward recursions over a plan's undecided counts: the
// evaluation (engine/oc_curve.cc) and the bounded risk passes
// (engine/plan_risks.cc) share it, so both carry the same probabilities.
#pragma once

#include <cstdint>

namespace kestor {

/// The probability of count `d` after a draw out of `left` items, k of the
/// lot's nonconforming, from the probabilities `stay_from` of d and
/// `move_from` of d - 1 before it, one of the two ways in certain: all that
/// is left nonconforming, or all conforming. The certain way carries its
/// probability on unchanged, exactly; `inverse` is 1 / left.
inline double certain_draw(double stay_from, double move_from, int64_t d, int64_t left, int64_t k,
                           double inverse) {
  const int64_t conforming = left - k + d;
  const int64_t nonconforming = k - d + 1;
  const double stay = conforming == left ? 1.0 : static_cast<double>(conforming) * inverse;
  const double move = nonconforming == left ? 1.0 : static_cast<double>(nonconforming) * inverse;
  return stay_from * stay + move_from * move;
}

/// Draws item `size` = n + 1 out of the `left` = N - n items still in the
/// lot, k of the lot's items nonconforming: `to[d]` for d in new_lo..new_hi
/// receives the probability of d nonconforming after the draw, from the
/// probabilities `from[d]` and `from[d - 1]` before it. From (n, d) a
/// conforming item is drawn with probability (left - (k - d)) / left, from
/// (n, d - 1) a nonconforming one with (k - d + 1) / left. A certain draw
/// (all that is left nonconforming, or all conforming) carries its state's
/// probability on unchanged, exactly: it can only be the draw into d = k or
/// into d = size - (N - k), the interval's ends.
/// REQUIRES: from[d] is set for d in new_lo - 1..new_hi, 0 where no state is.
inline void draw_next_item(const double* from, double* to, int64_t new_lo, int64_t new_hi,
                           int64_t size, int64_t left, int64_t N, int64_t k) {
  const double inverse = 1.0 / static_cast<double>(left);
  for (int64_t d = new_lo; d <= new_hi; ++d) {
    to[d] = from[d] * (static_cast<double>(left - k + d) * inverse) +
            from[d - 1] * (static_cast<double>(k - d + 1) * inverse);
  }
  auto exact = [&](int64_t d) { to[d] = certain_draw(from[d], from[d - 1], d, left, k, inverse); };
  if (k <= new_hi && k >= new_lo) exact(k);
  if (size - (N - k) >= new_lo && size - (N - k) <= new_hi) exact(size - (N - k));
}

}  // namespace kestor
