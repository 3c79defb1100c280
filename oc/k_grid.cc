// The grid of k for large lots.
#include "oc/k_grid.h"

#include <algorithm>

namespace kestor {

std::vector<int32_t> evaluation_lots(const LotParameters& p) {
  const int64_t N = p.N;
  std::vector<int32_t> lots;
  if (N <= kEveryKLimit) {
    for (int64_t k = 0; k <= N; ++k) lots.push_back(static_cast<int32_t>(k));
    return lots;
  }
  // The near windows, merged when they overlap: [first, last] each.
  std::vector<std::pair<int64_t, int64_t>> near;
  for (const int64_t K : {int64_t{p.K1}, int64_t{p.K2}}) {
    const int64_t first = std::max<int64_t>(0, K - kGridNear);
    const int64_t last = std::min(N, K + kGridNear);
    if (!near.empty() && first <= near.back().second + 1) {
      near.back().second = last;
    } else {
      near.emplace_back(first, last);
    }
  }
  int64_t near_count = 0;
  for (const auto& [first, last] : near) near_count += last - first + 1;
  // The others are the k outside the windows, taken at evenly spaced ranks
  // among themselves: rank j is k = j plus the window sizes below it.
  const int64_t others = N + 1 - near_count;
  const int64_t wanted = kGridSize - near_count;
  auto other_k = [&](int64_t rank) {
    int64_t k = rank;
    for (const auto& [first, last] : near) {
      if (k >= first) k += last - first + 1;
    }
    return k;
  };
  for (int64_t i = 0; i < wanted; ++i) {
    // Rounded to the nearest rank; `others` is far above `wanted`, so the
    // ranks are distinct.
    const int64_t rank = (2 * i * (others - 1) + (wanted - 1)) / (2 * (wanted - 1));
    lots.push_back(static_cast<int32_t>(other_k(rank)));
  }
  for (const auto& [first, last] : near) {
    for (int64_t k = first; k <= last; ++k) lots.push_back(static_cast<int32_t>(k));
  }
  std::sort(lots.begin(), lots.end());
  return lots;
}

}  // namespace kestor
