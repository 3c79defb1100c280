// BigInt backed by GMP's mpz_t.
#include <gmp.h>

#include "engine/big_int.h"

namespace kestor {

// Keeps the number in an mpz_t whose limbs Rep owns, from mpz_init to mpz_clear. Copying a BigInt
// copies the limbs, while moving hands over the pointer and leaves the source fit only for
// destruction or assignment. Values cross between uint64_t and GMP in 32-bit halves, so the
// results do not depend on the width of unsigned long.
struct BigInt::Rep {
  Rep() { mpz_init(value); }
  Rep(const Rep& other) { mpz_init_set(value, other.value); }
  Rep& operator=(const Rep&) = delete;
  ~Rep() { mpz_clear(value); }
  mpz_t value;
};

namespace {

void set_uint64(mpz_t z, uint64_t v) {
  // mpz_set_ui takes an unsigned long, which may be 32 bits wide.
  mpz_set_ui(z, static_cast<unsigned long>(v >> 32));
  // For v = 0x500000007, z goes from 5 to 5 * 2^32, and then 7 is added.
  mpz_mul_2exp(z, z, 32);
  mpz_add_ui(z, z, static_cast<unsigned long>(v & 0xffffffffu));
}

}  // namespace

BigInt::BigInt() : rep_(std::make_unique<Rep>()) {}
BigInt::BigInt(uint64_t value) : BigInt() { set_uint64(rep_->value, value); }
BigInt::~BigInt() = default;
BigInt::BigInt(const BigInt& other) : rep_(std::make_unique<Rep>(*other.rep_)) {}
BigInt& BigInt::operator=(const BigInt& other) {
  if (this != &other) rep_ = std::make_unique<Rep>(*other.rep_);
  return *this;
}
BigInt::BigInt(BigInt&& other) noexcept = default;
BigInt& BigInt::operator=(BigInt&& other) noexcept = default;

BigInt& BigInt::operator+=(const BigInt& other) {
  mpz_add(rep_->value, rep_->value, other.rep_->value);
  return *this;
}

BigInt& BigInt::operator*=(const BigInt& other) {
  mpz_mul(rep_->value, rep_->value, other.rep_->value);
  return *this;
}

BigInt& BigInt::operator*=(uint64_t factor) {
  // A factor within 32 bits fits any unsigned long; a larger one takes the BigInt product.
  if (factor <= 0xffffffffu) {
    mpz_mul_ui(rep_->value, rep_->value, static_cast<unsigned long>(factor));
  } else {
    *this *= BigInt(factor);
  }
  return *this;
}

BigInt& BigInt::operator<<=(uint32_t bits) {
  mpz_mul_2exp(rep_->value, rep_->value, bits);
  return *this;
}

BigInt BigInt::quotient(const BigInt& divisor) const {
  BigInt q;
  mpz_fdiv_q(q.rep_->value, rep_->value, divisor.rep_->value);
  return q;
}

uint64_t BigInt::bit_length() const {
  // mpz_sizeinbase gives 1 for zero, so zero is answered apart; in base 2 it is otherwise exact.
  return mpz_sgn(rep_->value) == 0 ? 0 : mpz_sizeinbase(rep_->value, 2);
}

uint64_t BigInt::to_uint64() const {
  uint64_t result = 0;
  // High half first: for 2^32 + 5 the first pass yields 1, the second masks the value to 5, giving
  // (1 << 32) | 5.
  for (int i = 1; i >= 0; --i) {
    mpz_t part;
    mpz_init(part);
    mpz_fdiv_q_2exp(part, rep_->value, 32u * i);
    result = (result << 32) | (mpz_get_ui(part) & 0xffffffffu);
    mpz_clear(part);
  }
  return result;
}

int compare(const BigInt& a, const BigInt& b) {
  const int c = mpz_cmp(a.rep_->value, b.rep_->value);
  return (c > 0) - (c < 0);
}

const char* BigInt::backend() { return "gmp"; }

}  // namespace kestor
