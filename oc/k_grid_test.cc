/*
 * Checks evaluation_lots on both sides of kEveryKLimit. Up to the limit the result must be each k
 * in turn; above it, the tests rebuild the windows around K1 and K2 independently, then check
 * size, order, ends, window members and the spacing of the rest.
 */
#include "oc/k_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <vector>

namespace kestor {
namespace {

LotParameters lot(int32_t N, int32_t K1, int32_t K2) {
  LotParameters p;
  p.N = N;
  p.K1 = K1;
  p.K2 = K2;
  return p;
}

TEST(KGridTest, EveryKUpToTheLimit) {
  for (const int32_t N : {2, 100, kEveryKLimit}) {
    const std::vector<int32_t> lots = evaluation_lots(lot(N, 1, 2));
    ASSERT_EQ(lots.size(), static_cast<std::size_t>(N) + 1);
    for (int32_t k = 0; k <= N; ++k) ASSERT_EQ(lots[static_cast<std::size_t>(k)], k);
  }
}

TEST(KGridTest, LargeLotsGetTheNearKAndAnEvenSpread) {
  // Windows apart, clipped at 0 and at N, overlapping, and the largest lot.
  const LotParameters cases[] = {
      lot(kEveryKLimit + 1, 300, 1500), lot(1000000, 10000, 50000), lot(1000000, 3, 999990),
      lot(50000, 1000, 1030),           lot(50000, 20, 21),         lot(2147483647, 1, 2147483647),
  };
  for (const LotParameters& p : cases) {
    SCOPED_TRACE(testing::Message() << "N " << p.N << ", K1 " << p.K1 << ", K2 " << p.K2);
    const std::vector<int32_t> lots = evaluation_lots(p);
    ASSERT_EQ(lots.size(), static_cast<std::size_t>(kGridSize));
    ASSERT_TRUE(std::is_sorted(lots.begin(), lots.end()));
    ASSERT_EQ(std::adjacent_find(lots.begin(), lots.end()), lots.end());
    EXPECT_EQ(lots.front(), 0);
    EXPECT_EQ(lots.back(), p.N);
    std::set<int32_t> near;
    // Counted in 64 bits because K2 + kGridNear passes the int32_t range when K2 is 2147483647.
    for (const int64_t K : {int64_t{p.K1}, int64_t{p.K2}}) {
      for (int64_t k = K - kGridNear; k <= K + kGridNear; ++k) {
        if (k >= 0 && k <= p.N) near.insert(static_cast<int32_t>(k));
      }
    }
    for (const int32_t k : near) {
      ASSERT_TRUE(std::binary_search(lots.begin(), lots.end(), k)) << k;
    }
    // The others, counted among the k outside the windows, lie at evenly
    // spaced ranks: every gap is the same to within one.
    std::vector<int64_t> ranks;
    for (const int32_t k : lots) {
      if (near.contains(k)) continue;
      // Subtracting the window members below k closes the windows up: with 950..1080 taken out, k
      // = 949 has rank 949 and k = 1081 has rank 1081 - 131 = 950.
      ranks.push_back(k - std::distance(near.begin(), near.lower_bound(k)));
    }
    // With fewer than two ranks the loop would find no gap and the last check would pass without
    // testing anything.
    ASSERT_GE(ranks.size(), 2u);
    int64_t smallest = INT64_MAX, largest = 0;
    for (std::size_t i = 1; i < ranks.size(); ++i) {
      smallest = std::min(smallest, ranks[i] - ranks[i - 1]);
      largest = std::max(largest, ranks[i] - ranks[i - 1]);
    }
    EXPECT_LE(largest - smallest, 1);
  }
}

}  // namespace
}  // namespace kestor
