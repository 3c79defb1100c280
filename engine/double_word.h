// Double-word arithmetic: a value held as the unevaluated sum hi + lo of two
// doubles, for the exact search's second, more precise look at a ratio the
// plain double could not place. The algorithms are those of Joldes, Muller
// and Popescu ("Tight and rigorous error bounds for basic building blocks of
// double-word arithmetic", ACM TOMS 44, 2017): a double-word times a double
// (their DWTimesFP1, relative error at most 1.5u^2 + 4u^3) and a double-word
// divided by a double (DWDivFP3, at most 3u^2), u = 2^-53, with Dekker's
// exact product. They hold while nothing overflows or underflows; the build
// forbids contracting a product and a sum into one rounding
// (-ffp-contract=off), on which Dekker's product depends.
#pragma once

namespace kestor {

struct DoubleWord {
  double hi = 0.0;
  double lo = 0.0;
};

/// hi + lo = a + b exactly. REQUIRES: |a| >= |b| or a = 0.
inline DoubleWord fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

/// hi + lo = a * b exactly (Veltkamp's split, Dekker's product).
/// REQUIRES: |a|, |b| below 2^995 and the product far from underflow.
inline DoubleWord two_product(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  double t = kSplit * a;
  const double ah = t - (t - a);
  const double al = a - ah;
  t = kSplit * b;
  const double bh = t - (t - b);
  const double bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

/// x * y within a relative 1.5u^2 + 4u^3.
inline DoubleWord times(DoubleWord x, double y) {
  const DoubleWord c = two_product(x.hi, y);
  const double cl2 = x.lo * y;
  const DoubleWord t = fast_two_sum(c.hi, cl2);
  const double tl2 = t.lo + c.lo;
  return fast_two_sum(t.hi, tl2);
}

/// x / y within a relative 3u^2.
inline DoubleWord divided(DoubleWord x, double y) {
  const double th = x.hi / y;
  const DoubleWord pi = two_product(th, y);
  const double dh = x.hi - pi.hi;
  const double dt = dh - pi.lo;
  const double d = dt + x.lo;
  const double tl = d / y;
  return fast_two_sum(th, tl);
}

}  // namespace kestor
