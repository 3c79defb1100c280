/*
 * Runs the same random operations through BigInt and GMP's mpz_class and compares the outcomes,
 * then checks fixed values around zero and the 64-bit limit. Since to_uint64() takes at most 64
 * bits, larger results are compared by length and by their leading bits.
 */
#include "engine/big_int.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>

namespace kestor {
namespace {

mpz_class to_mpz(uint64_t v) {
  mpz_class z(static_cast<unsigned long>(v >> 32));
  z <<= 32;
  z += static_cast<unsigned long>(v & 0xffffffffu);
  return z;
}

/// The same products, shifts and quotients in BigInt and in GMP's mpz_class,
/// compared through their top 64 bits, their lengths and their order.
TEST(BigIntTest, AgreesWithGmpOnProductsShiftsAndQuotients) {
  // The fixed seed repeats the same operands on every run.
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    BigInt x(1), y(1);
    mpz_class gx(1), gy(1);
    const int factors = 1 + trial % 40;
    for (int i = 0; i < factors; ++i) {
      // The random shift varies the operand's size from 64 bits down to 1 or even zero, so x can
      // become zero.
      const uint64_t a = random() >> (random() % 64);
      const uint64_t b = random() >> (random() % 64);
      x *= a;
      gx *= to_mpz(a);
      // The low bit set keeps y above zero, as it later serves as the divisor.
      y *= BigInt(b | 1);
      gy *= to_mpz(b | 1);
    }
    const uint32_t shift = static_cast<uint32_t>(random() % 300);
    x <<= shift;
    gx <<= shift;
    SCOPED_TRACE(trial);
    ASSERT_EQ(x.bit_length(), gx == 0 ? 0 : mpz_sizeinbase(gx.get_mpz_t(), 2));
    EXPECT_EQ(compare(x, y), sgn(mpz_class(gx - gy)));
    EXPECT_EQ(compare(x, x), 0);
    const BigInt q = x.quotient(y);
    const mpz_class gq = gx / gy;
    ASSERT_EQ(q.bit_length(), gq == 0 ? 0 : mpz_sizeinbase(gq.get_mpz_t(), 2));
    if (q.bit_length() <= 64) {
      EXPECT_EQ(to_mpz(q.to_uint64()), gq);
    }
    // The top 64 bits of the product.
    const uint64_t length = x.bit_length();
    if (length > 64) {
      // Dividing by 2^(length - 64) leaves exactly 64 bits: a 100-bit x is divided by 2^36.
      const BigInt top = x.quotient([&] {
        BigInt p(1);
        p <<= static_cast<uint32_t>(length - 64);
        return p;
      }());
      EXPECT_EQ(to_mpz(top.to_uint64()), mpz_class(gx >> (length - 64)));
    }
  }
}

TEST(BigIntTest, EdgeValues) {
  EXPECT_EQ(BigInt().bit_length(), 0u);
  EXPECT_EQ(BigInt(1).bit_length(), 1u);
  EXPECT_EQ(BigInt(UINT64_MAX).to_uint64(), UINT64_MAX);
  EXPECT_EQ(BigInt(UINT64_MAX).bit_length(), 64u);
  BigInt x(UINT64_MAX);
  x *= UINT64_MAX;  // 2^128 - 2^65 + 1
  EXPECT_EQ(x.bit_length(), 128u);
  EXPECT_EQ(x.quotient(BigInt(UINT64_MAX)).to_uint64(), UINT64_MAX);
  BigInt copy = x;
  // Zeroing the copy must leave x at 128 bits, which shows that copies share no storage.
  copy *= BigInt();
  EXPECT_EQ(copy.bit_length(), 0u);
  EXPECT_EQ(x.bit_length(), 128u);
  EXPECT_EQ(compare(BigInt(), BigInt(0)), 0);
  EXPECT_EQ(compare(BigInt(2), BigInt(3)), -1);
}

}  // namespace
}  // namespace kestor
