#!/usr/bin/env python3
"""Prints, as JSON, the plan of N K1 K2 1-alpha 1-beta by the independent
Python model of kestor (tests/reference): [[n, acceptance, rejection], ...]
for every sample size, null where a number does not exist."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tests', 'reference'))
import kestor_model as km  # noqa: E402
import test_kestor_model as tm  # noqa: E402


def main(argv):
    res = km.run(tm.answers(*argv[1:6]), None, keep_trace=False)
    listed = tm.rows(res)
    # The report lists the first and last sample size of each run of equal
    # numbers; every sample size between takes the numbers listed before it.
    plan = []
    for i, (n, acc, rej, _aborted) in enumerate(listed):
        end = listed[i + 1][0] if i + 1 < len(listed) else n + 1
        plan.extend([m, acc, rej] for m in range(n, end))
    json.dump(plan, sys.stdout)


if __name__ == '__main__':
    main(sys.argv)
