#include "oc/batch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oc/command_line.h"
#include "oc/run.h"

namespace kestor {
namespace {

struct Collected {
  std::vector<std::string> csv, json, notes;
  BatchOutcome outcome;
};

Collected run_lines(const std::string& text, std::vector<std::string_view> options) {
  options.push_back("--batch");
  options.push_back("lots.txt");
  const OcCommand command = parse_command_line(options);
  EXPECT_EQ(command.action, OcCommand::Action::kRun) << command.error;
  Collected got;
  std::istringstream input(text);
  const BatchSinks sinks{
      .csv = [&](std::string_view row) { got.csv.emplace_back(row); },
      .json = [&](std::string_view line) { got.json.emplace_back(line); },
      .note = [&](std::string_view note) { got.notes.emplace_back(note); },
  };
  got.outcome = run_batch(command, input, "lots.txt", sinks);
  return got;
}

/// The fields of a row without quoted commas, its line end dropped.
std::vector<std::string> fields_of(const std::string& row) {
  std::vector<std::string> out(1);
  for (const char c : row) {
    if (c == ',') {
      out.emplace_back();
    } else if (c != '\n') {
      out.back() += c;
    }
  }
  return out;
}

// Blank lines, comments and CR LF line ends are skipped; a line that does
// not read is told with its number, and the lines after it go on.
TEST(BatchTest, EachLineIsALotOrToldWhyNot) {
  const Collected got = run_lines(
      "# lot, low, high\n"
      "\n"
      "  100 2 10 0.95 0.90   # the first\r\n"
      "100 2 x 0.95 0.9\n"
      "\t \n"
      "100 2 10 0.95\n"
      "100 2 10 0.95 0.9 7\n"
      "1 0 -4 0.5 0.9\n"
      "1000 10 50 0.9 0.9",
      {"--design", "sprt"});
  EXPECT_EQ(got.outcome.lots, 6u);
  EXPECT_EQ(got.outcome.failed_lines, 3u);
  EXPECT_EQ(got.outcome.memory_lots, 0u);
  // Wald's plan of the last lot misses beta.
  EXPECT_EQ(got.outcome.short_lots, 1u);
  const std::vector<std::string> notes = {
      "kestor-oc: lots.txt:4: K2: 'x' is not a whole number\n",
      "kestor-oc: lots.txt:6: missing argument REJECT\n",
      "kestor-oc: lots.txt:7: unexpected argument '7' after REJECT\n",
      "kestor-oc: lots.txt:8: N 1 corrected to 2: a lot holds at least 2 items\n",
      "kestor-oc: lots.txt:8: K2 -4 corrected to 1: K2 is K1 + 1 = 1 to N = 2\n",
  };
  EXPECT_EQ(got.notes, notes);
  ASSERT_EQ(got.csv.size(), 4u);
  EXPECT_EQ(got.csv[0], std::string(kBatchCsvHeader) + "\n");
  EXPECT_TRUE(got.csv[1].starts_with("3,100,2,10,0.95,0.9,complete,")) << got.csv[1];
  // most_n, the three 99th percentiles and P(more than single) come before
  // the verdict and the empty shortfalls.
  const std::vector<std::string> fields = fields_of(got.csv[1]);
  ASSERT_EQ(fields.size(), 22u) << got.csv[1];
  EXPECT_EQ(fields[15], "53");
  for (std::size_t i = 16; i < 19; ++i) {
    EXPECT_LE(std::stoi(fields[i]), 53) << fields[i];
    EXPECT_GE(std::stoi(fields[i]), 2) << fields[i];
  }
  EXPECT_LE(std::stod(fields[19]), 1.0);
  EXPECT_EQ(fields[20], "meets both");
  EXPECT_EQ(fields[21], "");
  EXPECT_TRUE(got.csv[2].starts_with("8,2,0,1,0.5,0.9,complete,")) << got.csv[2];
  EXPECT_TRUE(got.csv[3].starts_with("9,1000,10,50,0.9,0.9,complete,")) << got.csv[3];
  EXPECT_TRUE(got.csv[3].ends_with(",falls short,beta 0.1033 worse than asked (0.1) by 0.0033\n"))
      << got.csv[3];
  ASSERT_EQ(got.json.size(), 3u);
  EXPECT_TRUE(got.json[0].starts_with("{\"line\":3,\"given\":{\"N\":\"100\",")) << got.json[0];
  for (const std::string& line : got.json) {
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(line.find("\"points\""), std::string::npos) << line;
  }
}

// A lot whose design finds no plan has a row that says so and counts as
// falling short.
TEST(BatchTest, RowOfALotWithoutAPlan) {
  const Collected got = run_lines("100 2 10 0.95 0.90\n", {"--design", "sprt", "--max-n", "5"});
  EXPECT_EQ(got.outcome.short_lots, 1u);
  ASSERT_EQ(got.csv.size(), 2u);
  EXPECT_EQ(got.csv[1], "1,100,2,10,0.95,0.9,infeasible,,,,,,,,,,,,,,no plan,\n");
  ASSERT_EQ(got.notes.size(), 1u);
  EXPECT_TRUE(got.notes[0].starts_with(
      "kestor-oc: lots.txt:1: --max-n 5: no sprt plan of at most 5 items meets both risks of N = "
      "100"))
      << got.notes[0];
  ASSERT_EQ(got.json.size(), 1u);
  EXPECT_NE(got.json[0].find("\"plan\":{\"end\":\"infeasible\""), std::string::npos) << got.json[0];
  EXPECT_NE(got.json[0].find("\"summary\":null,\"verdict\":null"), std::string::npos)
      << got.json[0];
}

// Shortfalls that hold a comma stand in one quoted field. kestor's plan of
// this lot never rejects and leaves lots undecided.
TEST(BatchTest, ShortfallsWithACommaAreQuoted) {
  const Collected got = run_lines("40 10 11 0.999999 0.9\n", {"--classic"});
  ASSERT_EQ(got.csv.size(), 2u);
  EXPECT_TRUE(got.csv[1].starts_with("1,40,10,11,0.999999,0.9,lot-end,")) << got.csv[1];
  EXPECT_TRUE(got.csv[1].ends_with(
      ",falls short,\"never rejects a lot; leaves lots undecided (P = 0 at K1, 0.9964 at K2, "
      "up to 1 at k = 28)\"\n"))
      << got.csv[1];
  // The plan's last sample size is N = 40: at K2, where 99.64 % of lots are
  // still undecided there, 99 % of lots are decided only at 40, the largest
  // any k can need; no lot takes more items than the single plan's n <= N.
  const std::vector<std::string> fields = fields_of(got.csv[1]);
  ASSERT_GE(fields.size(), 20u);
  EXPECT_EQ(fields[15], "40");
  EXPECT_EQ(fields[17], "40");
  EXPECT_EQ(fields[18], "40");
  EXPECT_EQ(fields[19], "0");
}

// A batch line takes the form of the values that the options give: with
// --p1 and --p2, N ACCEPT REJECT; with --alpha and --beta as well, N alone.
// K = p N rounded to the nearest whole number, halves away from zero.
TEST(BatchTest, LinesTakeTheFormOfTheOptions) {
  const Collected shares = run_lines("5000 0.95 0.90\n250 0.95 0.9\n5000 50 250 0.95 0.9\n",
                                     {"--design", "sprt", "--p1", "1%", "--p2", "0.05"});
  EXPECT_EQ(shares.outcome.failed_lines, 1u);
  ASSERT_EQ(shares.csv.size(), 3u);
  EXPECT_TRUE(shares.csv[1].starts_with("1,5000,50,250,0.95,0.9,")) << shares.csv[1];
  // 1 % of 250 is 2.5, which rounds to 3; 5 % of it is 12.5, which rounds to 13.
  EXPECT_TRUE(shares.csv[2].starts_with("2,250,3,13,0.95,0.9,")) << shares.csv[2];
  ASSERT_EQ(shares.notes.size(), 1u);
  // The five values of the full form: 50 stands where ACCEPT does.
  EXPECT_TRUE(shares.notes[0].starts_with("kestor-oc: lots.txt:3: ACCEPT: 50 is outside 0.5..1"))
      << shares.notes[0];

  const Collected alone = run_lines("5000\n", {"--design", "sprt", "--p1", "1%", "--p2", "5%",
                                               "--alpha", "0.05", "--beta", "0.1"});
  EXPECT_EQ(alone.outcome.failed_lines, 0u);
  ASSERT_EQ(alone.csv.size(), 2u);
  EXPECT_TRUE(alone.csv[1].starts_with("1,5000,50,250,0.95,0.9,")) << alone.csv[1];
}

}  // namespace
}  // namespace kestor
