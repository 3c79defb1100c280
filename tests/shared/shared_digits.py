#!/usr/bin/env python3
"""Checks that kestor and kestor-oc print the values they share with the same
digits: the two levels and the limits A and B of the ratio.

Both programs print a double with 6 decimals, rounded half up from the
double's value rounded to 16 significant digits. Where that rule and the C
library's round-half-even of the exact binary value disagree, a second
printer would show another last digit. This test finds such probability
pairs on a 0.001 grid, computes the expected texts itself with Decimal, and
runs both programs on a sample of them and on ordinary pairs.

usage: shared_digits.py KESTOR KESTOR_OC
"""
import decimal
import os
import re
import subprocess
import sys
import tempfile


def half_up_6(value):
    """The 6-decimal text of a double, half up from its 16-digit form."""
    sixteen = decimal.Decimal("%.15e" % value)
    return str(sixteen.quantize(decimal.Decimal("0.000001"), rounding=decimal.ROUND_HALF_UP))


def limits(one_minus_alpha, one_minus_beta):
    """A and B as the corrections derive them, in the same double operations."""
    alpha = 1.0 - one_minus_alpha
    beta = 1.0 - one_minus_beta
    a = one_minus_beta / alpha if alpha > 0.0 else 9999.999
    b = beta / one_minus_alpha
    return a, b


def grid_pairs_that_round_apart():
    pairs = []
    for i in range(500, 1000):
        for j in range(500, 1000):
            oma, omb = i / 1000.0, j / 1000.0
            if omb < 1.0 - oma:
                continue
            a, b = limits(oma, omb)
            if "%.6f" % a != half_up_6(a) or "%.6f" % b != half_up_6(b):
                pairs.append(("%.3f" % oma, "%.3f" % omb))
    return pairs


def kestor_values(binary, oma, omb):
    answers = ("100\n2\n10\n%s\n%s\n" % (oma, omb)).encode()
    with tempfile.TemporaryDirectory() as tmp:
        proc = subprocess.run([binary, "digits"], input=answers, cwd=tmp, capture_output=True,
                              timeout=60, start_new_session=True)
    out = proc.stdout.decode("latin-1")
    levels = re.findall(r"1-alpha = (\S+)|1-beta  = (\S+)", out)
    return {
        "1-alpha": re.search(r"1-alpha = (\S+)", out).group(1),
        "1-beta": re.search(r"1-beta  = (\S+)", out).group(1),
        "A": re.search(r"Reject K1 \(accept K2\) when SPR >= (\S+), and", out).group(1),
        "B": re.search(r"Accept K1 \(reject K2\) when SPR <= (\S+)\.\n", out).group(1),
    } if levels else None


def oc_values(binary, oma, omb):
    proc = subprocess.run([binary, "--design", "sprt", "100", "2", "10", oma, omb],
                          capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
    out = proc.stdout.decode()
    return {
        "1-alpha": re.search(r"1-alpha = ([0-9.]+)", out).group(1),
        "1-beta": re.search(r"1-beta = ([0-9.]+)", out).group(1),
        "A": re.search(r"Reject K1 when SPR >= ([0-9.]+),", out).group(1),
        "B": re.search(r"accept K1 when SPR <= ([0-9.]+)\.", out).group(1),
    }


def main():
    kestor, kestor_oc = sys.argv[1], sys.argv[2]
    apart = grid_pairs_that_round_apart()
    # The grid must hold such pairs, or the check below shows nothing.
    if len(apart) < 50:
        print("only %d grid pairs round apart" % len(apart))
        return 1
    step = max(1, len(apart) // 40)
    sample = apart[::step] + [("0.95", "0.90"), ("0.5", "0.5"), ("0.999", "0.99"), ("1", "0.9")]
    failures = 0
    for oma, omb in sample:
        a, b = limits(float(oma), float(omb))
        want = {"1-alpha": half_up_6(float(oma)), "1-beta": half_up_6(float(omb)),
                "A": half_up_6(a), "B": half_up_6(b)}
        got_k = kestor_values(kestor, oma, omb)
        got_oc = oc_values(kestor_oc, oma, omb)
        if got_k != want or got_oc != want:
            failures += 1
            print("%s %s: expected %r, kestor %r, kestor-oc %r" % (oma, omb, want, got_k, got_oc))
    print("%d grid pairs round apart; %d checked, %d differ" % (len(apart), len(sample), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
