#!/usr/bin/env python3
"""Self-checks of the KESTOR reference model.

Expected values are the documented behaviour of the program (plan tables,
abort points, dialogue corrections, printing rules) or independent
computations (exact hypergeometric ratios with fractions).

Run:  python3 -m unittest -v test_kestor_model   (from tests/reference)
"""

import os
import sys
import unittest
from fractions import Fraction
from math import comb

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kestor_model as km  # noqa: E402


def answers(*vals):
    return ''.join('%s\n' % v for v in vals)


def run(*vals, base=None, **kw):
    # A cap far above every plan checked here keeps a faulty model from
    # searching for ever.
    kw.setdefault('max_sample_size', 2000)
    return km.run(answers(*vals), base, **kw)


def rows(res):
    """Plan table as (n, acc, rej, aborted), parsed from the report bytes."""
    out = []
    for line in res['plan'].decode('latin-1').split('\r\n'):
        if len(line) >= 18 and line[:6].strip().isdigit() and line[0] == ' ' \
                and not line.startswith('  Samp'):
            n = int(line[1:6])
            acc = line[6:12].strip()
            rej = line[12:18].strip()
            out.append((n, None if acc == '*' else int(acc),
                        None if rej == '*' else int(rej),
                        line.endswith(' ...Calculation Aborted.')))
    return out


def per_sample_size(res):
    """Final (lan, srn) of each judged sample size, from the ratio trace."""
    last = {}
    for (n, d, spr, lan, srn, hii, zpw) in res['trace']:
        last[n] = (lan, srn)
    return last


def stdout(res):
    return res['stdout'].decode('latin-1')


def exact_spr(N, K1, K2, n, d):
    num = comb(K2, d) * comb(N - K2, n - d)
    den = comb(K1, d) * comb(N - K1, n - d)
    if den == 0 and num == 0:
        return None
    if den == 0:
        return 9999.999
    return Fraction(num, den)


class NumberPrinting(unittest.TestCase):
    def test_documented_examples(self):
        self.assertEqual(km.fmt_fixed(1.0625, 3), '1.063')
        self.assertEqual(km.fmt_fixed(0.03125, 4), '0.0313')
        self.assertEqual(km.fmt_fixed(1.0 - 0.95, 4, 6), '0.0500')
        self.assertEqual(km.fmt_lf(9999.999), '9999.999000')
        self.assertEqual(km.fmt_lf(0.95), '0.950000')
        self.assertEqual(km.fmt_lf(0.1 / 0.95), '0.105263')

    def test_fixed_notation_and_16_digits(self):
        # 2**70 = 1180591620717411303424: digits past the 16th print as 0.
        self.assertEqual(km.fmt_fixed(2.0 ** 70, 3), '1180591620717411000000.000')
        self.assertEqual(km.fmt_fixed(1e-7, 6), '0.000000')
        self.assertEqual(km.fmt_fixed(5e-7, 6), '0.000001')   # half up
        self.assertEqual(km.fmt_fixed(0.0, 3, 8), '   0.000')
        self.assertEqual(km.fmt_fixed(12345.6789, 3, 8), '12345.679')
        # Both doubles lie just below the tie, but their 16-digit forms are
        # ties and round up ('%.3f' / '%.2f' would give 1.000 and 2.67).
        self.assertLess(1.0005, 1.0005 + 2 ** -52)
        self.assertEqual('%.3f' % 1.0005, '1.000')
        self.assertEqual(km.fmt_fixed(1.0005, 3), '1.001')
        self.assertEqual(km.fmt_fixed(2.675, 2), '2.68')

    def test_int_widths(self):
        self.assertEqual(km.fmt_d(-1, 5), '   -1')
        self.assertEqual(km.fmt_d(9999, 4), '9999')
        self.assertEqual(km.fmt_d(-32768, 4), '-32768')
        self.assertEqual(km.fmt_d(40000), '-25536')


