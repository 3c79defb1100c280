#!/usr/bin/env python3
"""Reference model of one KESTOR run, used by the tests as an oracle.

The model replays a whole run without a terminal: every key wait returns at
once with an ordinary (non-ESC) key, and both report files are assumed to open
under the names the program chooses.  It reproduces, byte for byte, what the
program writes to standard output and into the plan report (*.out) and the
detail report (*.dtl).

Command line:

    python3 kestor_model.py --answers FILE [--base ARG] --outdir DIR
                            [--max-sample-size M]

writes DIR/stdout, DIR/plan, DIR/detail and DIR/names (plan name and detail
name, one per line).

From Python:

    run(answers_bytes, base_arg=None) -> dict with keys
        stdout, plan, detail (bytes), plan_name, detail_name (str), status (int)
    and, for tests, 'state' (the final plan state) and 'trace' (the list of
    (n, d, spr, lan, srn, hii, zpw) tuples of every judged ratio).

Only the Python standard library is used.
"""

import argparse
import os
import sys
from decimal import Decimal, ROUND_HALF_UP, Context

# ---------------------------------------------------------------------------
# 16-bit arithmetic and printf-like formatting
# ---------------------------------------------------------------------------


def s16(v):
    """Reduce an integer modulo 65536 into the signed 16-bit range."""
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v


_DEC_CTX = Context(prec=1200)


def fmt_fixed(x, decimals, width=0):
    """Fixed-notation printing of a double as the program's printf does it.

    The value is first cut to 16 significant decimal digits (correctly
    rounded), the printed digit is then rounded half up from that 16-digit
    form, and every digit past the 16th significant one prints as 0.
    """
    x = float(x)
    if x != x:
        s = '-nan' if str(x).startswith('-') else 'nan'
    elif x in (float('inf'), float('-inf')):
        s = 'inf' if x > 0 else '-inf'
    else:
        d = Decimal('%.15e' % x)
        q = d.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP,
                       context=_DEC_CTX)
        s = format(q, 'f')
        if decimals == 0 and '.' in s:
            s = s.split('.')[0]
    return s.rjust(width)


def fmt_lf(x):
    """"%lf": 6 decimals, no minimum width."""
    return fmt_fixed(x, 6)


def fmt_d(v, width=0):
    """"%d" / "%5d" / "%4d" of a 16-bit signed integer."""
    return ('%d' % s16(v)).rjust(width)


# ---------------------------------------------------------------------------
# Formatted console input ("%d" and "%lf" from a byte stream)
# ---------------------------------------------------------------------------

_WS = b' \t\n\v\f\r'
_DIGITS = b'0123456789'


class ConsoleInput:
    """Standard input as one byte stream read by "%d" and "%lf" conversions.

    Leading white space is skipped.  Then every character that can continue
    a number is consumed; the first one that cannot stays pending.  The value
    is the longest complete number at the start of what was consumed; when no
    mantissa digit was consumed, the read fails (the caller keeps its
    variable) and what was consumed is lost.
    """

    def __init__(self, data):
        self.data = bytes(data)
        self.pos = 0

    def _skip_ws(self):
        while self.pos < len(self.data) and self.data[self.pos] in _WS:
            self.pos += 1

    def _peek(self):
        if self.pos < len(self.data):
            return self.data[self.pos]
        return None

    def read_int(self):
        """Returns the 16-bit value read, or None when no number was read."""
        self._skip_ws()
        start = self.pos
        c = self._peek()
        if c is not None and c in b'+-':
            self.pos += 1
        ndig = 0
        while True:
            c = self._peek()
            if c is not None and c in _DIGITS:
                self.pos += 1
                ndig += 1
            else:
                break
        text = self.data[start:self.pos]
        if ndig == 0:
            return None
        return s16(int(text.decode('ascii')))

    def read_double(self):
        """Returns the double read, or None when no number was read."""
        self._skip_ws()
        start = self.pos
        c = self._peek()
        if c is not None and c in b'+-':
            self.pos += 1
        mant_digits = 0
        while True:
            c = self._peek()
            if c is not None and c in _DIGITS:
                self.pos += 1
                mant_digits += 1
            else:
                break
        c = self._peek()
        if c == ord('.'):
            self.pos += 1
            while True:
                c = self._peek()
                if c is not None and c in _DIGITS:
                    self.pos += 1
                    mant_digits += 1
                else:
                    break
        mant_end = self.pos
        value_end = mant_end
        if mant_digits > 0:
            c = self._peek()
            if c is not None and c in b'eE':
                self.pos += 1
                c = self._peek()
                if c is not None and c in b'+-':
                    self.pos += 1
                exp_digits = 0
                while True:
                    c = self._peek()
                    if c is not None and c in _DIGITS:
                        self.pos += 1
                        exp_digits += 1
                    else:
                        break
                if exp_digits > 0:
                    value_end = self.pos
        if mant_digits == 0:
            return None
        text = self.data[start:value_end].decode('ascii')
        return float(text)  # correctly rounded; overflow gives +-inf


