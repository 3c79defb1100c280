// kestor-oc run as a user runs it, without a terminal: its usage errors,
// --help and --version, the summary, the verdict and --strict, the CSV, the
// chart and the plan table, --k, --compare and --also.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_match.h"

namespace kestor::e2e {
namespace {

using Args = std::vector<std::string>;

/// The lot most runs design for: N 100, K1 2, K2 10, 1-alpha 0.95, 1-beta
/// 0.90. Its exact plan closes at sample size 53.
const Args kLot = {"--design", "sprt", "100", "2", "10", "0.95", "0.90"};

Args operator+(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::string command_line(const Args& args) {
  std::string line = "kestor-oc";
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

/// The lines of `text`, each without its LF; a last line without one counts.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

/// The blank-separated words of `text`.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = text.find_first_not_of(' ');
  while (start != std::string::npos) {
    const std::size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(' ', end);
  }
  return words;
}

/// The text up to the first comma of each line of `text` after the header.
std::vector<std::string> first_fields(const std::string& text) {
  std::vector<std::string> fields;
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    fields.push_back(lines[i].substr(0, lines[i].find(',')));
  }
  return fields;
}

/// A usage error's standard error: a line that names the argument (holding
/// `message`), then one that points to --help.
::testing::AssertionResult usage_error(const std::string& err, const std::string& message) {
  const std::size_t line_end = err.find('\n');
  const std::string first = err.substr(0, line_end);
  if (!first.starts_with("kestor-oc: ") || first.find(message) == std::string::npos ||
      line_end == std::string::npos ||
      err.substr(line_end + 1) != "Try 'kestor-oc --help' for more information.\n") {
    return ::testing::AssertionFailure()
           << "expected a line with '" << message << "' and the --help line, got:\n"
           << escaped(err);
  }
  return ::testing::AssertionSuccess();
}

TEST(OcCliTest, HelpAndVersion) {
  ScratchDir dir;
  const BatchResult help = run_oc(dir, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(matches(
      help.out,
      "^Usage: kestor-oc \\[--design NAME\\] \\[--max-n M\\] \\[--classic\\] "
      "\\[--k LIST\\] \\[--csv FILE\\]\n +\\[--svg FILE\\] \\[--plan FILE\\] "
      "\\[--plan-steps FILE\\] \\[--json FILE\\]\n +\\[--card FILE\\] \\[--record FILE\\] "
      "\\[--strict\\] \\[--compare\\]\n +\\[--p1 P --p2 P\\] \\[--alpha A --beta B\\]\n +N K1 K2 "
      "ACCEPT REJECT \\[--also N K1 K2 ACCEPT REJECT\\]\\.\\.\\.\n +kestor-oc \\[--design NAME\\] "
      "\\[--max-n M\\] \\[--classic\\] \\[--json FILE\\]\n +\\[--p1 P --p2 P\\] \\[--alpha A "
      "--beta B\\] \\[--strict\\] --batch FILE\n"));
  const BatchResult version = run_oc(dir, {"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "kestor-oc " KESTOR_VERSION "\n");
}

// --help and the README give one table of exit statuses, in the same words
// (the README's `code` marks aside, --help's lines joined).
TEST(OcCliTest, HelpAndReadmeShareOneStatusTable) {
  ScratchDir dir;
  const BatchResult help = run_oc(dir, {"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  const std::size_t start = help.out.find("\nExit status:\n");
  ASSERT_NE(start, std::string::npos) << help.out;
  std::vector<std::string> from_help;
  for (const std::string& line : lines_of(help.out.substr(start + 14))) {
    if (line.size() > 3 && line[2] >= '0' && line[2] <= '9' && line.starts_with("  ")) {
      from_help.push_back(line.substr(2, 1) + " " + line.substr(5));
    } else if (line.starts_with("     ") && !from_help.empty()) {
      from_help.back() += " " + line.substr(5);
    }
  }
  const std::string readme = read_file(KESTOR_GOLDEN_DIR "/../../README.md").value_or("");
  const std::size_t table = readme.find("### Exit status of kestor-oc\n");
  ASSERT_NE(table, std::string::npos);
  std::vector<std::string> from_readme;
  for (const std::string& line : lines_of(readme.substr(table))) {
    if (line.size() > 4 && line.starts_with("| ") && line[2] >= '0' && line[2] <= '9') {
      std::string text = line.substr(6, line.size() - 8);
      std::erase(text, '`');
      from_readme.push_back(line.substr(2, 1) + " " + text);
    }
  }
  EXPECT_EQ(from_help.size(), 6u);
  EXPECT_EQ(from_readme, from_help);
}

// On standard error a line that names the argument and one that points to
// --help; status 2, nothing on standard output and no file written.
TEST(OcCliTest, UsageErrorsWriteNothingButTheirMessage) {
  ScratchDir dir;
  const std::string dup = dir.in_work("dup");
  const Args values = {"100", "2", "10", "0.95", "0.9"};
  struct Case {
    Args args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"100", "2", "10", "0.95"}, "missing argument REJECT"},
      {{"100", "2", "10", "0.95", "0.9x"}, "REJECT: '0.9x' is not"},
      {{"2147483648", "2", "10", "0.95", "0.9"}, "N: 2147483648 is outside 2..2147483647"},
      {{"--classic", "40000", "2", "10", "0.95", "0.9"}, "N: 40000 is above 32767"},
      {{"--bogus", "100"}, "unknown option '--bogus'"},
      {Args{"--csv", dup, "--svg", dup} + values, "options --csv and --svg name the same file"},
      {Args{"--csv", dup, "--csv", dup + ".2"} + values, "option --csv given twice"},
      {Args{"--classic"} + values + Args{"--classic"}, "option --classic given twice"},
      {Args{"--csv", "--svg", dup} + values, "option --csv needs a file name"},
      {values + Args{"--plan"}, "option --plan needs a file name"},
      {Args{"--k", "5,x"} + values, "--k: 'x' is not a whole number"},
      {Args{"--k", "101"} + values, "--k: 101 is outside 0..N = 100"},
      {Args{"--strict"} + values + Args{"--strict"}, "option --strict given twice"},
      {{"--strict", "100", "2", "10", "0.95", "0.9", "--also", "100", "2", "10"},
       "option --also needs five values"},
      {{"100", "2", "10", "0.95", "0.9", "--also", "1", "2", "x", "0.9", "0.9"},
       "--also: K2: 'x' is not a whole number"},
      {Args{"--classic"} + values + Args{"--also", "40000", "2", "10", "0.95", "0.9"},
       "--also: N: 40000 is above 32767"},
      // Probabilities outside 0.5..1 and risks outside 0..0.5, with the
      // likely intent: a risk typed for its level, a percentage, a risk in
      // percent; none for a value no reading makes sense of.
      {{"5000", "50", "250", "0.05", "0.10"},
       "ACCEPT: 0.05 is outside 0.5..1; ACCEPT is 1-alpha, the probability of accepting a lot "
       "at K1: did you mean 0.95?"},
      {{"5000", "50", "250", "0.95", "90"},
       "REJECT: 90 is outside 0.5..1; REJECT is 1-beta, the probability of rejecting a lot at "
       "K2: did you mean 0.9?"},
      {{"5000", "50", "250", "5", "0.9"},
       "ACCEPT: 5 is outside 0.5..1; ACCEPT is 1-alpha, the "
       "probability of accepting a lot at K1: did you mean "
       "0.95?"},
      {{"5000", "50", "250", "0.95", "-2"},
       "REJECT: -2 is outside 0.5..1; REJECT is 1-beta, the probability of rejecting a lot at "
       "K2"},
      {{"--alpha", "0.95", "--beta", "0.1", "5000", "50", "250"},
       "--alpha: 0.95 is outside 0..0.5; alpha is the risk of rejecting a lot at K1 (ACCEPT is "
       "1-alpha): did you mean 0.05?"},
      {{"--alpha", "0.05", "--beta", "10", "5000", "50", "250"},
       "--beta: 10 is outside 0..0.5; "
       "beta is the risk of accepting "
       "a lot at K2 (REJECT is "
       "1-beta): did you mean 0.1?"},
      {{"--alpha", "0.05", "5000", "50", "250"}, "option --alpha needs --beta beside it"},
      {{"--alpha", "0.05", "--beta", "0.1", "5000", "50", "250", "0.95", "0.9"},
       "unexpected argument '0.95' after K2 (the values are N K1 K2)"},
      // Shares of N.
      {{"--p1", "1%", "5000", "0.95", "0.9"}, "option --p1 needs --p2 beside it"},
      {{"--p1", "1%", "--p2", "5", "5000", "0.95", "0.9"},
       "--p2: 5 is outside 0..1, the share of N: did you mean 5%?"},
      {{"--p1", "1%", "--p2", "101%", "5000", "0.95", "0.9"}, "--p2: 101% is outside 0%..100%"},
      {{"--p1", "x%", "--p2", "5%", "5000", "0.95", "0.9"}, "--p1: 'x%' is not a share"},
      {{"--p1", "1%", "--p2", "5%", "5000", "50", "250", "0.95", "0.9"},
       "unexpected argument '0.95' after REJECT (the values are N ACCEPT REJECT)"},
      {{"--p1", "1%", "--p2", "5%", "5000", "0.95", "0.9", "--also", "200", "2"},
       "option --also needs three values: N ACCEPT REJECT"},
      {{"--also", "200", "0.95", "0.3", "--p1", "1%", "--p2", "5%", "5000", "0.95", "0.9"},
       "--also: REJECT: 0.3 is outside 0.5..1"},
      {{"--p1", "1%", "--p2", "5%", "--alpha", "0.05", "--beta", "0.1", "5000", "--also"},
       "option --also needs one value: N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    const BatchResult run = run_oc(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(usage_error(run.err, c.message));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(list_dir(dir.work()), std::vector<std::string>{});
  }
}

TEST(OcCliTest, RunWritesTheSummaryTheCsvAndTheChart) {
  ScratchDir dir;
  const BatchResult run =
      run_oc(dir, Args{"--csv", dir.in_work("lot.csv"), "--svg=" + dir.in_work("lot.svg")} + kLot);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "The plan closes at sample size 53"));
  EXPECT_TRUE(matches(run.out, "alpha = P\\(reject \\| k = 2\\) +0\\.05 +0\\.01333"));
  EXPECT_EQ(run.err, "");
  // LF line ends, and no CR: a header and a row for each k = 0..100.
  const std::string csv = read_file(dir.in_work("lot.csv")).value_or("");
  // At k = 0 every run accepts at the same sample size, the ASN of 24,
  // fewer than the single plan's 44.
  EXPECT_TRUE(
      csv.starts_with("k,p,p_accept,p_reject,p_undecided,asn,aoq,ati,n50,n90,n99,n999,"
                      "p_more_than_single\n0,0,1,0,0,24,0,24,24,24,24,24,0\n1,0.01,"))
      << escaped(csv.substr(0, 80));
  EXPECT_EQ(count(csv, "\r"), 0u);
  EXPECT_EQ(count(csv, "\n"), 102u);
  const std::string svg = read_file(dir.in_work("lot.svg")).value_or("");
  EXPECT_TRUE(matches(svg, "^<\\?xml[^\n]*\n<svg xmlns=\"http://www\\.w3\\.org/2000/svg\""));
  EXPECT_TRUE(svg.ends_with("</svg>\n"))
      << escaped(svg.substr(svg.size() < 40 ? 0 : svg.size() - 40));
}

// kestor-oc corrects the counts, K1 into 0..N - 1; --classic corrects every
// value as kestor does, K1 into 1..N - 1 and the probabilities into 0.5..1.
TEST(OcCliTest, CorrectionsAreNotedOneLineEachAndTheRunGoesOn) {
  ScratchDir dir;
  struct Case {
    Args args;
    std::size_t notes;
    std::string note;
  };
  const std::vector<Case> cases = {
      {{"1", "-3", "-4", "0.95", "0.9"},
       3u,
       "kestor-oc: K1 -3 corrected to 0: K1 is 0 to N - 1 = 1\n"},
      {{"100", "0", "0", "0.95", "0.9"},
       1u,
       "kestor-oc: K2 0 corrected to 1: K2 is K1 + 1 = 1 to N = 100\n"},
      {{"--classic", "1", "0", "-4", "0.3", "1.5"},
       5u,
       "kestor-oc: K1 0 corrected to 1: K1 is 1 to N - 1 = 1\n"},
      {{"--classic", "100", "2", "10", "0.05", "0.1"},
       2u,
       "kestor-oc: ACCEPT 0.05 corrected to 0.5: WARNING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    const BatchResult run = run_oc(dir, c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count_matches(run.err, "kestor-oc: [^\n]+\n"), c.notes) << escaped(run.err);
    EXPECT_TRUE(contains(run.err, c.note)) << escaped(run.err);
  }
}

// The classic search notes its capacity abort, the summary says which
// sample sizes count and the plan table ends there; the exact search has no
// capacity to run out of.
TEST(OcCliTest, OnlyTheClassicSearchRunsOutOfCapacity) {
  ScratchDir dir;
  const Args lot = {"3000", "30", "300", "0.95", "0.90"};
  const BatchResult classic =
      run_oc(dir, Args{"--classic", "--plan", dir.in_work("classic_plan.csv")} + lot);
  EXPECT_EQ(classic.status, 0) << classic.err;
  EXPECT_TRUE(contains(classic.err,
                       "ran out of capacity at sample size 263: the denominator needs more than "
                       "100 packed words"));
  EXPECT_TRUE(contains(classic.out, "covers sample sizes 2 to 263"));
  const std::vector<std::string> rows =
      lines_of(read_file(dir.in_work("classic_plan.csv")).value_or(""));
  // A header and sample sizes 2 to 263.
  EXPECT_EQ(rows.size(), 263u);
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(rows.back().starts_with("263,")) << rows.back();

  const BatchResult exact = run_oc(dir, lot);
  EXPECT_EQ(exact.status, 0) << exact.err;
  EXPECT_TRUE(contains(exact.out, "The plan closes at sample size"));
  EXPECT_EQ(exact.err, "");
}

// LF line ends, a row per sample size from 2, empty fields where a number is
// missing. At n = 2 of N 100, K1 2, K2 10 no count accepts and d = 2
// rejects: R(2, 0) = C(90,2)/C(98,2) = 0.843 and R(2, 1) = 10*90/(2*98) =
// 4.59 lie between B = 0.105 and A = 18, R(2, 2) = 45 >= A.
TEST(OcCliTest, PlanTableHasARowPerSampleSize) {
  ScratchDir dir;
  const BatchResult run = run_oc(dir, Args{"--plan", dir.in_work("plan.csv")} + kLot);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(
      run.out,
      "The plan closes at sample size 53: accept with 2 or fewer nonconforming, reject with 3"));
  const std::string plan = read_file(dir.in_work("plan.csv")).value_or("");
  EXPECT_TRUE(plan.starts_with("n,acceptance,rejection\n2,,2\n3,,")) << escaped(plan);
  EXPECT_TRUE(plan.ends_with("\n53,2,3\n")) << escaped(plan);
  EXPECT_EQ(plan.find('\r'), std::string::npos);
  const std::vector<std::string> rows = lines_of(plan);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_TRUE(matches(rows[i], "^" + n + ",[0-9]*,[0-9]*$"))
        << "'" << rows[i] << "' where sample size " << n << " was expected";
  }
}

// The k of --k, in a table under the summary and in the CSV. At k = 0 the
// plan accepts at n = 24, its first acceptance number 0; at k = N every item
// drawn is nonconforming and n = 2 rejects with d = 2: ASN 2, ATI N. The
// largest ASN and the AOQL say they are over the k evaluated, unless those
// are every k.
TEST(OcCliTest, KListEvaluatesOnlyTheKAskedForByRisingKEachOnce) {
  ScratchDir dir;
  const BatchResult run =
      run_oc(dir, Args{"--k", "100,0, 5,5, 7 - 8", "--csv", dir.in_work("some.csv")} + kLot);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(
      contains(run.out,
               "AOQL: 0.022911 at k = 5\nThe largest ASN and the AOQL are over the 7 values "
               "of k evaluated, not every k = 0..100.\n"));
  const std::string csv = read_file(dir.in_work("some.csv")).value_or("");
  EXPECT_TRUE(csv.starts_with("k,")) << escaped(csv);
  EXPECT_EQ(first_fields(csv), (std::vector<std::string>{"0", "5", "7", "8", "100"}));
  const std::string heading =
      "\nAt the k asked for:\n    k            p    P(accept)    P(reject) P(undecided)          "
      "ASN          AOQ          ATI\n";
  ASSERT_TRUE(contains(run.out, heading)) << run.out;
  const std::string table = run.out.substr(run.out.find(heading) + heading.size());
  const std::vector<std::string> rows = lines_of(table.substr(0, table.find("\n\n")));
  ASSERT_EQ(rows.size(), 5u) << table;
  EXPECT_EQ(words_of(rows[0]),
            (std::vector<std::string>{"0", "0", "1", "0", "0", "24.0000", "0", "24.0000"}));
  EXPECT_EQ(words_of(rows[1])[0], "5");
  EXPECT_EQ(words_of(rows[1])[1], "0.05");
  EXPECT_EQ(words_of(rows[4]),
            (std::vector<std::string>{"100", "1", "0", "1", "0", "2.0000", "0", "100.0000"}));
  EXPECT_TRUE(contains(table, "\n\nVerdict: the plan meets both risks")) << table;

  // The comparison's largest values are over the same k, and it says so.
  const BatchResult compared = run_oc(dir, Args{"--compare", "--k", "0,5"} + kLot);
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_TRUE(matches(compared.out,
                      "\nsingle +[^\n]+\nThe largest ASN and the AOQL of each plan are over the 4 "
                      "values of k evaluated, not every k = 0\\.\\.100\\.\n"))
      << compared.out;

  const BatchResult every = run_oc(dir, Args{"--k", "0-100"} + kLot);
  ASSERT_EQ(every.status, 0) << every.err;
  EXPECT_FALSE(contains(every.out, "values of k evaluated")) << every.out;
  // 101 rows in place of 5, and no line on the k evaluated.
  EXPECT_EQ(count(every.out, "\n"), count(run.out, "\n") - 1 + 96u);
}

// A lot above 20000 items: a grid of 1001 values of k with every k within 50
// of K1 and of K2, 0 and N, the rows of the CSV; the largest ASN and the AOQL
// refined off the grid into those that every k of a wide span around them
// gives; and no progress shown without a terminal, even in a run of about
// two seconds, which shows a bar at one.
TEST(OcCliTest, LargeLotIsEvaluatedOnAGridAndNoProgressIsShownWithoutATerminal) {
  ScratchDir dir;
  const BatchResult run =
      run_oc(dir, {"--csv", dir.in_work("grid.csv"), "--svg", dir.in_work("grid.svg"), "30000",
                   "300", "1500", "0.95", "0.90"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Only the percentiles of the items inspected, which are not refined, are
  // said to be over the grid.
  EXPECT_FALSE(contains(run.out, "The largest ASN and the AOQL are over")) << run.out;
  EXPECT_TRUE(matches(run.out, "within [0-9]+ items at each of the 1001 values of k evaluated"))
      << run.out;
  EXPECT_EQ(run.err, "");
  std::string span;
  for (int k = 400; k <= 1200; ++k) {
    if (!span.empty()) span += ',';
    span += std::to_string(k);
  }
  const BatchResult every = run_oc(dir, {"--k", span, "30000", "300", "1500", "0.95", "0.90"});
  ASSERT_EQ(every.status, 0) << every.err;
  auto line_of = [](const std::string& text, const std::string& start) {
    for (const std::string& line : lines_of(text)) {
      if (line.starts_with(start)) return line;
    }
    return std::string();
  };
  for (const char* start : {"Largest ASN: ", "AOQL: "}) {
    const std::string refined = line_of(run.out, start);
    EXPECT_NE(refined, "") << run.out;
    EXPECT_EQ(refined, line_of(every.out, start));
  }
  const std::vector<std::string> rows =
      first_fields(read_file(dir.in_work("grid.csv")).value_or(""));
  EXPECT_EQ(rows.size(), 1001u);
  const std::set<std::string> ks(rows.begin(), rows.end());
  std::vector<int> wanted = {0, 30000};
  for (int k = 250; k <= 350; ++k) wanted.push_back(k);
  for (int k = 1450; k <= 1550; ++k) wanted.push_back(k);
  for (const int k : wanted) {
    EXPECT_TRUE(ks.contains(std::to_string(k))) << "grid.csv has no row for k = " << k;
  }
  EXPECT_TRUE(read_file(dir.in_work("grid.svg")).value_or("").ends_with("</svg>\n"));

  BatchOptions patient;
  patient.timeout_ms = 300000;
  const BatchResult long_run =
      run_oc(dir, {"--design", "sprt", "15000", "7400", "7500", "0.95", "0.90"}, patient);
  EXPECT_EQ(long_run.status, 0);
  EXPECT_EQ(long_run.err, "");
}

// Above 2^20 items a lot's walk stops once less than 1e-300 is left open:
// the summary says so, and the CSV counts that probability as undecided. The
// plan of 2^21 items, K1 = 1 and K2 = 2 closes, so nothing else is.
TEST(OcCliTest, LargeLotSaysWhereItsWalksStopped) {
  ScratchDir dir;
  // Wald's plan of this lot runs to n = N: a long design and evaluation.
  BatchOptions patient;
  patient.timeout_ms = 300000;
  const BatchResult run = run_oc(
      dir,
      {"--design", "sprt", "--csv", dir.in_work("large.csv"), "2097152", "1", "2", "0.95", "0.90"},
      patient);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out,
                       "of the values of k the evaluation stopped once less than 1e-300 of the "
                       "lot's probability was still undecided (at most "));
  EXPECT_TRUE(contains(run.out, "that probability counts as undecided."));
  const std::vector<std::string> lines = lines_of(read_file(dir.in_work("large.csv")).value_or(""));
  ASSERT_EQ(lines.size(), 1002u);
  std::size_t stopped = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // k, p, p_accept, p_reject, p_undecided, ...
    std::string field = lines[i];
    for (int skip = 0; skip < 4; ++skip) field = field.substr(field.find(',') + 1);
    // strtod, as a subnormal value is one too (std::stod refuses it).
    const double undecided = std::strtod(field.substr(0, field.find(',')).c_str(), nullptr);
    EXPECT_LT(undecided, 1e-300) << lines[i];
    if (undecided > 0.0) ++stopped;
  }
  EXPECT_GT(stopped, 500u);
  EXPECT_TRUE(contains(run.out, "At " + std::to_string(stopped) + " of the values of k"));
}

// A file that cannot be written: status 1, the summary and the other file
// all the same.
TEST(OcCliTest, FileThatCannotBeOpenedLeavesTheRest) {
  ScratchDir dir;
  const std::string missing = dir.in_work("no/such/dir/lot.csv");
  const BatchResult run =
      run_oc(dir, Args{"--csv", missing, "--svg", dir.in_work("still.svg")} + kLot);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("kestor-oc: cannot open " + missing + ": ")) << escaped(run.err);
  EXPECT_TRUE(contains(run.out, "The plan closes at sample size 53"));
  const BatchResult alone = run_oc(dir, Args{"--svg", dir.in_work("alone.svg")} + kLot);
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(run.out, alone.out);
  const std::optional<std::string> chart = read_file(dir.in_work("still.svg"));
  ASSERT_TRUE(chart.has_value()) << "the chart was not written";
  EXPECT_EQ(*chart, read_file(dir.in_work("alone.svg")));
}

// The verdict closes the summary. --strict turns a shortfall into status 3;
// a write failure (status 1) takes precedence. A plan that does not close,
// or judges nothing, comes from the classic search only: every exact plan
// closes by n = N.
TEST(OcCliTest, VerdictAndStrictStatus) {
  ScratchDir dir;
  struct Case {
    Args args;
    int status;
    std::vector<std::string> parts;  ///< each somewhere in the summary
    std::string ending;              ///< the summary's end
  };
  const std::vector<Case> cases = {
      {Args{"--strict"} + kLot,
       0,
       {},
       "\n\nVerdict: the plan meets both risks and decides every lot.\n"},
      {{"1000", "10", "50", "0.9", "0.9"}, 0, {}, ""},
      {{"--strict", "--design", "sprt", "1000", "10", "50", "0.9", "0.9"},
       3,
       {"Verdict: the plan falls short of what was asked.\n  The actual beta 0.103326 is worse "
        "than the nominal 0.1 by 0.00333"},
       ""},
      {{"--strict", "--design", "sprt", "1000", "900", "999", "0.95", "0.9"},
       3,
       {"The actual alpha 0.0503946 is worse than the nominal 0.05 by 0.000395"},
       ""},
      {{"--strict", "--classic", "40", "10", "11", "0.999999", "0.9"},
       3,
       {"The plan never rejects a lot", "P(undecided) is 0 at K1 = 10 and 0.996381 at K2 = 11"},
       ""},
      {{"--strict", "--classic", "32767", "5", "50", "0.95", "0.9"},
       3,
       {"The plan judges no sample size"},
       ""},
      {{"--strict", "--csv", dir.in_work("no/such/dir/lot.csv"), "1000", "10", "50", "0.9", "0.9"},
       1,
       {},
       ""},
      {{"--design", "sprt", "20", "1", "2", "0.5", "0.5"},
       0,
       {"Largest ASN: 2.0000 at k = 0\n"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    const BatchResult run = run_oc(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& part : c.parts) EXPECT_TRUE(contains(run.out, part));
    EXPECT_TRUE(run.out.ends_with(c.ending)) << escaped(run.out);
  }
}

// One table, a row per plan. The binomial row's figures are those of an
// exact rational recursion over Wald's plan for this lot (ASN 39.8545 at K1,
// 31.2426 at K2, alpha 2/990, ATI 40.0485 at K1); the single plan is n = 44,
// c = 2, found by exact rational search. Truncated at N = 100, Wald's lines
// leave lots of 4 to 6 nonconforming items undecided, 5 most often: 0.38425
// by the same exact recursion.
TEST(OcCliTest, CompareTabulatesTheBinomialAndTheSinglePlan) {
  ScratchDir dir;
  const BatchResult run =
      run_oc(dir, Args{"--compare", "--svg", dir.in_work("compare.svg")} + kLot);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string pattern : {
           "\nplan +J +ASN at K1 +ASN at K2 +largest ASN +actual alpha +actual beta +AOQL +ATI "
           "at K1 +most n +99% at K1 +99% at K2 +largest 99% +P\\(>single\\) K1\n",
           "\nthis +26.8180 +31.2028 +22.4331 ",
           "\nbinomial +[0-9.]+ +39.8545 +31.2426 +[0-9.]+ +0.0020202 +0.0435152 +[0-9.]+ "
           "+40.0485 +100 ",
           "\nsingle +44.0000 +44.0000 +44.0000 +44.0000 ",
           "\nbinomial +falls short: leaves lots undecided \\(P = 0 at K1, 0 at K2, up to 0.3842 "
           "at "
           "k = 5\\)\\.\n",
           "n = 44 items; accept when at most c = 2 of them",
           "\nAt K1 = 2 \\(p1 = 0\\.02\\) this plan inspects 31.20 items on average, 8.65 "
           "\\(21.7%\\) fewer than "
           "the binomial plan's 39.85 and 12.80 \\(29.1%\\) fewer than the single plan's "
           "44.00.\n$",
       }) {
    EXPECT_TRUE(matches(run.out, pattern));
  }
  const std::string svg = read_file(dir.in_work("compare.svg")).value_or("");
  EXPECT_TRUE(contains(svg, ">binomial<"));
  EXPECT_TRUE(contains(svg, ">single<"));

  const BatchResult no_binomial = run_oc(dir, {"--compare", "40", "10", "40", "0.95", "0.90"});
  EXPECT_EQ(no_binomial.status, 0) << no_binomial.err;
  EXPECT_TRUE(matches(no_binomial.out, "\nbinomial +not defined: K2 = N"));
}

// The single plan holds each risk to the level as typed: a tail that equals
// it meets it, in whatever form the level is typed, although the double
// nearest 0.80 leaves 1 - 0.80 just below 1/5 and the one nearest 0.90 lies
// just above 9/10. Its actual beta is then the nominal one, and no
// shortfall is noted.
TEST(OcCliTest, CompareSinglePlanMeetsALevelThatItsTailEqualsAsTyped) {
  ScratchDir dir;
  struct Case {
    Args args;
    const char* plan;
  };
  const Case cases[] = {
      // P(accept | K2 = 3) = C(3, 1) C(3, 3) / C(6, 4) = 1/5 at n = 4, c = 1.
      {{"--compare", "--k", "0", "6", "1", "3", "0.90", "0.80"},
       "n = 4 items; accept when at most c = 1 "},
      {{"--compare", "--k", "0", "6", "1", "3", "9e-1", ".8"},
       "n = 4 items; accept when at most c = 1 "},
      // P(accept | K1 = 1) = 90/100 at n = 10, c = 0.
      {{"--compare", "--k", "0", "100", "1", "15", "0.90", "0.80"},
       "n = 10 items; accept when at most c = 0 "},
      {{"--compare", "--k", "0", "100", "1", "15", "0.900000000000000000000", "0.8"},
       "n = 10 items; accept when at most c = 0 "},
  };
  for (const Case& c : cases) {
    const BatchResult run = run_oc(dir, c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, std::string("single:   inspect ") + c.plan)) << run.out;
    EXPECT_FALSE(matches(run.out, "\nsingle:.*\n +falls short")) << run.out;
  }
}

// Further plans go on the chart and each has a row under the summary, whose
// figures are those of the further lot's own run; the summary above it and
// the CSV stay the first plan's.
TEST(OcCliTest, AlsoDrawsFurtherPlansAndTabulatesThem) {
  ScratchDir dir;
  const BatchResult run = run_oc(
      dir,
      Args{"--svg", dir.in_work("also.svg"), "--csv", dir.in_work("also.csv")} + kLot +
          Args{"--also", "200", "4", "20", "0.95", "0.90", "--also", "1", "0", "-4", "0.5", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "The plan closes at sample size 53"));
  EXPECT_TRUE(contains(run.err, "kestor-oc: --also: N 1 corrected to 2: "));
  EXPECT_TRUE(contains(read_file(dir.in_work("also.svg")).value_or(""),
                       ">N = 200, K1 = 4, K2 = 20, 0.95/0.9<"));
  const BatchResult alone = run_oc(dir, Args{"--csv", dir.in_work("lot.csv")} + kLot);
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_TRUE(run.out.starts_with(alone.out + "\nThe further plans of --also")) << run.out;
  const std::optional<std::string> csv = read_file(dir.in_work("also.csv"));
  ASSERT_TRUE(csv.has_value());
  EXPECT_EQ(*csv, read_file(dir.in_work("lot.csv")));

  // The row of the lot of 200 items holds the figures of its own run's row
  // in --compare.
  const BatchResult other =
      run_oc(dir, {"--design", "sprt", "--compare", "200", "4", "20", "0.95", "0.90"});
  ASSERT_EQ(other.status, 0) << other.err;
  auto figures_after = [](const std::string& text, const std::string& name) {
    for (const std::string& line : lines_of(text)) {
      if (line.starts_with(name + " ")) return words_of(line.substr(name.size()));
    }
    return std::vector<std::string>{};
  };
  const std::vector<std::string> own = figures_after(other.out, "this");
  EXPECT_EQ(own.size(), 13u) << other.out;
  EXPECT_EQ(figures_after(run.out, "also 1"), own) << run.out;
  EXPECT_TRUE(contains(run.out,
                       "\nalso 1: N = 200, K1 = 4, K2 = 20, 1-alpha = 0.950000, 1-beta = "
                       "0.900000. The plan closes at sample size 97 (accept d <= 4, reject d >= "
                       "5).\n"));
  EXPECT_TRUE(contains(run.out, "\nalso 2 "));
  EXPECT_TRUE(
      run.out.ends_with("\nalso 2: N = 2, K1 = 0, K2 = 1, 1-alpha = 0.500000, 1-beta = "
                        "1.000000. The plan closes at sample size 2 (accept d <= 0, reject "
                        "d >= 1).\n"))
      << run.out;
}

// A catalogue of 1000 lots, some of its lines not readable, with comments
// and blank lines: a row for each lot that reads, numbered by its line, and
// a note for each line that does not, status 5; from standard input alike.
TEST(OcCliTest, BatchOfAThousandLotsGoesOnPastLinesThatDoNotRead) {
  ScratchDir dir;
  const std::string path = dir.in_work("lots.txt");
  std::string lots = "# N K1 K2 ACCEPT REJECT\n";
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"40 2 x 0.95 0.9", "K2: 'x' is not a whole number"},
      {"40 2 10 0.95", "missing argument REJECT"},
      {"40 2 10 0.95 0.9 1", "unexpected argument '1' after REJECT"},
      {"40 2 10 0.95x 0.9 # typed badly", "ACCEPT: '0.95x' is not a decimal number"},
  };
  std::vector<std::string> rows;
  std::vector<std::string> notes;
  std::vector<Args> some;
  int line = 1;
  for (int i = 0; i < 1000; ++i) {
    ++line;
    if (i % 100 == 37) {
      const auto& [text, message] = bad[(i / 100) % bad.size()];
      lots += text + "\n";
      notes.push_back(path + ":" + std::to_string(line) + ": " + message);
      continue;
    }
    const int K1 = 1 + i % 4;
    const Args lot = {std::to_string(20 + i % 41), std::to_string(K1),
                      std::to_string(K1 + 2 + i % 9), i % 2 ? "0.95" : "0.9",
                      i % 3 ? "0.9" : "0.8"};
    for (std::size_t v = 0; v < lot.size(); ++v) lots += lot[v] + (v + 1 < lot.size() ? " " : "\n");
    rows.push_back(std::to_string(line));
    if (i % 333 == 5) some.push_back(lot);
    if (i % 250 == 0) {
      lots += "\t\n";
      ++line;
    }
  }
  write_file(path, lots);
  const BatchResult run = run_oc(dir, {"--design", "sprt", "--batch", path});
  EXPECT_EQ(run.status, 5);
  std::vector<std::string> want_err;
  for (const std::string& note : notes) want_err.push_back("kestor-oc: " + note);
  EXPECT_EQ(lines_of(run.err), want_err);
  EXPECT_TRUE(run.out.starts_with(
      "line,N,K1,K2,one_minus_alpha,one_minus_beta,end,j,asn_k1,asn_k2,largest_asn,actual_alpha,"
      "actual_beta,aoql,ati_k1,most_n,n99_k1,n99_k2,largest_n99,p_more_than_single_k1,verdict,"
      "shortfalls\n"))
      << escaped(run.out.substr(0, 200));
  EXPECT_EQ(first_fields(run.out), rows);
  EXPECT_EQ(count(run.out, "\r"), 0u);

  // A row holds the figures of the lot's own run, in the same shortest
  // forms as that run's JSON.
  for (const Args& lot : some) {
    SCOPED_TRACE(command_line(lot));
    // No two lots share their five values.
    const std::string values =
        lot[0] + "," + lot[1] + "," + lot[2] + "," + lot[3] + "," + lot[4] + ",";
    std::string row;
    for (const std::string& each : lines_of(run.out)) {
      if (each.find("," + values) != std::string::npos) row = each;
    }
    ASSERT_NE(row, "");
    const BatchResult alone = run_oc(dir, Args{"--design", "sprt", "--json", "-"} + lot);
    ASSERT_EQ(alone.status, 0) << alone.err;
    std::vector<std::string> fields;
    for (std::size_t start = 0; start <= row.size();) {
      const std::size_t comma = std::min(row.find(',', start), row.size());
      fields.push_back(row.substr(start, comma - start));
      start = comma + 1;
    }
    ASSERT_GE(fields.size(), 17u);
    const char* keys[] = {"asn_k1",      "asn_k2", "largest_asn", "actual_alpha",
                          "actual_beta", "aoql",   "ati_k1"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
      EXPECT_TRUE(contains(alone.out, std::string("\"") + keys[i] + "\": " + fields[8 + i] + ","))
          << keys[i] << " " << fields[8 + i];
    }
    EXPECT_TRUE(contains(alone.out, "\"last_sample_size\": " + fields[15] + ","));
  }

  BatchOptions from_input;
  from_input.program = KESTOR_OC_BINARY;
  const BatchResult piped =
      run_without_terminal(dir, lots, {"--design", "sprt", "--batch", "-"}, from_input);
  EXPECT_EQ(piped.status, 5);
  EXPECT_EQ(piped.out, run.out);
  std::vector<std::string> want_piped;
  for (const std::string& note : notes) {
    want_piped.push_back("kestor-oc: (standard input)" + note.substr(path.size()));
  }
  EXPECT_EQ(lines_of(piped.err), want_piped);
}

