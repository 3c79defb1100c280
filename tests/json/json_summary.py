#!/usr/bin/env python3
"""Reads kestor-oc's --json back with Python's json module and checks it,
field by field, against what the summary of the same run says in words, and
its points against the OC CSV of the run; and the JSON lines of --batch
against the CSV rows of the same batch.

A figure printed with d decimals (or d significant digits) agrees with its
JSON number when the number lies within half a unit of the printed text's
last digit: that is what printing it rounded means, whichever way a tie
goes. A figure written in full in both (the CSV's shortest forms) must read
back as the same double.

usage: json_summary.py KESTOR_OC
"""
import csv
import io
import json
import math
import os
import re
import subprocess
import sys
import tempfile

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)


def run(binary, args, cwd, stdin=b""):
    proc = subprocess.run([binary] + args, input=stdin, cwd=cwd, capture_output=True,
                          timeout=300, start_new_session=True)
    return proc.returncode, proc.stdout.decode(), proc.stderr.decode()


def rounded(text, value, what):
    """True iff `text`, a printed figure, is `value` rounded at its last digit."""
    text = text.strip()
    mantissa = text.split("e")[0].split("E")[0]
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    exponent = int(text.lower().split("e")[1]) if "e" in text.lower() else 0
    half = 0.5 * 10.0 ** (exponent - decimals)
    ok = abs(float(text) - value) <= half * (1 + 1e-9) + 1e-300
    check(ok, "%s: printed %s, JSON %r" % (what, text, value))


def line_matching(text, pattern, what):
    found = re.search(pattern, text, re.M)
    check(found is not None, "%s: no line matches %r" % (what, pattern))
    return found


NUMBER = r"(-?[0-9.]+(?:e[-+][0-9]+)?)"