# ---------------------------------------------------------------------------
# Prime table and factor ledger
# ---------------------------------------------------------------------------


def _primes_below(limit):
    sieve = bytearray([1]) * limit
    sieve[0] = sieve[1] = 0
    for i in range(2, int(limit ** 0.5) + 1):
        if sieve[i]:
            sieve[i * i::i] = bytearray(len(range(i * i, limit, i)))
    return [i for i in range(limit) if sieve[i]]


PRIMES = _primes_below(10000)
assert len(PRIMES) == 1229 and PRIMES[0] == 2 and PRIMES[-1] == 9973
_PRIME_INDEX = {p: i for i, p in enumerate(PRIMES)}

WORD_LIMIT = 32677
WORDS_PER_SIDE = 100
INFINITE_RATIO = 9999.999


class _Finished(Exception):
    """Raised once the finish sequence has run: the process ends."""


class Ledger:
    """The exact ratio as net prime exponents over the 1229-prime table."""

    def __init__(self, run):
        self.run = run
        self.exponents = [0] * 1229
        self.saved_exponents = [0] * 1229
        self.zpw = 0
        self.hii = 0
        self.nfac = 1
        self.dfac = 1
        self.saved_zpw = 0
        self.saved_nfac = 1
        self.saved_dfac = 1
        self.num_words = [0] * WORDS_PER_SIDE
        self.den_words = [0] * WORDS_PER_SIDE
        self.ick = 0
        self.jig = 0

    def factor(self, value, sign):
        value = s16(value)
        sign = s16(sign)
        if sign != 1 and sign != -1:
            return 2
        if value == 1:
            return 0
        if value <= 0:
            self.zpw = s16(self.zpw + sign)
            return 1
        rem = value
        i = 0
        while True:
            # First table prime at or above the resume index dividing rem.
            # Smaller primes have all been divided out, so once p*p exceeds
            # rem the remainder is itself prime: it is found in the table if
            # it is at most 9973, and lies beyond the table otherwise.
            found = -1
            j = i
            while j < 1229:
                p = PRIMES[j]
                if p * p > rem:
                    found = _PRIME_INDEX.get(rem, -1)
                    break
                if rem % p == 0:
                    found = j
                    break
                j += 1
            if found < 0:
                break
            i = found
            if i > self.hii:
                self.hii = i
            self.exponents[i] = s16(self.exponents[i] + sign)
            rem //= PRIMES[i]
            if rem == 1:
                return 0
        run = self.run
        run.out('\n\tFactor %s > %s.\n' % (fmt_d(rem), fmt_d(9973)))
        if sign == 1:
            if self.nfac == 1:
                self.nfac = rem
                return 0
        else:
            if self.dfac == 1:
                self.dfac = rem
                return 0
        run.out('\n\n\tAbort with n & d factors %s %s'
                % (fmt_d(self.nfac), fmt_d(self.dfac)))
        run.state.aborted = 1
        run.finish()

    def ratio(self):
        if self.zpw > 0:
            return 0.0
        if self.zpw < 0:
            return INFINITE_RATIO
        nw = self.num_words
        dw = self.den_words
        nw[0] = 1
        dw[0] = 1
        self.ick = 0
        self.jig = 0
        result = float(self.nfac) / float(self.dfac)
        exps = self.exponents
        for i in range(self.hii + 1):
            e = exps[i]
            if e == 0:
                continue
            p = PRIMES[i]
            if e > 0:
                for _ in range(e):
                    if WORD_LIMIT // nw[self.ick] < p:
                        self.ick += 1
                        if self.ick >= WORDS_PER_SIDE:
                            self.run.out('\n\n\tAbort at ick = %s.'
                                         % fmt_d(self.ick))
                            self.run.state.aborted = 1
                            self.run.finish()
                        nw[self.ick] = 1
                    nw[self.ick] *= p
            else:
                for _ in range(-e):
                    if WORD_LIMIT // dw[self.jig] < p:
                        self.jig += 1
                        if self.jig >= WORDS_PER_SIDE:
                            self.run.out('\n\n\tAbort at jig = %s.'
                                         % fmt_d(self.jig))
                            self.run.state.aborted = 1
                            self.run.finish()
                        dw[self.jig] = 1
                    dw[self.jig] *= p
        top = max(self.ick, self.jig)
        for k in range(top + 1):
            if nw[k] > 0:
                result = result * nw[k]
                nw[k] = 0
            if dw[k] > 0:
                result = result / dw[k]
                dw[k] = 0
        return result

    def snapshot(self):
        self.saved_exponents[:self.hii + 1] = self.exponents[:self.hii + 1]
        self.saved_zpw = self.zpw
        self.saved_nfac = self.nfac
        self.saved_dfac = self.dfac

    def restore(self):
        self.exponents[:self.hii + 1] = self.saved_exponents[:self.hii + 1]
        self.zpw = self.saved_zpw
        self.nfac = self.saved_nfac
        self.dfac = self.saved_dfac


