#!/usr/bin/env python3
"""Exact rows of kestor-oc --compare's two comparison plans, in rationals, for
the reference values of oc/comparison_test.cc. Written apart from the program:
Wald's lines from the textbook formulas, then the forward recursion over the
undecided states (n, d) judged from n = 2 to N with integer weights over
N!/(N - n)!; the single sampling plan by trying every n from 1 and every c
with hypergeometric sums of binomial coefficients.

usage: comparison_rows.py   (prints one line per plan)
"""
from fractions import Fraction
from math import ceil, comb, floor, log

CASES = [(100, 2, 10, 0.95, 0.90, 100), (1000, 10, 50, 0.90, 0.90, 70),
         (200, 5, 30, 0.99, 0.95, 200)]  # the last field: the largest k worked out


def wald_points(N, K1, K2, accept, reject, k_end):
    alpha, beta = 1 - accept, 1 - reject
    p1, p2 = K1 / N, K2 / N
    G = log(p2 / p1) + log((1 - p1) / (1 - p2))
    h1, h2, s = log(accept / beta) / G, log(reject / alpha) / G, log((1 - p1) / (1 - p2)) / G
    points = []
    for k in range(k_end + 1):
        open_states, den = {0: 1}, 1
        acc = rej = items_acc = items_rej = out = Fraction(0)
        last = 0
        for n in range(1, N + 1):
            den *= N - (n - 1)
            nxt = {}
            for d, w in open_states.items():
                good, bad = (N - k) - (n - 1 - d), k - d
                if good > 0:
                    nxt[d] = nxt.get(d, 0) + w * good
                if bad > 0:
                    nxt[d + 1] = nxt.get(d + 1, 0) + w * bad
            open_states, last = nxt, n
            if n < 2:
                continue
            a, r = floor(s * n - h1), ceil(s * n + h2)
            wa = sum(w for d, w in open_states.items() if d <= a)
            wr = sum(w for d, w in open_states.items() if a < d and d >= r)
            acc += Fraction(wa, den)
            items_acc += Fraction(wa * n, den)
            out += Fraction(sum(w * (k - d) for d, w in open_states.items() if d <= a), den)
            rej += Fraction(wr, den)
            items_rej += Fraction(wr * n, den)
            open_states = {d: w for d, w in open_states.items() if a < d < r}
            if not open_states:
                break
        und = Fraction(sum(open_states.values()), den)
        points.append((acc, rej, items_acc + items_rej + und * last, out / N,
                       items_acc + (rej + und) * N))
    return points


def single_points(N, K1, K2, accept, reject):
    target, beta = Fraction(accept), Fraction(1 - reject)

    def tail(c, n, k, weight=lambda x: 1):
        return Fraction(sum(weight(x) * comb(k, x) * comb(N - k, n - x)
                            for x in range(min(c, n) + 1)), comb(N, n))

    for n in range(1, N + 1):
        for c in range(n + 1):
            if tail(c, n, K1) < target:
                continue
            if tail(c, n, K2) <= beta:
                points = []
                for k in range(N + 1):
                    p = tail(c, n, k)
                    points.append((p, 1 - p, Fraction(n), tail(c, n, k, lambda x: k - x) / N,
                                   n * p + N * (1 - p)))
                return n, c, points
            break


def row(points, K1, K2):
    asn = [float(p[2]) for p in points]
    aoq = [float(p[3]) for p in points]
    return ("asn_k1=%.6f asn_k2=%.6f max_asn=%.6f@%d alpha=%.9g beta=%.9g aoql=%.9f@%d "
            "ati_k1=%.6f" % (asn[K1], asn[K2], max(asn), asn.index(max(asn)),
                             float(points[K1][1]), float(points[K2][0]), max(aoq),
                             aoq.index(max(aoq)), float(points[K1][4])))


if __name__ == "__main__":
    for N, K1, K2, accept, reject, k_end in CASES:
        n, c, points = single_points(N, K1, K2, accept, reject)
        print(N, K1, K2, accept, reject, "single n=%d c=%d" % (n, c), row(points, K1, K2))
        print(N, K1, K2, accept, reject, "binomial",
              row(wald_points(N, K1, K2, accept, reject, k_end), K1, K2))