def check_summary(summary, data, what):
    lot = data["lot"]
    m = line_matching(summary, r"^Lot size N = (\d+), H\(1\): k <= (\d+) \(p1 = (\S+)\), "
                      r"H\(2\): k >= (\d+) \(p2 = (\S+)\), 1-alpha = (\S+), 1-beta = (\S+)$",
                      what)
    if m:
        check([int(m.group(i)) for i in (1, 2, 4)] == [lot["N"], lot["K1"], lot["K2"]],
              what + ": N K1 K2")
        rounded(m.group(3), lot["p1"], what + ": p1")
        rounded(m.group(5), lot["p2"], what + ": p2")
        rounded(m.group(6), lot["one_minus_alpha"], what + ": 1-alpha")
        rounded(m.group(7), lot["one_minus_beta"], what + ": 1-beta")
    m = re.search(r"^Reject K1 when SPR >= (\S+), accept K1 when SPR <= (\S+)\.$", summary, re.M)
    if m:
        rounded(m.group(1), lot["reject_limit"], what + ": A")
        rounded(m.group(2), lot["accept_limit"], what + ": B")
    shares = data["shares"]
    if shares is not None:
        check(shares["sentence"] + "\n" in summary, what + ": shares sentence")
        check([shares["N"], shares["K1"], shares["K2"]] == [lot["N"], lot["K1"], lot["K2"]],
              what + ": shares' counts")
    design = data["design"]
    if design["sentence"] is not None:
        check(design["sentence"] + "\n" in summary, what + ": design sentence")
        check(design["name"] in ("sprt", "calibrated", "optimal"), what + ": design name")
    else:
        check(design["name"] == "classic" and not summary.count("Design "), what + ": classic")
    plan = data["plan"]
    check(plan["outcome"] + "\n" in summary, what + ": outcome " + plan["outcome"])
    m = re.search(r"closes at sample size (\d+)", plan["outcome"])
    if m:
        check(plan["end"] == "complete" and int(m.group(1)) == plan["last_sample_size"] ==
              plan["last_row"]["n"] and plan["last_row"]["closes"], what + ": closing row")
        m = re.search(r"accept with (\d+) or fewer nonconforming, reject with (\d+)", summary)
        if m:
            check(int(m.group(1)) == plan["last_row"]["acceptance"] and
                  int(m.group(2)) == plan["last_row"]["rejection"], what + ": closing numbers")
    s = data["summary"]
    for name, risk, actual in (("alpha", "alpha", "actual_alpha"), ("beta ", "beta", "actual_beta")):
        m = line_matching(summary, r"^%s = P\((?:reject|accept) \| k = (\d+)\) +(\S+) +(\S+)$" % name,
                          what)
        if m:
            rounded(m.group(2), lot[risk], what + ": nominal " + risk)
            rounded(m.group(3), s[actual], what + ": actual " + risk)
    m = re.search(r"^P\(undecided\) at k = \d+: (\S+), at k = \d+: (\S+)$", summary, re.M)
    if m:
        rounded(m.group(1), s["undecided_k1"], what + ": undecided at K1")
        rounded(m.group(2), s["undecided_k2"], what + ": undecided at K2")
    else:
        check(s["undecided_k1"] == 0 and s["undecided_k2"] == 0, what + ": no undecided line")
    for key, k, p in (("asn_k1", "K1", "p1"), ("asn_k2", "K2", "p2")):
        m = line_matching(summary, r"^ASN at k = %s = (\d+) \(%s = (\S+)\): (\S+)$" % (k, p),
                          what)
        if m:
            check(int(m.group(1)) == lot[k], what + ": ASN's k")
            rounded(m.group(2), lot[p], what + ": ASN's " + p)
            rounded(m.group(3), s[key], what + ": " + key)
    for key, k in (("k1", "K1"), ("k2", "K2")):
        m = re.search(r"^At k = %s = (\d+), 50 %% of lots are decided within (\d+) items, 90 %% "
                      r"within (\d+), 99 %% within (\d+), 99\.9 %% within (\d+); P\(more than the "
                      r"single sampling plan's (\d+) items\) = (\S+)$" % k, summary, re.M)
        if m:
            check(int(m.group(1)) == lot[k], what + ": the percentiles' k")
            check([int(m.group(i)) for i in range(2, 6)] == s["decided_within_" + key],
                  what + ": percentiles at " + k)
            rounded(m.group(7), s["p_more_than_single_" + key], what + ": P(more than single)")
    m = re.search(r"^99 % of lots are decided within (\d+) items.*, at worst at k = (\d+); "
                  r"99\.9 % within (\d+), at worst at k = (\d+)\.$", summary, re.M)
    if m:
        check([int(m.group(i)) for i in range(1, 5)] ==
              [s["largest_decided_within_99"], s["largest_decided_within_99_k"],
               s["largest_decided_within_999"], s["largest_decided_within_999_k"]],
              what + ": the largest percentiles")
    m = re.search(r"^J = (\S+) items, .* can have J below (\S+) \(", summary, re.M)
    if m:
        rounded(m.group(1), s["j"], what + ": J")
        rounded(m.group(2), design["bound_all_plans"], what + ": bound")
    m = re.search(r"^Within (\d+) items no plan that meets them can have J below (\S+) ", summary,
                  re.M)
    if m:
        check(int(m.group(1)) == design["max_n"], what + ": M")
        rounded(m.group(2), design["bound_within_max_n"], what + ": bound within M")
    m = line_matching(summary, r"^Largest ASN: (\S+) at k = (\d+)$", what)
    if m:
        rounded(m.group(1), s["largest_asn"], what + ": largest ASN")
        check(int(m.group(2)) == s["largest_asn_k"], what + ": largest ASN's k")
    m = line_matching(summary, r"^AOQL: (\S+) at k = (\d+)$", what)
    if m:
        rounded(m.group(1), s["aoql"], what + ": AOQL")
        check(int(m.group(2)) == s["aoql_k"], what + ": AOQL's k")
    m = re.search(r"^The largest ASN and the AOQL are over the (\d+) values of k evaluated",
                  summary, re.M)
    check((m is not None) == (s["largest_asn_over"] == "points"), what + ": over the points")
    if m:
        check(int(m.group(1)) == s["ks_evaluated"], what + ": values of k evaluated")
    # Said of the largest values where they are over the points or the
    # refinement stopped; where they are every k's or refined, nothing is.
    block = summary.split("\n\n")[2]
    said = ("The largest ASN and the AOQL are over the" in block
            or "the largest found: the search around the best" in block)
    for key in ("largest_asn_over", "aoql_over"):
        check(s[key] in (("points", "stopped") if said else ("every-k", "refined")),
              "%s: %s %s" % (what, key, s[key]))
    # The verdict: its word, and each sentence as the summary says it.
    verdict = data["verdict"]
    check(verdict["meets"] == ("Verdict: the plan meets both risks" in summary),
          what + ": verdict")
    for sentence in verdict["sentences"]:
        check(sentence in summary or sentence[0].lower() + sentence[1:] in summary,
              what + ": verdict sentence " + sentence)