class ConsoleReading(unittest.TestCase):
    def test_int_reading(self):
        c = km.ConsoleInput(b'  12.7\n')
        self.assertEqual(c.read_int(), 12)
        self.assertIsNone(c.read_int())
        self.assertEqual(c.read_double(), 0.7)
        self.assertIsNone(c.read_double())          # end of input
        self.assertIsNone(c.read_double())

    def test_lone_sign_is_consumed(self):
        c = km.ConsoleInput(b'- 5')
        self.assertIsNone(c.read_int())
        self.assertEqual(c.read_int(), 5)
        c = km.ConsoleInput(b'+-5')
        self.assertIsNone(c.read_int())
        self.assertEqual(c.read_int(), -5)
        c = km.ConsoleInput(b'-.x')
        self.assertIsNone(c.read_double())
        self.assertEqual(c.data[c.pos:], b'x')

    def test_double_forms(self):
        c = km.ConsoleInput(b'1e+ 0x1p-1 inf')
        self.assertEqual(c.read_double(), 1.0)
        self.assertEqual(c.read_double(), 0.0)
        self.assertEqual(c.data[c.pos:], b'x1p-1 inf')
        self.assertIsNone(c.read_double())
        self.assertEqual(c.data[c.pos:], b'x1p-1 inf')
        c = km.ConsoleInput(b'.5e-1E3 1e999 -1.5.2')
        self.assertEqual(c.read_double(), 0.05)
        self.assertIsNone(c.read_double())          # "E3": no mantissa digit
        c = km.ConsoleInput(b'1e999 -1.5.2')
        self.assertEqual(c.read_double(), float('inf'))
        self.assertEqual(c.read_double(), -1.5)
        self.assertEqual(c.read_double(), 0.2)

    def test_modulo_65536(self):
        c = km.ConsoleInput(b'40000 70000 -40000 123456789012345678901234567890')
        self.assertEqual(c.read_int(), -25536)
        self.assertEqual(c.read_int(), 4464)
        self.assertEqual(c.read_int(), 25536)
        self.assertEqual(c.read_int(), km.s16(123456789012345678901234567890))


