// BigInt backed by Boost.Multiprecision's header-only cpp_int.
#include <boost/multiprecision/cpp_int.hpp>

#include "engine/big_int.h"

namespace kestor {

// Keeps the number in a heap-allocated cpp_int, which grows as needed, so sums, products and
// shifts do not wrap. Arithmetic changes that value in place; quotient() fills a fresh BigInt. A
// move leaves the source with a null rep_, after which it may only be destroyed or assigned to.
struct BigInt::Rep {
  boost::multiprecision::cpp_int value;
};

BigInt::BigInt() : rep_(std::make_unique<Rep>()) {}
BigInt::BigInt(uint64_t value) : BigInt() { rep_->value = value; }
// Defaulted here because unique_ptr can delete Rep only where Rep is a complete type.
BigInt::~BigInt() = default;
BigInt::BigInt(const BigInt& other) : rep_(std::make_unique<Rep>(*other.rep_)) {}
BigInt& BigInt::operator=(const BigInt& other) {
  if (this != &other) rep_ = std::make_unique<Rep>(*other.rep_);
  return *this;
}
BigInt::BigInt(BigInt&& other) noexcept = default;
BigInt& BigInt::operator=(BigInt&& other) noexcept = default;

BigInt& BigInt::operator+=(const BigInt& other) {
  rep_->value += other.rep_->value;
  return *this;
}

BigInt& BigInt::operator*=(const BigInt& other) {
  rep_->value *= other.rep_->value;
  return *this;
}

BigInt& BigInt::operator*=(uint64_t factor) {
  rep_->value *= factor;
  return *this;
}

BigInt& BigInt::operator<<=(uint32_t bits) {
  rep_->value <<= bits;
  return *this;
}

BigInt BigInt::quotient(const BigInt& divisor) const {
  BigInt q;
  q.rep_->value = rep_->value / divisor.rep_->value;
  return q;
}

uint64_t BigInt::bit_length() const {
  // msb() counts from 0 and rejects zero, hence the separate case: 5 is 101 in binary, msb 2,
  // length 3.
  return rep_->value.is_zero() ? 0 : boost::multiprecision::msb(rep_->value) + 1;
}

uint64_t BigInt::to_uint64() const { return static_cast<uint64_t>(rep_->value); }

int compare(const BigInt& a, const BigInt& b) {
  const int c = a.rep_->value.compare(b.rep_->value);
  return (c > 0) - (c < 0);
}

const char* BigInt::backend() { return "boost"; }

}  // namespace kestor