def check_rows(table, rows, what):
    """The rows of a plan table (--compare's or --also's) against JSON rows."""
    lines = {}
    for line in table.split("\n"):
        # The longest name that begins the line: "optimal --max-n single" is
        # not "optimal".
        names = [row["name"] for row in rows if line.startswith(row["name"] + " ")]
        if names:
            name = max(names, key=len)
            lines.setdefault(name, line[len(name):].split())
    for row in rows:
        words = lines.get(row["name"])
        check(words is not None, "%s: no row %s" % (what, row["name"]))
        if not words:
            continue
        if not row["defined"]:
            check(" ".join(words) == row["gap"], what + ": gap of " + row["name"])
            continue
        keys = ["j", "asn_k1", "asn_k2", "largest_asn", "actual_alpha", "actual_beta", "aoql",
                "ati_k1"]
        for key, word in zip(keys, words):
            rounded(word, row[key], "%s: %s of %s" % (what, key, row["name"]))
        check(int(words[8]) == row["most_n"], what + ": most n of " + row["name"])
        shortfall = re.search(r"^%s +falls short: (.*)\.$" % re.escape(row["name"]), table, re.M)
        check((row["verdict"] == "falls short") == (shortfall is not None) or row["in_use"],
              what + ": shortfall line of " + row["name"])
        if shortfall:
            check(shortfall.group(1) == "; ".join(row["shortfalls"]),
                  what + ": shortfalls of " + row["name"])


def check_k_table(summary, data, what):
    table = summary.split("At the k asked for:\n")
    check(len(table) == 2, what + ": a table of the k asked for")
    if len(table) != 2:
        return
    rows = table[1].split("\n\n")[0].split("\n")[1:]
    check(len(rows) == len(data["points"]), what + ": a row for each k")
    for words, point in zip((r.split() for r in rows), data["points"]):
        check(int(words[0]) == point["k"], what + ": k")
        for word, key in zip(words[1:], ["p", "p_accept", "p_reject", "p_undecided", "asn", "aoq",
                                         "ati"]):
            rounded(word, point[key], "%s: %s at k = %d" % (what, key, point["k"]))


def check_points_against_csv(csv_text, points, what):
    rows = list(csv.DictReader(io.StringIO(csv_text)))
    check(len(rows) == len(points), what + ": CSV rows")
    for row, point in zip(rows, points):
        for key in ("k", "p", "p_accept", "p_reject", "p_undecided", "asn", "aoq", "ati",
                    "p_more_than_single"):
            check(float(row[key]) == point[key],
                  "%s: CSV %s = %s, JSON %r at k = %s" % (what, key, row[key], point[key], row["k"]))
        within = [None if row[key] == "" else int(row[key]) for key in ("n50", "n90", "n99", "n999")]
        check(within == point["decided_within"],
              "%s: CSV percentiles %r, JSON %r at k = %s" % (what, within, point["decided_within"],
                                                            row["k"]))


