// The exact integers of the exact plan search's rare exact comparisons: one
// small non-negative integer type, backed by GMP natively and by
// Boost.Multiprecision's header-only cpp_int where GMP is absent (the
// browser build). The build option KESTOR_BIGINT=gmp|boost picks the
// backend; both give the same values, and the engine tests run on either.
#pragma once

#include <cstdint>
#include <memory>

namespace kestor {

class BigInt {
 public:
  /// Zero.
  BigInt();
  explicit BigInt(uint64_t value);
  ~BigInt();
  BigInt(const BigInt& other);
  BigInt& operator=(const BigInt& other);
  BigInt(BigInt&& other) noexcept;
  BigInt& operator=(BigInt&& other) noexcept;

  BigInt& operator+=(const BigInt& other);
  BigInt& operator*=(const BigInt& other);
  BigInt& operator*=(uint64_t factor);
  BigInt& operator<<=(uint32_t bits);

  /// The integer part of this / divisor. REQUIRES: divisor is not 0.
  BigInt quotient(const BigInt& divisor) const;
  /// The number of bits: 0 for 0, else floor(log2(this)) + 1.
  uint64_t bit_length() const;
  /// The value. REQUIRES: bit_length() <= 64.
  uint64_t to_uint64() const;

  /// -1, 0 or 1 as a is below, equal to or above b.
  friend int compare(const BigInt& a, const BigInt& b);

  /// The name of the backend: "gmp" or "boost".
  static const char* backend();

 private:
  struct Rep;
  std::unique_ptr<Rep> rep_;
};

}  // namespace kestor
