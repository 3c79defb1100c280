// The primes below 10000, in which every ratio of the plan search is held,
// and a smallest-prime-factor table over the positive 16-bit integers that
// splits a factor into those primes without trial division.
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

/// For every value 2..32767: the prime index of its smallest prime factor, or
/// -1 when that factor lies beyond the table (the value is then itself a prime
/// from 10007 to 32749, since any composite below 32768 has a factor below 182).
/// Splitting by this table visits the same primes in the same order as trial
/// division through kPrimeTable from a resume index.
const std::array<int16_t, 32768>& smallest_factor_index();

}  // namespace kestor
