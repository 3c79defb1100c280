// Smallest-prime-factor table of the positive 16-bit range, sieved once.
#include "engine/prime_table.h"

namespace kestor {

namespace {

std::array<int16_t, 32768> sieve() {
  std::array<int16_t, 32768> table;
  table.fill(-1);
  for (int index = kPrimeCount - 1; index >= 0; --index) {
    // Descending order leaves each entry with its smallest table prime.
    const int p = kPrimeTable[index];
    for (int multiple = p; multiple < 32768; multiple += p) {
      table[multiple] = static_cast<int16_t>(index);
    }
  }
  return table;
}

}  // namespace

const std::array<int16_t, 32768>& smallest_factor_index() {
  static const std::array<int16_t, 32768> table = sieve();
  return table;
}

}  // namespace kestor
