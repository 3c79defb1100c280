#!/usr/bin/env python3
"""Runs the kestor binary and the reference model on random answers and
compares standard output and both report files byte for byte.

usage: differential.py KESTOR_BINARY [COUNT] [SEED]
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kestor_model  # noqa: E402

PROBABILITIES = ["0.5", "0.6", "0.8", "0.9", "0.95", "0.975", "0.99", "0.999", "1",
                 "1.5", "0.3", "0.1", "0.05", "0.9999", "-2", ".95", "9e-1", "0.95x"]


def random_answers(rng):
    if rng.random() < 0.1:
        # Garbage and oddities that the dialogue must absorb.
        pieces = ["abc", "-", "+", ".", "1e+", "12.7", "40000", "70000", " ", "\n",
                  "0x1p-1", "inf", "nan", "3", "99", "-7"]
        return "".join(rng.choice(pieces) for _ in range(rng.randint(0, 8))).encode()
    n = rng.choice([rng.randint(2, 40), rng.randint(2, 300), rng.randint(300, 1500)])
    k1 = rng.randint(0, max(1, n // 4))
    k2 = rng.randint(k1, n + 2)
    oma = rng.choice(PROBABILITIES)
    omb = rng.choice(PROBABILITIES)
    # A reject limit above the infinite ratio can leave a plan open for a
    # very long run; keep such runs out.
    if oma in ("0.9999",):
        oma = "0.999"
    return ("%d\n%d\n%d\n%s\n%s\n" % (n, k1, k2, oma, omb)).encode()


def main():
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261222
    rng = random.Random(seed)
    failures = 0
    for i in range(count):
        answers = random_answers(rng)
        base = rng.choice([None, None, "lot%d.dat" % i, "Stdin", ".x", "abcdefghijk"])
        expected = kestor_model.run(answers, base, keep_trace=False)
        with tempfile.TemporaryDirectory() as tmp:
            args = [binary] + ([base] if base is not None else [])
            proc = subprocess.run(args, input=answers, cwd=tmp, capture_output=True,
                                  timeout=120, start_new_session=True)
            problems = []
            if proc.returncode != expected["status"]:
                problems.append("status %d" % proc.returncode)
            if proc.stdout != expected["stdout"]:
                problems.append("stdout")
            for key, name in (("plan", expected["plan_name"]), ("detail", expected["detail_name"])):
                path = os.path.join(tmp, name)
                got = open(path, "rb").read() if os.path.exists(path) else None
                if got != expected[key]:
                    problems.append(key)
            if problems:
                failures += 1
                print("MISMATCH %s for answers %r base %r" % (", ".join(problems), answers, base))
    print("%d runs, %d mismatches" % (count, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