class Dialogue(unittest.TestCase):
    def test_n100_echoes_and_limits(self):
        out = stdout(run(100, 2, 10, 0.95, 0.90))
        for text in ('\n\tLot Size: N = 100', '\n\tLow Number: K1 = 2',
                     '\n\tHigh Number: K2 = 10', '\n\t1-alpha = 0.950000',
                     '\n\t1-beta  = 0.900000',
                     '\n\n Reject K1 (accept K2) when SPR >= 18.000000, and',
                     '\n\n Accept K1 (reject K2) when SPR <= 0.105263.\n'):
            self.assertIn(text, out)
        self.assertTrue(out.startswith(km.BANNER +
                                       '...using default output file name, kestor.out.\n'))
        self.assertTrue(out.endswith('\n\n\t\t <Press any key to Exit KESTOR. >'))

    def test_12_point_7(self):
        res = km.run('12.7\n0.9\n')
        p = res['params']
        self.assertEqual((p.N, p.K1, p.K2), (12, 1, 2))
        self.assertEqual(p.one_minus_alpha, 0.7)
        self.assertEqual(p.one_minus_beta, 0.9)
        self.assertNotIn('WARNING', stdout(res))

    def test_garbage(self):
        res = km.run('abc\n')
        p = res['params']
        out = stdout(res)
        self.assertEqual((p.N, p.K1, p.K2), (2, 1, 2))
        self.assertEqual((p.one_minus_alpha, p.one_minus_beta), (0.5, 0.5))
        self.assertEqual((p.reject_limit, p.accept_limit), (1.0, 1.0))
        self.assertEqual(out.count('WARNING: The acceptance level'), 1)
        self.assertNotIn('WARNING: The rejection level', out)
        self.assertEqual(rows(res), [(2, 1, 2, False)])

    def test_out_of_range_integers(self):
        self.assertEqual(run(40000, 1, 2, 0.95, 0.9, max_sample_size=3)['params'].N, 2)
        self.assertEqual(run(70000, 1, 2, 0.95, 0.9, max_sample_size=3)['params'].N, 4464)
        p = run(1, 5, 7, 0.95, 0.9)['params']
        self.assertEqual((p.N, p.K1, p.K2), (2, 1, 2))
        p = run(10, 12, 3, 0.95, 0.9)['params']
        self.assertEqual((p.K1, p.K2), (9, 10))

    def test_probability_corrections(self):
        res = run(100, 2, 10, 0.8, 0.1)
        out = stdout(res)
        self.assertIn('WARNING: The rejection level', out)
        self.assertIn('SPR >= 2.500000, and', out)
        self.assertIn('SPR <= 0.625000.', out)
        res = run(100, 2, 10, 0.3, 0.3)
        out = stdout(res)
        self.assertIn('WARNING: The acceptance level', out)
        self.assertNotIn('WARNING: The rejection level', out)
        self.assertEqual(res['params'].one_minus_beta, 0.5)
        res = run(100, 2, 10, 1.7, 0.9)
        self.assertIn('SPR >= 9999.999000, and', stdout(res))
        self.assertEqual(res['params'].accept_limit, 1.0 - 0.9)

    def test_file_names(self):
        cases = [(None, 'kestor', None, False),
                 ('lot17.dat', 'lot17', 'lot17.out', False),
                 ('abcdefghijk', 'abcdefgh', 'abcdefgh.out', False),
                 ('Stdin.txt', 'kestor', 'kestor.out', True),
                 ('.x', 'kestor', 'kestor.out', False),
                 ('..\\x', 'kestor', 'kestor.out', False),
                 ('a b.c', 'a', 'a.out', False)]
        for arg, base, shown, refused in cases:
            res = run(2, 1, 2, 0.95, 0.9, base=arg)
            out = stdout(res)
            self.assertEqual((res['plan_name'], res['detail_name']),
                             (base + '.out', base + '.dtl'), arg)
            if shown is None:
                self.assertNotIn('The output file is to be', out)
            else:
                self.assertIn('The output file is to be: %s\n' % shown, out)
                self.assertNotIn('using default', out)
            self.assertEqual('Output file cannot be named Stdin\n' in out, refused)
            self.assertTrue(res['detail'].startswith(
                (' Kestor Details for Output File %s.out\r\n' % base).encode()))