# ---------------------------------------------------------------------------
# Run
# ---------------------------------------------------------------------------

BANNER = ("\n\n\n\t  *** Sequential Hypergeometric Calculations ***\n"
          + "\n                A Quality Assurance Training Tool:"
          + "\n                KESTOR designs item-by-item sequential sampling plans"
          + "\n\n                for the acceptance inspection of a finite lot,"
          + "\n                with exact hypergeometric probabilities.\n\n")

RULE = "\n" + "_" * 60


class Params:
    N = K1 = K2 = 0
    one_minus_alpha = one_minus_beta = 0.0
    alpha = beta = 0.0
    reject_limit = accept_limit = 0.0


class PlanState:
    def __init__(self):
        self.n = 0
        self.d = 0
        self.spr = 0.0
        self.lan = 0
        self.srn = 0
        self.maxlan = 0
        self.minsrn = 0
        self.aborted = 0


class Run:
    def __init__(self, answers, base_arg=None, max_sample_size=32767,
                 keep_trace=True):
        self.stdin = ConsoleInput(answers)
        self.base_arg = base_arg
        self.max_sample_size = max_sample_size
        self.keep_trace = keep_trace
        self.trace = []
        self._stdout = []
        self._plan = []
        self._detail = []
        self.p = Params()
        self.state = PlanState()
        self.plan_name = ''
        self.detail_name = ''
        self.detail = 'y'
        # plan report page state
        self.page = 0
        self.rows_on_page = 0
        self.last_row_n = 0
        self.prev_n = 0
        self.prev_lan = self.prev_srn = 0
        self.prev_maxlan = self.prev_minsrn = 0
        self.status = None
        self.plan_rows = []   # (n, acc or None, rej or None, aborted, page)

    # -- output channels ---------------------------------------------------
    def out(self, text):
        self._stdout.append(text)

    def plan(self, text):
        self._plan.append(text)

    def dtl(self, text):
        if self.detail == 'y':
            self._detail.append(text)

    def read_key(self):
        return 0x1C0D  # Enter: any key other than ESC

    # -- run frame -----------------------------------------------------------
    def main(self):
        try:
            self.out(BANNER)
            self.name_files()
            self.explain()
            self.dialogue()
            self.limits_and_start()
            self.plan_search()
        except _Finished:
            pass
        return self.result()

    def name_files(self):
        if self.base_arg is None:
            self.plan_name = 'kestor.out'
            self.detail_name = 'kestor.dtl'
            self.out('...using default output file name, kestor.out.\n')
        else:
            arg = self.base_arg
            base = ''
            for ch in arg:
                if ch == '.' or ch == ' ' or len(base) >= 8:
                    break
                base += ch
            if base.lower() == 'stdin':
                self.out('Output file cannot be named %s\n' % base)
                base = 'kestor'
            if base == '':
                base = 'kestor'
            self.detail_name = base + '.dtl'
            self.plan_name = base + '.out'
            self.out('The output file is to be: %s\n' % self.plan_name)
        self.detail = 'y'

    def explain(self):
        self.out("\n\nThis software designs item-by-item sequential sampling plans using")
        self.out("\nhypergeometric probabilities for lots of 10,000 or less.\n")
        self.out("\nIn finite-population sequential sampling, two hypotheses are tested:")
        self.out("\n\n     H(1): k <= k1")
        self.out("\n\n     H(2): k >= k2")
        self.out("\n\nwhere k1 < k2 are numbers of nonconformances in a lot of size N.\n")
        self.out("\n\n                     <Press any key to continue>")
        self.read_key()

    def dialogue(self):
        p = self.p
        inp = self.stdin

        self.out("\n\n\tWhat is the total Lot Size? [N] : ")
        v = inp.read_int()
        if v is not None:
            p.N = v
        if p.N < 2:
            p.N = 2
        self.out("\n\tLot Size: N = %s" % fmt_d(p.N))

        self.out("\n\n\tWhat is the Low nonconformance number ? [K1] : ")
        v = inp.read_int()
        if v is not None:
            p.K1 = v
        if p.K1 < 1:
            p.K1 = 1
        if p.K1 > s16(p.N - 1):
            p.K1 = s16(p.N - 1)
        self.out("\n\tLow Number: K1 = %s" % fmt_d(p.K1))

        self.out("\n\n\tWhat is the High nonconformance number ? [K2] : ")
        v = inp.read_int()
        if v is not None:
            p.K2 = v
        if p.K2 <= p.K1:
            p.K2 = s16(p.K1 + 1)
        if p.K2 > p.N:
            p.K2 = p.N
        self.out("\n\tHigh Number: K2 = %s" % fmt_d(p.K2))

        self.out("\n\n\tWhat should be the acceptance probability at K1 ? [1-alpha] : ")
        v = inp.read_double()
        if v is not None:
            p.one_minus_alpha = v
        if p.one_minus_alpha > 1.0:
            p.one_minus_alpha = 1.0
        if p.one_minus_alpha < 0.5:
            self.out("\n\tWARNING: The acceptance level is usually chosen to be large.")
            p.one_minus_alpha = 0.5
        self.out("\n\t1-alpha = %s" % fmt_lf(p.one_minus_alpha))
        p.alpha = 1.0 - p.one_minus_alpha

        self.out("\n\n\tWhat should be the rejection probability at K2 ? [1-beta] : ")
        v = inp.read_double()
        if v is not None:
            p.one_minus_beta = v
        if p.one_minus_beta > 1.0:
            p.one_minus_beta = 1.0
        if p.one_minus_beta < p.alpha:
            p.one_minus_beta = p.alpha
        if p.one_minus_beta < 0.5:
            self.out("\n\tWARNING: The rejection level is usually chosen to be large.")
            p.one_minus_beta = 0.5
        self.out("\n\t1-beta  = %s" % fmt_lf(p.one_minus_beta))
        p.beta = 1.0 - p.one_minus_beta

    def limits_and_start(self):
        p = self.p
        p.reject_limit = INFINITE_RATIO
        if p.alpha > 0.0:
            p.reject_limit = p.one_minus_beta / p.alpha
        p.accept_limit = p.beta / p.one_minus_alpha
        self.out("\n\n Limits for the Sequential Probability Ratio will be : ")
        self.out("\n\n Reject K1 (accept K2) when SPR >= %s, and" % fmt_lf(p.reject_limit))
        self.out("\n\n Accept K1 (reject K2) when SPR <= %s.\n" % fmt_lf(p.accept_limit))
        self.out("\n\n During execution, use Ctrl-C or Ctrl-Break for Halt & Save Options...\n\n")
        self.out("                   <Press any key to start calculations>\n\n")
        self.read_key()

    def finish(self):
        self.plan_end_report()
        self.out("\n\nKESTOR wrote an Output File named... %s\n" % self.plan_name)
        self.out("\nYou can use the DOS invocation...  TYPE %s\n" % self.plan_name)
        self.out("\nto review the proposed Sequential Sampling Plan.\n")
        if self.detail == 'y':
            self.dtl("\n")
            self.out("\n\nKESTOR also wrote a file named %s\n" % self.detail_name)
            self.out("\nof relatively esoteric, detailed calculations.\n")
            self.out("\nYou can view it with...  TYPE %s\n" % self.detail_name)
        self.out("\n\n\t\t <Press any key to Exit KESTOR. >")
        self.read_key()
        self.status = 0
        raise _Finished()

    # -- plan search ---------------------------------------------------------
    def plan_search(self):
        p = self.p
        st = self.state
        N, K1, K2 = p.N, p.K1, p.K2
        A, B = p.reject_limit, p.accept_limit
        led = Ledger(self)
        self.ledger = led
        st.n = 1
        led.factor(s16(N - K2), 1)
        led.factor(s16(N - K1), -1)
        st.aborted = 0
        self.plan_begin_report()
        if self.detail == 'y':
            self.detail_opening_rows()
        while True:
            m = st.n
            if m >= self.max_sample_size:
                # The sample size is a 16-bit count: the next one cannot start.
                self.out("\n\n\tAbort at sample size %s." % fmt_d(m))
                st.aborted = 1
                self.finish()
            led.factor(s16(N - K2 - m), 1)
            led.factor(s16(N - K1 - m), -1)
            st.spr = led.ratio()
            st.maxlan = 0
            st.minsrn = 9999
            st.lan = -1
            st.srn = 9999
            if st.spr <= B:
                st.lan = 0
            st.n = s16(m + 1)
            n = st.n
            self.out("\rSample Size = %s." % fmt_d(n))
            self._row(0, n, st.spr, st.lan, st.srn, led.hii, led.zpw)
            led.snapshot()
            st.d = 0
            while st.d < n:
                d = st.d
                led.factor(s16(K2 - d), 1)
                led.factor(s16(N - K1 - n + d + 1), 1)
                led.factor(s16(K1 - d), -1)
                led.factor(s16(N - K2 - n + d + 1), -1)
                st.spr = led.ratio()
                if st.spr <= B:
                    st.lan = s16(d + 1)
                elif st.spr >= A:
                    st.srn = s16(d + 1)
                if st.lan > st.maxlan:
                    st.maxlan = st.lan
                if st.srn < st.minsrn:
                    st.minsrn = st.srn
                self._row(d + 1, n, st.spr, st.lan, st.srn, led.hii, led.zpw)
                if st.spr > A:
                    break
                st.d = s16(d + 1)
            self.plan_after_sample_size()
            # A complete plan needs a real rejection number: without one,
            # minsrn is the sentinel 9999, which an acceptance number of 9998
            # must not be taken to close.
            if s16(st.minsrn - st.maxlan) == 1 and st.lan >= 0 and st.srn != 9999:
                self.finish()
            led.restore()

    def _row(self, d, n, spr, lan, srn, hii, zpw):
        if self.keep_trace:
            self.trace.append((n, d, spr, lan, srn, hii, zpw))
        if self.detail == 'y':
            self.detail_write_row(d, n, spr, lan, srn, hii, zpw)

    # -- plan report -----------------------------------------------------------
    def plan_begin_report(self):
        self.page = 1
        self.rows_on_page = 0
        self.last_row_n = -1
        self.prev_n = 0
        self.plan_write_header()

    def plan_write_header(self):
        p = self.p
        self.plan(RULE)
        self.plan("\n\nHypergeometric Sampling Plan for N = %s,   Page = %s."
                  % (fmt_d(p.N), fmt_d(self.page)))
        self._hypotheses(self.plan)
        self.plan(RULE)
        self.plan("\n\n  Samp   Acc   Rej\n")
        if self.detail == 'y':
            self.detail_write_header()

    def _hypotheses(self, write):
        p = self.p
        write("\n\n        H(1): k <= %s." % fmt_d(p.K1))
        write("        Alpha = %s" % fmt_fixed(1.0 - p.one_minus_alpha, 4, 6))
        write("\n\n        H(2): k >= %s." % fmt_d(p.K2))
        write("        Beta  = %s" % fmt_fixed(p.beta, 4, 6))
        write("\n\n Limits for the Sequential Probability Ratio are : ")
        write("\n Reject K1  (accept K2)  when SPR >= %s, and" % fmt_lf(p.reject_limit))
        write("\n Accept K1  (reject K2)  when SPR <= %s." % fmt_lf(p.accept_limit))

    def _plan_row(self, n, lan, maxlan, srn, minsrn):
        text = "\n %s" % fmt_d(n, 5)
        acc = rej = None
        if lan >= 0:
            text += " %s" % fmt_d(maxlan, 5)
            acc = maxlan
        else:
            text += "     *"
        if srn != 9999:
            text += " %s" % fmt_d(minsrn, 5)
            rej = minsrn
        else:
            text += "     *"
        if self.state.aborted:
            text += " ...Calculation Aborted."
        self.plan(text)
        self.plan_rows.append((n, acc, rej, bool(self.state.aborted), self.page))
        self.rows_on_page = s16(self.rows_on_page + 1)

    def plan_write_current_row(self):
        st = self.state
        if st.n > self.last_row_n:
            self.last_row_n = st.n
            self._plan_row(st.n, st.lan, st.maxlan, st.srn, st.minsrn)

    def plan_write_previous_row(self):
        if self.prev_n > self.last_row_n:
            self.last_row_n = self.prev_n
            self._plan_row(self.prev_n, self.prev_lan, self.prev_maxlan,
                           self.prev_srn, self.prev_minsrn)

    def plan_after_sample_size(self):
        st = self.state
        if self.prev_n == 0:
            self.plan_write_current_row()
        elif (st.lan > self.prev_lan or st.srn != self.prev_srn
              or st.maxlan > self.prev_maxlan or st.minsrn > self.prev_minsrn):
            self.plan_write_previous_row()
            self.plan_write_current_row()
        self.prev_n = st.n
        self.prev_maxlan = st.maxlan
        self.prev_minsrn = st.minsrn
        self.prev_lan = st.lan
        self.prev_srn = st.srn
        if self.rows_on_page >= 30:
            self.rows_on_page = 0
            self.page = s16(self.page + 1)
            self.plan_write_header()

    def plan_end_report(self):
        self.plan_write_current_row()
        self.plan("\n")

    # -- detail report -----------------------------------------------------------
    def detail_write_header(self):
        p = self.p
        self.dtl(" Kestor Details for Output File %s" % self.plan_name)
        self.dtl("\n\n Hypergeometric Sampling Plan for N = %s." % fmt_d(p.N))
        self._hypotheses(self.dtl)
        self.dtl("\n\n    srn = smallest reject number (9999 => NONE.)")
        self.dtl("\n    lan = largest  accept number (  -1 => NONE.) ")
        self.dtl("\n    hii = max number of prime factors in ratios.")
        self.dtl("\n    zpw = power for zero factors in ratios.")
        self.dtl("\n\n   def   size   SPR    ... lan  srn    hii  zpw")

    def detail_opening_rows(self):
        p = self.p
        r0 = float(s16(p.N - p.K2)) / float(s16(p.N - p.K1))
        r1 = float(p.K2) / float(p.K1)
        self.dtl("\n    0     1 %s" % fmt_fixed(r0, 3, 8))
        self.dtl("\n    1     1 %s" % fmt_fixed(r1, 3, 8))

    def detail_write_row(self, d, n, spr, lan, srn, hii, zpw):
        self.dtl("\n%s %s %s    %s %s %s %s" % (
            fmt_d(d, 5), fmt_d(n, 5), fmt_fixed(spr, 3, 8), fmt_d(lan, 5),
            fmt_d(srn, 5), fmt_d(hii, 5), fmt_d(zpw, 4)))

    # -- result --------------------------------------------------------------
    def result(self):
        def text_file(parts):
            return ''.join(parts).replace('\n', '\r\n').encode('latin-1')
        return {
            'stdout': ''.join(self._stdout).encode('latin-1'),
            'plan': text_file(self._plan),
            'detail': text_file(self._detail),
            'plan_name': self.plan_name,
            'detail_name': self.detail_name,
            'status': self.status,
            'params': self.p,
            'state': self.state,
            'trace': self.trace,
            'plan_rows': self.plan_rows,
            'pages': self.page,
        }


