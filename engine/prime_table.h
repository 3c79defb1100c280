// The primes below 10000, in which every ratio of the plan search is held.
#pragma once

#include <array>
#include <cstdint>

namespace kestor {

/// Number of primes below 10000.
inline constexpr int kPrimeCount = 1229;

/// The largest prime of the table.
inline constexpr int16_t kLastTablePrime = 9973;

namespace detail {

constexpr std::array<int16_t, kPrimeCount> make_prime_table() {
  std::array<bool, 10000> composite{};
  std::array<int16_t, kPrimeCount> primes{};
  int count = 0;
  for (int i = 2; i < 10000; ++i) {
    if (composite[i]) continue;
    primes[count++] = static_cast<int16_t>(i);
    for (int j = i * i; j < 10000; j += i) composite[j] = true;
  }
  return primes;
}

}  // namespace detail

/// PrimeTable: the 1229 primes below 10000 in ascending order; a position in
/// it is a "prime index" (0 holds 2, 1228 holds 9973).
inline constexpr std::array<int16_t, kPrimeCount> kPrimeTable = detail::make_prime_table();

static_assert(kPrimeTable[0] == 2 && kPrimeTable[1] == 3 && kPrimeTable[kPrimeCount - 1] == 9973);

}  // namespace kestor