class Ledger(unittest.TestCase):
    def setUp(self):
        self.run_ = km.Run(b'', None)
        self.led = km.Ledger(self.run_)

    def test_factor_basics(self):
        led = self.led
        self.assertEqual(led.factor(1, -1), 0)
        self.assertEqual(led.factor(0, 3), 2)
        self.assertEqual(led.zpw, 0)
        self.assertEqual(led.factor(-7, -1), 1)
        self.assertEqual(led.ratio(), 9999.999)
        self.assertEqual(led.factor(0, 1), 1)
        self.assertEqual(led.ratio(), 1.0)
        self.assertEqual(led.factor(12, 1), 0)
        self.assertEqual((led.exponents[0], led.exponents[1], led.hii), (2, 1, 1))
        led.factor(12, -1)
        self.assertEqual(led.exponents[:3], [0, 0, 0])
        self.assertEqual(led.ratio(), 1.0)

    def test_slots(self):
        led = self.led
        led.factor(20014, -1)          # 2 x 10007
        self.assertEqual((led.exponents[0], led.dfac), (-1, 10007))
        led.factor(10007, 1)
        self.assertEqual(led.ratio(), 0.5)   # 2**-1 * 10007 / 10007
        self.assertEqual(self.run_._stdout, ['\n\tFactor 10007 > 9973.\n'] * 2)
        with self.assertRaises(km._Finished):
            led.factor(10009, 1)
        self.assertIn('\n\tFactor 10009 > 9973.\n\n\n\tAbort with n & d factors 10007 10007'
                      '\n\nKESTOR wrote', ''.join(self.run_._stdout))
        self.assertEqual(self.run_.state.aborted, 1)

    def test_packing(self):
        led = self.led
        led.factor(16384, 1)
        led.factor(2, 1)
        self.assertEqual(led.ratio(), 32768.0)
        self.assertEqual(led.ick, 1)
        led.factor(16384, -1)
        led.factor(2, -1)
        led.factor(181, 1)
        led.factor(181, 1)
        self.assertEqual(led.ratio(), 32761.0)
        self.assertEqual(led.ick, 1)
        led.factor(181, -1)
        led.factor(181, -1)
        led.factor(41, -1)
        led.factor(797, -1)
        self.assertEqual(led.ratio(), 1.0 / 32677)
        self.assertEqual(led.jig, 0)
        led.factor(41 * 797, 2)        # sign 2: ignored
        led.factor(41, 2)
        led.factor(41, 1)
        led.factor(41, 1)
        led.factor(797, 1)
        led.factor(797, 1)
        self.assertEqual(led.ratio(), 32677.0)
        self.assertEqual((led.ick, led.jig), (0, 0))
        self.assertEqual(led.num_words, [0] * 100)
        self.assertEqual(led.den_words, [0] * 100)

    def test_word_store_limit(self):
        big = [p for p in km.PRIMES if p > 181][:101]
        for p in big[:100]:
            self.led.factor(p, 1)
        expect = 1.0
        for p in big[:100]:
            expect *= p
        self.assertEqual(self.led.ratio(), expect)
        self.assertEqual(self.led.ick, 99)
        self.led.factor(big[100], 1)
        with self.assertRaises(km._Finished):
            self.led.ratio()
        self.assertIn('\n\n\tAbort at ick = 100.\n\nKESTOR wrote', ''.join(self.run_._stdout))

    def test_snapshot_restore(self):
        led = self.led
        led.factor(6, 1)
        led.snapshot()
        led.factor(9973, 1)
        led.factor(15, -1)
        led.factor(0, 1)
        led.restore()
        self.assertEqual(led.hii, 1228)
        self.assertEqual(led.exponents[:3], [1, 1, 0])
        self.assertEqual(led.exponents[1228], 0)
        self.assertEqual((led.zpw, led.ratio()), (0, 6.0))


