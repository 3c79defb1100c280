// kestor-oc --record run as an inspector runs it, without a terminal: the
// items of simulated lots walked through the plan reach the decision that
// the plan table (--plan) gives at the same sample size, and the record's
// errors end with their own statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {
namespace {

using Args = std::vector<std::string>;

struct TableRow {
  int64_t n = 0;
  std::optional<int64_t> acceptance;
  std::optional<int64_t> rejection;
};

/// The rows of a plan CSV file as --plan writes it.
std::vector<TableRow> read_table(const std::string& csv) {
  std::vector<TableRow> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // The header.
  while (std::getline(in, line)) {
    TableRow row;
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    row.n = std::stoll(line.substr(0, first));
    const std::string a = line.substr(first + 1, second - first - 1);
    const std::string r = line.substr(second + 1);
    if (!a.empty()) row.acceptance = std::stoll(a);
    if (!r.empty()) row.rejection = std::stoll(r);
    rows.push_back(row);
  }
  return rows;
}

struct Outcome {
  int64_t n = 0;
  std::string decision;  ///< "accept", "reject" or "undecided".
};

/// Where the table's rows decide the items of `bad` (true: nonconforming),
/// drawn in order: at each sample size, accept when d is at most the
/// acceptance number, else reject when d is at least the rejection number.
Outcome walk_table(const std::vector<TableRow>& rows, const std::vector<bool>& bad) {
  int64_t d = 0;
  for (std::size_t i = 0; i < bad.size(); ++i) {
    d += bad[i] ? 1 : 0;
    const int64_t n = static_cast<int64_t>(i) + 1;
    if (n < 2) continue;
    const TableRow& row = rows[static_cast<std::size_t>(n - 2)];
    if (row.acceptance && d <= *row.acceptance) return {n, "accept"};
    if (row.rejection && d >= *row.rejection) return {n, "reject"};
    if (static_cast<std::size_t>(n - 1) == rows.size()) return {n, "undecided"};
  }
  return {static_cast<int64_t>(bad.size()), "continue"};
}

/// The last item line of a printed record: its n and its decision.
Outcome last_item(const std::string& out) {
  Outcome last;
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);  // The header.
  while (std::getline(in, line) && !line.empty() && line.find_first_not_of(" 0123456789") != 0) {
    std::istringstream fields(line);
    std::string item, d;
    fields >> last.n >> item >> d >> last.decision;
  }
  return last;
}

TEST(OcRecordTest, SimulatedLotsEndWhereThePlanTableDecides) {
  const std::vector<Args> lots = {
      {"--design", "sprt", "100", "2", "10", "0.95", "0.90"},
      {"500", "5", "25", "0.95", "0.90"},
      {"5000", "50", "250", "0.95", "0.90"},
      {"2000000", "20000", "100000", "0.95", "0.90"},
  };
  std::mt19937_64 random(20261225);
  for (const Args& lot : lots) {
    ScratchDir dir;
    Args plan_args = {"--plan", "plan.csv"};
    plan_args.insert(plan_args.end(), lot.begin(), lot.end());
    const BatchResult planned = run_oc(dir, plan_args);
    ASSERT_EQ(planned.status, 0) << planned.err;
    const std::vector<TableRow> rows = read_table(*read_file(dir.in_work("plan.csv")));
    ASSERT_FALSE(rows.empty());
    const int64_t N = std::stoll(lot[lot.size() - 5]);
    const int64_t K1 = std::stoll(lot[lot.size() - 4]);
    const int64_t K2 = std::stoll(lot[lot.size() - 3]);
    const int64_t last = rows.back().n;
    std::vector<std::string> seen;
    for (const int64_t k : {int64_t{0}, K1, (K1 + K2) / 2, K2, N / 2}) {
      for (int run = 0; run < 3; ++run) {
        // The first `last` items of the lot in a random order: k of the N
        // nonconforming, drawn without replacement.
        std::vector<bool> bad;
        int64_t left_bad = k;
        for (int64_t left = N; static_cast<int64_t>(bad.size()) < last; --left) {
          const bool b = std::uniform_int_distribution<int64_t>(1, left)(random) <= left_bad;
          left_bad -= b ? 1 : 0;
          bad.push_back(b);
        }
        const Outcome want = walk_table(rows, bad);
        // Each item in one of its three spellings, with a comment and blank
        // lines between.
        std::string items = "# lot of k = " + std::to_string(k) + "\n";
        for (std::size_t i = 0; i < bad.size(); ++i) {
          static const char* const words[2][3] = {{"0", "g", "ok"}, {"1", "b", "nc"}};
          items += words[bad[i] ? 1 : 0][i % 3];
          items += i % 7 == 3 ? "\n\n" : "\n";
        }
        write_file(dir.in_work("items.txt"), items);
        Args record_args = {"--record", "items.txt"};
        record_args.insert(record_args.end(), lot.begin(), lot.end());
        const BatchResult recorded = run_oc(dir, record_args);
        const std::string context = "k = " + std::to_string(k) + " of N = " + std::to_string(N);
        EXPECT_EQ(recorded.status, want.decision == "undecided" ? 4 : 0) << context << recorded.err;
        const Outcome got = last_item(recorded.out);
        EXPECT_EQ(got.n, want.n) << context << "\n" << recorded.out;
        EXPECT_EQ(got.decision, want.decision) << context;
        // The outcome names the decision, its n and the probabilities at K1
        // and K2.
        const std::string word = want.decision == "accept" ? "Accept" : "Reject";
        EXPECT_NE(recorded.out.find("\n" + word + " the lot at n = " + std::to_string(want.n) +
                                    " with d = "),
                  std::string::npos)
            << context << "\n"
            << recorded.out;
        EXPECT_NE(recorded.out.find(" at k = K1 = " + std::to_string(K1) + ", "),
                  std::string::npos);
        seen.push_back(want.decision);
      }
    }
    // Both decisions are reached on every lot.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "accept"), seen.end()) << lot[lot.size() - 5];
    EXPECT_NE(std::find(seen.begin(), seen.end(), "reject"), seen.end()) << lot[lot.size() - 5];
  }
}