CASES = [
    (["--design", "sprt", "100", "2", "10", "0.95", "0.90"], {}),
    (["1000", "10", "50", "0.9", "0.9"], {}),
    (["--design", "sprt", "1000", "10", "50", "0.9", "0.9"], {"short": True}),
    (["--max-n", "single", "--compare", "200", "5", "30", "0.99", "0.95"], {}),
    (["--design", "calibrated", "--k", "0, 3-12, 100", "--compare", "100", "2", "10", "0.95",
      "0.90", "--also", "200", "4", "20", "0.95", "0.90", "--also", "1", "0", "-4", "0.5", "1"],
     {}),
    (["--classic", "3000", "30", "300", "0.95", "0.90"], {}),
    (["--classic", "40", "10", "11", "0.999999", "0.9"], {}),
    (["30000", "300", "1500", "0.95", "0.90"], {}),
    (["--p1", "1%", "--p2", "0.05", "--alpha", "0.05", "--beta", "0.1", "5000"], {}),
]


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        for args, _ in CASES:
            what = "kestor-oc " + " ".join(args)
            status, summary, _ = run(binary, args + ["--csv", "oc.csv", "--json", "run.json"], tmp)
            check(status == 0, what + ": status %d" % status)
            json_status, text, _ = run(binary, args + ["--json", "-"], tmp)
            check(json_status == 0, what + ": --json - status %d" % json_status)
            with open(os.path.join(tmp, "run.json")) as f:
                check(f.read() == text, what + ": --json FILE and --json - differ")
            data = json.loads(text)
            check_summary(summary, data, what)
            check_points_against_csv(open(os.path.join(tmp, "oc.csv")).read(), data["points"],
                                     what)
            check(data["points_are"] == ("asked" if "--k" in args else
                                         "every-k" if data["lot"]["N"] <= 20000 else "grid"),
                  what + ": points_are")
            if "--k" in args:
                check_k_table(summary, data, what)
            else:
                check("At the k asked for:" not in summary, what + ": no k table")
            if data["comparison"] is not None:
                table = summary.split("Against the other designs")[1]
                check_rows(table.split("\n\nThe further plans")[0], data["comparison"]["plans"],
                           what + " (compare)")
                check(data["comparison"]["saving"] in summary, what + ": saving")
                single = data["comparison"]["single"]
                check("inspect n = %d item" % single["n"] in summary, what + ": single n")
            else:
                check("--compare" not in args, what + ": comparison missing")
            check(len(data["also"]) == args.count("--also"), what + ": also lots")
            if data["also"]:
                table = summary.split("The further plans of --also")[1]
                check_rows(table, [a["row"] for a in data["also"]], what + " (also)")
                for also in data["also"]:
                    lot = also["lot"]
                    check("%s: N = %d, K1 = %d, K2 = %d," % (also["row"]["name"], lot["N"],
                                                              lot["K1"], lot["K2"]) in table,
                          what + ": also lot")
            # Each correction's note stands on standard error as the JSON says it.
            _, _, err = run(binary, args, tmp)
            notes = [c["note"] for c in data["corrections"]]
            for also in data["also"]:
                notes += ["--also: " + c["note"] for c in also["corrections"]]
            for note in notes:
                check("kestor-oc: " + note + "\n" in err, what + ": note " + note)

        # --batch: a JSON line for each CSV row, with the same figures.
        lots = "".join("%d %d %d 0.95 0.9\n" % (40 + i, 1 + i % 3, 8 + i % 5) for i in range(30))
        lots += "50 2 x 0.95 0.9\n"
        status, rows_text, _ = run(binary, ["--design", "sprt", "--batch", "-"], tmp,
                                   lots.encode())
        check(status == 5, "--batch with a bad line: status %d" % status)
        json_status, lines_text, _ = run(binary, ["--design", "sprt", "--batch", "-", "--json",
                                                  "-"], tmp, lots.encode())
        check(json_status == 5, "--batch --json -: status %d" % json_status)
        rows = list(csv.DictReader(io.StringIO(rows_text)))
        lines = [json.loads(line) for line in lines_text.splitlines()]
        check(len(rows) == len(lines) == 30, "--batch: %d rows, %d lines" % (len(rows), len(lines)))
        for row, line in zip(rows, lines):
            what = "--batch line %s" % row["line"]
            check(int(row["line"]) == line["line"], what + ": line")
            for key in ("N", "K1", "K2", "one_minus_alpha", "one_minus_beta"):
                check(float(row[key]) == line["lot"][key], what + ": " + key)
            for key in ("j", "asn_k1", "asn_k2", "largest_asn", "actual_alpha", "actual_beta",
                        "aoql", "ati_k1"):
                check(float(row[key]) == line["summary"][key], what + ": " + key)
            check(int(row["most_n"]) == line["plan"]["last_sample_size"], what + ": most n")
            within = [None if row[key] == "" else int(row[key])
                      for key in ("n99_k1", "n99_k2", "largest_n99")]
            check(within == [line["summary"]["decided_within_k1"][2],
                             line["summary"]["decided_within_k2"][2],
                             line["summary"]["largest_decided_within_99"]],
                  what + ": the 99th percentiles")
            check(float(row["p_more_than_single_k1"]) == line["summary"]["p_more_than_single_k1"],
                  what + ": P(more than single)")
            check(row["verdict"] == line["verdict"]["word"], what + ": verdict")
            check(row["shortfalls"] == "; ".join(line["verdict"]["shortfalls"]),
                  what + ": shortfalls")
    for failure in FAILURES:
        print("FAIL: " + failure)
    print("%d failures" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