class Plans(unittest.TestCase):
    def test_n100(self):
        res = run(100, 2, 10, 0.95, 0.90)
        self.assertEqual(rows(res), [
            (2, None, 2, False), (12, None, 2, False), (13, None, 3, False),
            (23, None, 3, False), (24, 0, 3, False), (37, 0, 3, False),
            (38, 1, 3, False), (52, 1, 3, False), (53, 2, 3, False)])
        last = per_sample_size(res)
        self.assertEqual(max(last), 53)
        for n in range(2, 54):
            lan, srn = last[n]
            expect = ((-1, 2) if n <= 12 else (-1, 3) if n <= 23 else
                      (0, 3) if n <= 37 else (1, 3) if n <= 52 else (2, 3))
            self.assertEqual((lan, srn), expect, n)
        out = stdout(res)
        self.assertEqual(out.count('\rSample Size = '), 52)
        self.assertIn('\rSample Size = 2.\rSample Size = 3.', out)
        self.assertIn('\rSample Size = 53.\n\nKESTOR wrote an Output File named... kestor.out\n', out)

    def test_ratios_are_exact_hypergeometric(self):
        for params in ((100, 2, 10, 0.95, 0.90), (77, 24, 31, 0.9, 0.9),
                       (20, 5, 6, 0.95, 0.90), (300, 3, 40, 0.95, 0.9)):
            res = run(*params)
            N, K1, K2 = params[:3]
            for (n, d, spr, lan, srn, hii, zpw) in res['trace']:
                ex = exact_spr(N, K1, K2, n, d)
                if ex is None:
                    continue
                if ex == 9999.999:
                    self.assertEqual(spr, 9999.999)
                    self.assertLess(zpw, 0)
                elif ex == 0:
                    self.assertEqual(spr, 0.0)
                    self.assertGreater(zpw, 0)
                else:
                    self.assertAlmostEqual(spr / float(ex), 1.0, delta=1e-12,
                                           msg=(params, n, d))
                    self.assertEqual(zpw, 0)

    def test_small_plans(self):
        res = run(2, 1, 2, 0.95, 0.90)
        self.assertEqual(rows(res), [(2, 1, 2, False)])
        tr = res['trace']
        self.assertEqual([(t[1], t[2], t[6]) for t in tr if t[0] == 2][1:],
                         [(1, 0.0, 1), (2, 9999.999, -1)])
        self.assertEqual(rows(run(20, 5, 6, 0.95, 0.90))[-1], (20, 5, 6, False))
        self.assertEqual(max(per_sample_size(run(20, 5, 6, 0.95, 0.90))), 20)
        for params in ((100, 2, 10), (30, 7, 9), (500, 4, 5)):
            r = run(*params, 0.5, 0.5)
            self.assertEqual(r['state'].n, 2)
            self.assertEqual(len(rows(r)), 1)
        r = run(10, 3, 7, 0.5, 0.5)
        t = [x for x in r['trace'] if x[:2] == (2, 1)][0]
        self.assertEqual((t[2], t[3]), (1.0, 1))

    def test_alpha_one(self):
        res = run(50, 2, 10, 1, 0.90)
        self.assertEqual(rows(res)[-1], (26, 2, 3, False))
        self.assertEqual(max(per_sample_size(res)), 26)
        # infinite ratios reach A without ending the loop: every count runs
        for n in (5, 20):
            self.assertEqual(max(t[1] for t in res['trace'] if t[0] == n), n)

    def test_beta_one(self):
        res = run(50, 2, 10, 0.95, 1.0)
        last = per_sample_size(res)
        self.assertEqual(min(n for n, (lan, srn) in last.items() if lan >= 0), 41)
        self.assertIn((41, 0, 3, False), rows(res))

    def test_huge_reject_limit_never_completes(self):
        res = run(20, 5, 6, 0.99999, 0.90, max_sample_size=60)
        r = rows(res)
        self.assertEqual(r[-2], (20, 5, None, False))
        self.assertEqual(r[-1], (60, 5, None, True))
        self.assertEqual(stdout(res).count('\n\n\tAbort at sample size 60.'), 1)
        res = run(50, 2, 10, 0.99999, 0.90, max_sample_size=70)
        r = rows(res)
        tail = [x for x in r if x[0] >= 57]
        self.assertEqual([x[0] for x in tail], list(range(57, 71)))
        accs = [x[1] for x in tail]
        self.assertEqual(accs[1:-1], list(range(accs[1], accs[1] + 12)))
        self.assertEqual(accs[0], accs[1] - 1)
        self.assertTrue(all(x[2] is None for x in r))


