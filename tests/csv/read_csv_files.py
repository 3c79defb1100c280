#!/usr/bin/env python3
"""kestor-oc's three CSV files (--csv, --plan, --plan-steps) read as a script
reads them: every line ends with LF alone, Python's csv module reads the
header and columns doc/csv.md names, every cell reads as its column's type,
and the table of the steps is the plan table without the rows that repeat the
numbers of the row before. Where pandas is installed, pandas.read_csv with
the dtypes doc/csv.md gives reads the same values, empty cells as <NA>.

usage: read_csv_files.py KESTOR_OC
"""
import csv
import io
import math
import os
import subprocess
import sys
import tempfile

OC_COLUMNS = ['k', 'p', 'p_accept', 'p_reject', 'p_undecided', 'asn', 'aoq', 'ati', 'n50', 'n90', 'n99',
              'n999', 'p_more_than_single']
PLAN_COLUMNS = ['n', 'acceptance', 'rejection']
OC_DTYPES = {'k': 'int64', **{name: 'float64' for name in OC_COLUMNS[1:]},
             **{name: 'Int64' for name in ('n50', 'n90', 'n99', 'n999')}}
PLAN_DTYPES = {'n': 'int64', 'acceptance': 'Int64', 'rejection': 'Int64'}

# (options and values, the k the OC file holds); a plan with empty cells
# (Wald's, whose first sample sizes neither accept nor reject), the default
# design's, and one of a few k.
LOTS = [
    (['--design', 'sprt', '100', '2', '10', '0.95', '0.90'], list(range(101))),
    (['1000', '10', '50', '0.95', '0.90'], list(range(1001))),
    (['--k', '0,5,10,50', '--design', 'sprt', '1000', '10', '50', '0.95', '0.90'], [0, 5, 10, 50]),
]

failures = 0


def check(ok, what):
    global failures
    print(('ok    ' if ok else 'FAIL  ') + what)
    if not ok:
        failures += 1


def rows_of(data, columns, what):
    """The rows of a file's bytes under its header, read by the csv module."""
    check(b'\r' not in data and data.endswith(b'\n'), what + ': every line ends with LF alone')
    reader = csv.reader(io.StringIO(data.decode('ascii'), newline=''))
    header = next(reader)
    check(header == columns, what + ': header ' + ','.join(header))
    rows = list(reader)
    check(all(len(r) == len(columns) for r in rows), what + ': %d rows of %d cells' % (len(rows), len(columns)))
    return rows


def count_or_none(cell):
    return None if cell == '' else int(cell)


def main():
    kestor_oc = sys.argv[1]
    try:
        import pandas
    except ImportError:
        pandas = None
        print('pandas is not installed: the files are read by the csv module alone')
    with tempfile.TemporaryDirectory() as folder:
        for args, ks in LOTS:
            name = ' '.join(args)
            paths = {key: os.path.join(folder, key + '.csv') for key in ('oc', 'plan', 'steps')}
            subprocess.run([kestor_oc, '--csv', paths['oc'], '--plan', paths['plan'], '--plan-steps',
                            paths['steps'], *args], check=True, stdout=subprocess.DEVNULL)
            data = {key: open(path, 'rb').read() for key, path in paths.items()}

            oc = rows_of(data['oc'], OC_COLUMNS, name + ' --csv')
            points = [(int(r[0]), *map(float, r[1:8])) for r in oc]
            check(all(all(c == '' or int(c) >= 1 for c in r[8:12]) and 0 <= float(r[12]) <= 1 for r in oc),
                  name + ' --csv: the percentiles whole numbers or empty, P(more than single) in [0, 1]')
            check([p[0] for p in points] == ks, name + ' --csv: one row for each k evaluated')
            lot_size = int(args[-5])
            check(all(p[1] == p[0] / lot_size for p in points), name + ' --csv: p is k/N')
            check(all(all(math.isfinite(v) for v in p[1:]) and all(0 <= v <= 1 for v in (p[2], p[3], p[4], p[6]))
                      and abs(p[2] + p[3] + p[4] - 1) < 1e-9 for p in points),
                  name + ' --csv: probabilities and the AOQ in [0, 1], the three probabilities summing to 1')

            plan = [(int(r[0]), count_or_none(r[1]), count_or_none(r[2]))
                    for r in rows_of(data['plan'], PLAN_COLUMNS, name + ' --plan')]
            check([n for n, _, _ in plan] == list(range(2, len(plan) + 2)),
                  name + ' --plan: one row for each sample size from 2')
            check(plan[-1][1] is not None and plan[-1][2] == plan[-1][1] + 1,
                  name + ' --plan: the last row closes the plan: %r' % (plan[-1],))
            steps = [(int(r[0]), count_or_none(r[1]), count_or_none(r[2]))
                     for r in rows_of(data['steps'], PLAN_COLUMNS, name + ' --plan-steps')]
            changes = [row for i, row in enumerate(plan) if i == 0 or row[1:] != plan[i - 1][1:]]
            check(steps == changes, name + ' --plan-steps: the %d rows of the %d where a number changes'
                  % (len(changes), len(plan)))
            if args[:2] == ['--design', 'sprt'] and ks[-1] == 100:
                check(plan[0][1] is None and steps[0] == (2, None, 2),
                      name + ': an empty cell where no count accepts yet: %r' % (steps[0],))

            if pandas is None:
                continue
            frame = pandas.read_csv(paths['oc'], dtype=OC_DTYPES, float_precision='round_trip')
            read = [tuple(None if pandas.isna(v) else v for v in r) for r in frame.itertuples(index=False)]
            want = [(*p, *(None if c == '' else int(c) for c in r[8:12]), float(r[12]))
                    for p, r in zip(points, oc)]
            check(list(frame.columns) == OC_COLUMNS and [str(t) for t in frame.dtypes] ==
                  [OC_DTYPES[c] for c in OC_COLUMNS] and read == want,
                  name + ' --csv: pandas reads the same values with the documented dtypes')
            for key in ('plan', 'steps'):
                frame = pandas.read_csv(paths[key], dtype=PLAN_DTYPES)
                want = plan if key == 'plan' else steps
                got = [tuple(None if pandas.isna(v) else int(v) for v in r) for r in frame.itertuples(index=False)]
                check(got == want, name + ' --plan' + ('' if key == 'plan' else '-steps') +
                      ': pandas reads the same counts, empty cells as <NA>')
    print('%d check(s) failed' % failures if failures else 'all checks passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