// --strict and a lot that falls short: status 3 unless a line did not read
// (status 5); JSON lines in place of the CSV with --json -, or in a file
// beside it.
TEST(OcCliTest, BatchStatusAndJsonLines) {
  ScratchDir dir;
  // Wald's plan of the second lot misses beta.
  const std::string lots = "100 2 10 0.95 0.90\n1000 10 50 0.9 0.9\n";
  write_file(dir.in_work("short.txt"), lots);
  write_file(dir.in_work("bad.txt"), lots + "x\n");
  const Args sprt = {"--design", "sprt", "--batch"};
  struct Case {
    Args args;
    int status;
  };
  const Case cases[] = {
      {sprt + Args{"short.txt"}, 0},           {sprt + Args{"short.txt", "--strict"}, 3},
      {sprt + Args{"bad.txt", "--strict"}, 5}, {Args{"--strict", "--batch", "short.txt"}, 0},
      {Args{"--batch", "missing.txt"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    EXPECT_EQ(run_oc(dir, c.args).status, c.status);
  }
  const BatchResult missing = run_oc(dir, {"--batch", "missing.txt"});
  EXPECT_TRUE(usage_error(missing.err, "cannot read missing.txt: No such file or directory"));

  const BatchResult csv = run_oc(dir, sprt + Args{"short.txt", "--json", "rows.json"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(lines_of(csv.out).size(), 3u);
  const BatchResult json = run_oc(dir, sprt + Args{"short.txt", "--json", "-"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(read_file(dir.in_work("rows.json")), json.out);
  const std::vector<std::string> objects = lines_of(json.out);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_TRUE(objects[0].starts_with("{\"line\":1,\"given\":{\"N\":\"100\",")) << objects[0];
  EXPECT_TRUE(objects[1].starts_with("{\"line\":2,")) << objects[1];
  EXPECT_TRUE(objects[1].ends_with("}")) << objects[1];
  EXPECT_TRUE(contains(objects[1], "\"verdict\":{\"meets\":false,\"word\":\"falls short\","));
}

// Levels of many nines and a tiny limit, which six decimals would print as
// 1.000000 and 0.000000, print as typed and with their significant digits:
// B = 1e-9 / 0.999999999 = 1.000000001e-09.
TEST(OcCliTest, FiguresThatSixDecimalsWouldHideAreShownInFull) {
  ScratchDir dir;
  const BatchResult run =
      run_oc(dir, {"--design", "sprt", "100", "2", "10", "0.999999999", "0.999999999"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Lot size N = 100, H(1): k <= 2 (p1 = 0.02), H(2): k >= 10 (p2 = 0.1), 1-alpha = "
            "0.999999999, 1-beta = 0.999999999");
  EXPECT_EQ(lines[1].substr(lines[1].find(", accept")), ", accept K1 when SPR <= 1e-09.");
}

// K1 = 0 is a plan of its own: a lot is accepted only when its sample shows
// no nonconforming item. For 100/0/10 at 0.95/0.90 the least n with
// C(90, n) / C(100, n) <= 0.1 is 20 (0.0951, at 19 above 0.1), worked out
// in exact fractions; Wald's binomial plan accepts from 0.9^n <= 0.1/0.95,
// n >= ln(9.5) / ln(1/0.9) = 21.3675.
TEST(OcCliTest, ZeroLowNumberIsAPlanOfItsOwn) {
  ScratchDir dir;
  const BatchResult run = run_oc(dir, {"--compare", "100", "0", "10", "0.95", "0.90"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(
      contains(run.out, "Lot size N = 100, H(1): k <= 0 (p1 = 0), H(2): k >= 10 (p2 = 0.1)"));
  EXPECT_TRUE(contains(run.out,
                       "The plan closes at sample size 20: accept with no nonconforming item, "
                       "reject with 1 or more."));
  EXPECT_TRUE(matches(run.out, "alpha = P\\(reject \\| k = 0\\) +0\\.05 +0\n"));
  EXPECT_TRUE(contains(run.out, "ASN at k = K1 = 0 (p1 = 0): 20.0000\n"));
  EXPECT_TRUE(contains(run.out, "Verdict: the plan meets both risks and decides every lot."));
  EXPECT_TRUE(contains(run.out,
                       "binomial: Wald's plan for p1 = 0 and p2 = 0.1, truncated at n = N = 100: "
                       "its ratio\n          is infinite at the first nonconforming item: accept "
                       "when d = 0 and\n          n >= 21.3675, reject when d >= 1.\n"));
  EXPECT_TRUE(contains(run.out, "single:   inspect n = 20 items; accept when at most c = 0"));
  // --classic keeps kestor's correction.
  const BatchResult classic = run_oc(dir, {"--classic", "100", "0", "10", "0.95", "0.90"});
  ASSERT_EQ(classic.status, 0) << classic.err;
  EXPECT_EQ(classic.err, "kestor-oc: K1 0 corrected to 1: K1 is 1 to N - 1 = 99\n");
}

// The shares and the risks given as options design the same plan as the
// five values they stand for; the summary prints the counts back.
TEST(OcCliTest, SharesAndRisksStandForTheirValues) {
  ScratchDir dir;
  const Args plain = {"5000", "50", "250", "0.95", "0.9"};
  const BatchResult five = run_oc(dir, plain);
  ASSERT_EQ(five.status, 0) << five.err;
  const std::string back =
      "K1 = 50 (p1 = 1 % of 5000), K2 = 250 (p2 = 5 % of 5000): K = p N rounded to the nearest "
      "whole number, halves away from zero, K1 at least 0 and K2 at least K1 + 1.\n";
  struct Case {
    Args args;
    bool shares;
  };
  const std::vector<Case> cases = {
      {{"--p1", "1%", "--p2=0.05", "5000", "0.95", "0.9"}, true},
      {{"5000", "--alpha", "0.05", "50", "250", "--beta", "0.1"}, false},
      {{"--p1", "0.01", "--p2", "5%", "--alpha", "0.05", "--beta", "0.10", "5000"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    const BatchResult run = run_oc(dir, c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    if (c.shares) {
      const std::size_t at = out.find(back);
      ASSERT_NE(at, std::string::npos) << out;
      out.erase(at, back.size());
    }
    EXPECT_EQ(out, five.out);
  }
  // 0.145 of 100 is 14.5 exactly: 15, where the double nearest 0.145 gives
  // 14.499999999999998.
  const BatchResult half = run_oc(dir, {"--p1", "0.145", "--p2", "50%", "100", "0.95", "0.9"});
  ASSERT_EQ(half.status, 0) << half.err;
  EXPECT_TRUE(contains(half.out, "K1 = 15 (p1 = 14.5 % of 100), K2 = 50 (p2 = 50 % of 100)"));
  EXPECT_TRUE(contains(half.out, "H(1): k <= 15 (p1 = 0.15), H(2): k >= 50 (p2 = 0.5)"));
  // --also takes the same form; --classic keeps its corrections of 1 - a risk.
  const BatchResult also = run_oc(dir, {"--p1", "1%", "--p2", "5%", "--svg", dir.in_work("a.svg"),
                                        "5000", "0.95", "0.9", "--also", "200", "0.95", "0.9"});
  ASSERT_EQ(also.status, 0) << also.err;
  EXPECT_TRUE(contains(read_file(dir.in_work("a.svg")).value_or(""),
                       ">N = 200, K1 = 2, K2 = 10, 0.95/0.9<"));
  const BatchResult classic =
      run_oc(dir, {"--classic", "--alpha", "0.6", "--beta", "0.1", "100", "2", "10"});
  ASSERT_EQ(classic.status, 0) << classic.err;
  EXPECT_TRUE(contains(classic.err, "kestor-oc: ACCEPT 0.4 corrected to 0.5: WARNING"));
}

}  // namespace
}  // namespace kestor::e2e