TEST(OcRecordTest, StandardInputErrorsAndEndsWithoutDecision) {
  const Args lot = {"--design", "sprt", "100", "2", "10", "0.95", "0.90"};
  ScratchDir dir;
  BatchOptions oc;
  oc.program = KESTOR_OC_BINARY;
  auto with = [&](Args head) {
    head.insert(head.end(), lot.begin(), lot.end());
    return head;
  };

  // A line that is not an item ends the record with status 5, naming its
  // line, after the items before it.
  const BatchResult bad =
      run_without_terminal(dir, "ok\n\n# x\nok\nyes\nnc\n", with({"--record", "-"}), oc);
  EXPECT_EQ(bad.status, 5);
  EXPECT_EQ(bad.err,
            "kestor-oc: standard input, line 5: 'yes' is not an item: 0, g or ok for a conforming "
            "item, 1, b or nc for a nonconforming one\n");
  EXPECT_EQ(last_item(bad.out).n, 2);

  // Input that ends before the decision: status 4, the record so far.
  const BatchResult open = run_without_terminal(dir, "ok\nnc\nok", with({"--record=-"}), oc);
  EXPECT_EQ(open.status, 4) << open.err;
  EXPECT_EQ(last_item(open.out).n, 3);
  EXPECT_EQ(last_item(open.out).decision, "continue");
  EXPECT_NE(open.out.find("The record ends undecided after 3 items with d = 1"), std::string::npos)
      << open.out;
  // The summary is not printed with a record.
  EXPECT_EQ(open.out.find("Lot size N"), std::string::npos);

  // Items left after the decision are not read.
  const BatchResult decided =
      run_without_terminal(dir, "nc\nnc\nnonsense\n", with({"--record", "-"}), oc);
  EXPECT_EQ(decided.status, 0) << decided.err;
  EXPECT_EQ(last_item(decided.out).decision, "reject");

  const BatchResult missing = run_oc(dir, with({"--record", "none.txt"}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("kestor-oc: cannot open none.txt: "), std::string::npos);

  // Usage errors: a record with --strict, an output on the record's file.
  write_file(dir.in_work("items.txt"), "ok\n");
  for (const Args& args : {with({"--record", "items.txt", "--strict"}),
                           with({"--record", "items.txt", "--csv", "items.txt"}),
                           with({"--card", "items.txt", "--record", "./items.txt"})}) {
    const BatchResult refused = run_oc(dir, args);
    EXPECT_EQ(refused.status, 2) << args[1] << refused.err;
  }
  EXPECT_EQ(*read_file(dir.in_work("items.txt")), "ok\n");
}

}  // namespace
}  // namespace kestor::e2e
