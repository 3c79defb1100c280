#!/usr/bin/python3
"""The exact search's plan designed with scipy.stats.hypergeom, for the
benchmark's comparison: the same sequential ratio test, with the ratio of the
two hypergeometric probabilities in floating point (as logarithms, so that
nothing underflows), judged at the same two counts per sample size.

Usage: scipy_design.py N K1 K2 A B
Prints the plan's steps, one "n acceptance rejection" line each (-1: none),
then "seconds S", the time of the design alone (without the imports).
"""
import math
import sys
import time

from scipy.stats import hypergeom


def verdicts(N, K1, K2, n, counts, log_a, log_b, strict):
    """(accepts, rejects) of each count at sample size n."""
    l1 = hypergeom.logpmf(counts, N, K1, n)
    l2 = hypergeom.logpmf(counts, N, K2, n)
    result = []
    for d, x1, x2 in zip(counts, l1, l2):
        zero1, zero2 = x1 == -math.inf, x2 == -math.inf
        if zero1 and zero2:
            result.append((d <= K1, d > K1))
        elif zero1:
            result.append((False, True))
        elif zero2:
            result.append((True, False))
        else:
            r = x2 - x1
            result.append((r <= log_b, r > log_b if strict else r >= log_a))
    return result


def design(N, K1, K2, A, B):
    log_a = math.log(A)
    log_b = math.log(B) if B > 0 else -math.inf
    strict = not A > B
    if strict:
        log_a = log_b
    steps = []
    a, r = -1, -1
    for n in range(0, N + 1):
        ca = a + 1
        cr = r if r >= 0 else n
        (acc, _), (_, rej) = verdicts(N, K1, K2, n, [ca, cr], log_a, log_b, strict)
        if acc:
            a = ca
        if rej:
            r = cr
        elif r >= 0:
            r = cr + 1
        if n < 2:
            continue
        if not steps or steps[-1][1:] != (a, r):
            steps.append((n, a, r))
        if a >= 0 and r == a + 1:
            return steps, n
    return steps, N


def main():
    N, K1, K2 = (int(v) for v in sys.argv[1:4])
    A, B = float(sys.argv[4]), float(sys.argv[5])
    start = time.perf_counter()
    steps, last = design(N, K1, K2, A, B)
    seconds = time.perf_counter() - start
    for n, a, r in steps:
        print(n, a, r)
    print("last", last)
    print("seconds", repr(seconds))


if __name__ == "__main__":
    main()