def run(answers, base_arg=None, max_sample_size=32767, keep_trace=True):
    """Simulate one run.  answers: bytes (str is encoded as latin-1);
    base_arg: the command-line argument as str, or None for no argument;
    max_sample_size: largest sample size the search may reach (the program's
    limit, 32767, by default)."""
    if isinstance(answers, str):
        answers = answers.encode('latin-1')
    if isinstance(base_arg, bytes):
        base_arg = base_arg.decode('latin-1')
    return Run(answers, base_arg, max_sample_size, keep_trace).main()


def write_outputs(res, outdir):
    os.makedirs(outdir, exist_ok=True)
    for key in ('stdout', 'plan', 'detail'):
        with open(os.path.join(outdir, key), 'wb') as f:
            f.write(res[key])
    with open(os.path.join(outdir, 'names'), 'wb') as f:
        f.write(('%s\n%s\n' % (res['plan_name'], res['detail_name']))
                .encode('latin-1'))


def main(argv=None):
    ap = argparse.ArgumentParser(description='KESTOR reference model')
    ap.add_argument('--answers', required=True,
                    help='file whose bytes are the standard input of the run')
    ap.add_argument('--base', default=None,
                    help='the command-line argument (base name); omit for none')
    ap.add_argument('--outdir', required=True)
    ap.add_argument('--max-sample-size', type=int, default=32767)
    a = ap.parse_args(argv)
    with open(a.answers, 'rb') as f:
        answers = f.read()
    base = None
    if a.base is not None:
        base = os.fsencode(a.base).decode('latin-1')
    res = run(answers, base, a.max_sample_size, keep_trace=False)
    write_outputs(res, a.outdir)
    return 0


if __name__ == '__main__':
    sys.exit(main())
