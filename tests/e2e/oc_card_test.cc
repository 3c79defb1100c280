// kestor-oc --card run as a user runs it, without a terminal: the steps the
// card lists, in both its forms, are those of the plan table (--plan) at
// the same sample sizes, and the card joins the other outputs' checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {
namespace {

using Args = std::vector<std::string>;

/// The numbers of one sample size, or of one card row from `from` to `to`.
struct Numbers {
  std::optional<int64_t> acceptance;
  std::optional<int64_t> rejection;
  bool operator==(const Numbers&) const = default;
};

struct CardRow {
  int64_t from = 0;
  int64_t to = 0;
  Numbers numbers;
};

std::optional<int64_t> number_or_none(const std::string& text) {
  if (text.empty() || text == "-") return std::nullopt;
  return std::stoll(text);
}

/// The plan table as --plan writes it: the numbers of n at [n - 2].
std::vector<Numbers> read_table(const std::string& csv) {
  std::vector<Numbers> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    rows.push_back({number_or_none(line.substr(first + 1, second - first - 1)),
                    number_or_none(line.substr(second + 1))});
  }
  return rows;
}

/// The rows of the HTML card's table of steps: four cells each, the grid's
/// rows having twenty.
std::vector<CardRow> html_rows(const std::string& html) {
  static const std::regex row(
      R"(<tr(?: class="closing")?><td>(\d+)</td><td>(\d+)</td><td>(-|\d+)</td><td>(-|\d+)</td></tr>)");
  std::vector<CardRow> rows;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator();
       ++it) {
    rows.push_back({std::stoll((*it)[1]),
                    std::stoll((*it)[2]),
                    {number_or_none((*it)[3]), number_or_none((*it)[4])}});
  }
  return rows;
}

/// The rows of the text card's table of steps: the lines of four fields
/// between its heading and the note after it.
std::vector<CardRow> text_rows(const std::string& text) {
  std::vector<CardRow> rows;
  std::istringstream in(text.substr(text.find("THE STEPS\n")));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);  // The column heads.
  static const std::regex row(R"( *(\d+) +(\d+) +(-|\d+) +(-|\d+))");
  while (std::getline(in, line) && !line.starts_with("99.9") && !line.starts_with("Some")) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;  // The line of the rows left out.
    rows.push_back(
        {std::stoll(m[1]), std::stoll(m[2]), {number_or_none(m[3]), number_or_none(m[4])}});
  }
  return rows;
}

/// Checks the card's rows against the plan table: from n = 2 on, each row
/// starts where the numbers change and holds them through its `to`, the next
/// row following on at once except before the last, the closing row, which
/// ends at the table's end.
void expect_plan_steps(const std::vector<CardRow>& rows, const std::vector<Numbers>& table,
                       const std::string& context) {
  ASSERT_FALSE(rows.empty()) << context;
  const int64_t last = static_cast<int64_t>(table.size()) + 1;
  auto at = [&](int64_t n) { return table[static_cast<std::size_t>(n - 2)]; };
  EXPECT_EQ(rows.front().from, 2) << context;
  EXPECT_EQ(rows.back().to, last) << context;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CardRow& row = rows[i];
    ASSERT_TRUE(row.from >= 2 && row.from <= row.to && row.to <= last) << context << " row " << i;
    for (int64_t n = row.from; n <= row.to; ++n) {
      ASSERT_EQ(at(n), row.numbers) << context << ": n = " << n;
    }
    if (row.from > 2) EXPECT_NE(at(row.from - 1), row.numbers) << context << ": n = " << row.from;
    if (row.to < last) EXPECT_NE(at(row.to + 1), row.numbers) << context << ": n = " << row.to;
    if (i + 2 < rows.size()) EXPECT_EQ(rows[i + 1].from, row.to + 1) << context << " row " << i;
  }
}

TEST(OcCardTest, StepsAreThoseOfThePlanTableInBothForms) {
  const std::vector<Args> lots = {
      {"500", "5", "25", "0.95", "0.90"},
      {"5000", "50", "250", "0.95", "0.90"},
      {"2000000", "20000", "100000", "0.95", "0.90"},
      {"--design", "sprt", "--max-n", "none", "2000000", "20000", "100000", "0.95", "0.90"},
      {"--design", "sprt", "10000", "100", "200", "0.95", "0.90"},
  };
  for (const Args& lot : lots) {
    ScratchDir dir;
    const std::string context = lot[lot.size() - 5] + " " + lot[lot.size() - 4];
    Args args = {"--plan", "plan.csv", "--card", "card.html"};
    args.insert(args.end(), lot.begin(), lot.end());
    const BatchResult html_run = run_oc(dir, args);
    ASSERT_EQ(html_run.status, 0) << html_run.err;
    args = {"--card", "card.txt"};
    args.insert(args.end(), lot.begin(), lot.end());
    const BatchResult text_run = run_oc(dir, args);
    ASSERT_EQ(text_run.status, 0) << text_run.err;
    // The card leaves the summary as it is.
    EXPECT_EQ(html_run.out, text_run.out);

    const std::vector<Numbers> table = read_table(*read_file(dir.in_work("plan.csv")));
    const std::string html = *read_file(dir.in_work("card.html"));
    const std::string text = *read_file(dir.in_work("card.txt"));
    EXPECT_TRUE(html.starts_with("<!doctype html>")) << context;
    EXPECT_EQ(text.find("<t"), std::string::npos) << context;
    const std::vector<CardRow> rows = html_rows(html);
    expect_plan_steps(rows, table, context + " (HTML)");
    const std::vector<CardRow> plain = text_rows(text);
    expect_plan_steps(plain, table, context + " (text)");
    ASSERT_EQ(plain.size(), rows.size()) << context;

    // The rows are listed to the 99.9th percentile that the card names,
    // then the closing row; where rows are left out, the card says which.
    const std::smatch named = [&] {
      std::smatch m;
      std::regex_search(html, m, std::regex(R"(99\.9 % of lots are decided within (\d+) items)"));
      return m;
    }();
    ASSERT_FALSE(named.empty()) << context;
    const int64_t within = std::stoll(named[1]);
    const bool gap = html.find("<tr class=\"gap\">") != std::string::npos;
    const int64_t listed_to = rows[rows.size() - (gap ? 2 : 1)].to;
    EXPECT_GE(listed_to, std::min<int64_t>(within, static_cast<int64_t>(table.size()) + 1))
        << context;
    if (gap) {
      EXPECT_LE(rows[rows.size() - 2].from, within) << context;
      EXPECT_GT(rows.back().from, within) << context;
    }
  }
}

TEST(OcCardTest, WrittenWholeOrNotAtAllAndNeverOnAnotherOutput) {
  ScratchDir dir;
  const Args lot = {"500", "5", "25", "0.95", "0.90"};
  auto with = [&](Args head) {
    head.insert(head.end(), lot.begin(), lot.end());
    return head;
  };
  const BatchResult missing = run_oc(dir, with({"--card", "no/such/folder/card.html"}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("kestor-oc: cannot open no/such/folder/card.html"), std::string::npos)
      << missing.err;
  for (const Args& args : {with({"--card", "a.html", "--plan", "a.html"}),
                           with({"--svg", "./a.html", "--card", "a.html"})}) {
    const BatchResult refused = run_oc(dir, args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("name the same file"), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(read_file(dir.in_work("a.html")));
}

}  // namespace
}  // namespace kestor::e2e
