#!/usr/bin/env python3
"""Regenerate the golden runs under tests/golden/ with the reference model.

Each scenario directory holds:
  answers  the standard input of the run (one answer per line)
  args     the command-line argument (no trailing newline); empty: none
  stdout   the bytes written to standard output
  plan     the bytes of the plan report (*.out)
  detail   the bytes of the detail report (*.dtl)
  names    the plan report's and the detail report's file names, one a line

Usage: python3 tests/reference/make_goldens.py [GOLDEN_DIR]
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import kestor_model as km  # noqa: E402

# name: (answers, argument or None)
SCENARIOS = {
    'n100':      (['100', '2', '10', '0.95', '0.90'], None),
    'n2':        (['2', '1', '2', '0.95', '0.90'], 'lot17.dat'),
    'n20':       (['20', '5', '6', '0.95', '0.90'], None),
    'alpha1':    (['50', '2', '10', '1', '0.90'], None),
    'beta1':     (['50', '2', '10', '0.95', '1.0'], None),
    'abort263':  (['3000', '30', '300', '0.95', '0.90'], None),
    'abort212':  (['10000', '100', '1000', '0.95', '0.90'], None),
    'abort271':  (['9000', '100', '3000', '0.99', '0.99'], None),
    'slots':     (['32767', '1', '2', '0.95', '0.90'], None),
    'slot1':     (['32767', '100', '200', '0.95', '0.90'], None),
    'n10011':    (['10011', '2', '10', '0.95', '0.90'], None),
    'garbage':   (['abc'], None),
    # three plan pages of 31, 30 and 2 rows
    'pages':     (['77', '24', '31', '0.90', '0.90'], None),
    # the plan completes in the call that turns the page: the plan report
    # ends with the header of an empty page 2
    'pageend':   (['39', '12', '15', '0.95', '0.90'], None),
    # a refused base name
    'stdinname': (['2', '1', '2', '0.95', '0.90'], 'Stdin.txt'),
}


def main(argv):
    golden = argv[1] if len(argv) > 1 else os.path.join(HERE, '..', 'golden')
    golden = os.path.normpath(golden)
    for name, (ans, arg) in SCENARIOS.items():
        d = os.path.join(golden, name)
        answers = ''.join(a + '\n' for a in ans).encode('ascii')
        res = km.run(answers, arg, keep_trace=False)
        assert res['status'] == 0
        km.write_outputs(res, d)
        with open(os.path.join(d, 'answers'), 'wb') as f:
            f.write(answers)
        with open(os.path.join(d, 'args'), 'wb') as f:
            f.write(b'' if arg is None else arg.encode('latin-1'))
        print('%-10s n=%-4d rows=%-3d pages=%d aborted=%d' % (
            name, res['state'].n, len(res['plan_rows']), res['pages'],
            res['state'].aborted))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