class Aborts(unittest.TestCase):
    def test_slot_at_first_sample_size(self):
        res = run(32767, 100, 200, 0.95, 0.90)
        self.assertEqual(rows(res), [(1, 0, 0, True)])
        out = stdout(res)
        self.assertNotIn('Sample Size', out)
        self.assertIn('\n\tFactor 10889 > 9973.\n', out)
        self.assertIn('\n\tFactor 16333 > 9973.\n\n\n\tAbort with n & d factors 1 10889\n\n'
                      'KESTOR wrote', out)
        self.assertTrue(res['plan'].endswith(
            b'\r\n     1     0     0 ...Calculation Aborted.\r\n'))
        self.assertTrue(res['detail'].endswith(
            b'\r\n    0     1    0.997\r\n    1     1    2.000\r\n'))

    def test_slots_both_16381(self):
        res = run(32767, 1, 2, 0.95, 0.90)
        self.assertIn('\rSample Size = 5.\n\tFactor 16381 > 9973.\n'
                      '\n\n\tAbort with n & d factors 16381 16381', stdout(res))
        self.assertEqual(rows(res)[-1], (5, None, None, True))
        self.assertEqual(res['state'].n, 5)

    def test_word_store_aborts(self):
        res = run(3000, 30, 300, 0.95, 0.90)
        self.assertIn('\rSample Size = 263.\n\n\tAbort at jig = 100.\n\nKESTOR wrote',
                      stdout(res))
        self.assertEqual(rows(res)[-1], (263, 9, 12, True))
        res = run(10000, 100, 1000, 0.95, 0.90)
        self.assertIn('\rSample Size = 212.\n\n\tAbort at ick = 100.', stdout(res))
        self.assertEqual(rows(res)[-1][0], 212)
        self.assertTrue(rows(res)[-1][3])
        res = run(9000, 100, 3000, 0.99, 0.99)
        self.assertIn('\rSample Size = 271.\n\n\tAbort at jig = 100.', stdout(res))
        self.assertEqual(rows(res)[-1][0], 271)

    def test_abort_after_row_written(self):
        res = run(10011, 2, 10, 0.95, 0.90)
        out = stdout(res)
        self.assertEqual(res['state'].n, 2)
        self.assertEqual(out.count('\rSample Size'), 1)
        self.assertIn('\n\tFactor 10007 > 9973.\n\n\n\tAbort with n & d factors 1 10009', out)
        self.assertEqual(rows(res), [(2, None, 2, False)])
        self.assertNotIn(b'Aborted', res['plan'])

    def test_sample_size_limit(self):
        # A plan that never completes: the count stops at the cap.
        res = run(10, 1, 2, 0.99999, 0.90, max_sample_size=40)
        self.assertIn('\rSample Size = 40.\n\n\tAbort at sample size 40.', stdout(res))
        self.assertEqual(rows(res)[-1][0], 40)
        self.assertTrue(rows(res)[-1][3])


class Paging(unittest.TestCase):
    def check_pages(self, res):
        plan = res['plan'].decode('latin-1')
        pages = plan.split('\r\n' + '_' * 60 + '\r\n\r\nHypergeometric')[1:]
        counts = [sum(1 for ln in pg.split('  Samp   Acc   Rej\r\n', 1)[1].split('\r\n')
                      if ln.strip()) for pg in pages]
        for i, c in enumerate(counts[:-1]):
            self.assertIn(c, (30, 31), i)
            self.assertIn('Page = %d.' % (i + 1), pages[i].split('\r\n')[0])
        self.assertLessEqual(counts[-1], 30)
        self.assertEqual(sum(counts), len(rows(res)))
        detail = res['detail'].decode('latin-1')
        self.assertEqual(detail.count(' Kestor Details for Output File '), len(pages))
        self.assertTrue(plan.startswith('\r\n' + '_' * 60 + '\r\n'))
        return counts

    def test_several_pages(self):
        res = run(77, 24, 31, 0.90, 0.90)
        self.assertEqual(self.check_pages(res), [31, 30, 2])
        detail = res['detail'].decode('latin-1')
        # later header copies continue the line of the last row
        self.assertRegex(detail, r'\r\n +\d+ +\d+ +[\d.]+ +-?\d+ +\d+ +\d+ +-?\d+'
                                 r' Kestor Details for Output File kestor\.out\r\n\r\n')

    def test_completion_on_page_turn(self):
        res = run(39, 12, 15, 0.95, 0.90)
        self.assertEqual(self.check_pages(res), [30, 0])
        self.assertTrue(res['plan'].endswith(b'\r\n  Samp   Acc   Rej\r\n\r\n'))
        self.assertTrue(res['detail'].endswith(
            b'\r\n\r\n   def   size   SPR    ... lan  srn    hii  zpw\r\n'))


if __name__ == '__main__':
    unittest.main()
