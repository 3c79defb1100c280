// Which lots kestor-oc evaluates: every k = 0..N while that stays under
// about a second, and for larger lots a grid that holds every k near K1 and
// K2, where the operating characteristic turns, and spreads the rest evenly.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/plan_types.h"

namespace kestor {

/// The largest lot whose every k is evaluated.
inline constexpr int32_t kEveryKLimit = 20000;
/// How many values of k the grid of a larger lot holds.
inline constexpr int32_t kGridSize = 1001;
/// The grid holds every k within this distance of K1 and of K2.
inline constexpr int32_t kGridNear = 50;

/// The lots to evaluate, by rising k: 0..N for N <= kEveryKLimit; above it
/// kGridSize values, every k within kGridNear of K1 and of K2 and the others
/// evenly spaced over the remaining k of 0..N, 0 and N among them.
/// REQUIRES: `params` corrected.
std::vector<int32_t> evaluation_lots(const LotParameters& params);

}  // namespace kestor
