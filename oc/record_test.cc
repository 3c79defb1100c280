/*
 * Checks the reading of single record lines and the walk of whole records through small hand-made
 * plans. Two helpers build plans of a lot of 20 items, one that closes and one that ends open. The
 * walk tests feed lines from a vector through a callback that counts what it hands over, so they
 * check where reading stops as well as the decision reached. The last two tests cover the ends
 * without a decision: a line that does not read, and a plan with no rows.
 */
#include "oc/record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kestor {
namespace {

TEST(RecordTest, ReadsTheItemWordsAndSkipsBlankAndCommentLines) {
  const struct {
    const char* line;
    RecordLine want;
  } cases[] = {
      {"0", RecordLine::kConforming},        {"g", RecordLine::kConforming},
      {"ok", RecordLine::kConforming},       {"  ok\r", RecordLine::kConforming},
      {"1", RecordLine::kNonconforming},     {"b", RecordLine::kNonconforming},
      {"\tnc ", RecordLine::kNonconforming}, {"", RecordLine::kSkipped},
      {" \r", RecordLine::kSkipped},         {"# lot 17", RecordLine::kSkipped},
      {"  #", RecordLine::kSkipped},         {"2", RecordLine::kUnreadable},
      {"OK", RecordLine::kUnreadable},       {"ok nc", RecordLine::kUnreadable},
      {"good", RecordLine::kUnreadable},     {"1 # bad", RecordLine::kUnreadable},
  };
  // The line is quoted in the failure message so that its blanks can be seen.
  for (const auto& c : cases) {
    EXPECT_EQ(read_record_line(c.line), c.want) << "'" << c.line << "'";
  }
}

/// A plan of a lot of 20 items: n = 2 rejects d >= 2 and accepts nothing,
/// n = 3..5 accept d = 0 and reject d >= 2, n = 6 closes at 1 / 2.
SamplingPlan closing_plan() {
  // The leading 0 of each row is not its sample size: that follows from the order of the calls,
  // which start at n = 2.
  SamplingPlan plan(20);
  plan.append({0, std::nullopt, 2});
  plan.append_through(5, {0, 0, 2});
  plan.append({0, 1, 2});
  return plan;
}

/// A plan that ends at n = 4 without closing: accept d = 0, reject d >= 3.
SamplingPlan open_plan() {
  SamplingPlan plan(20);
  plan.append_through(4, {0, 0, 3});
  return plan;
}

TEST(RecordTest, WalksTheItemsToThePlansDecisionAndStopsReadingThere) {
  const struct {
    const char* name;
    SamplingPlan plan;
    std::vector<std::string> lines;
    int32_t n;  ///< The last item's n and d, the state there, the lines read.
    int64_t d;
    RecordState state;
    std::size_t read;
  } cases[] = {
      // Sample size 1 is not judged; n = 2 accepts no count.
      {"accept at n = 3", closing_plan(), {"ok", "g", "0", "nc"}, 3, 0, RecordState::kAccept, 3},
      {"reject at n = 2", closing_plan(), {"nc", "b", "ok"}, 2, 2, RecordState::kReject, 2},
      {"accept at the closing row",
       closing_plan(),
       {"# lot 4", "nc", "", "ok", "ok", "ok", "ok", "ok", "nc"},
       6,
       1,
       RecordState::kAccept,
       8},
      {"reject after comments",
       closing_plan(),
       {"1", "#", "0", "1"},
       3,
       2,
       RecordState::kReject,
       4},
      {"undecided at the plan's end",
       open_plan(),
       {"nc", "nc", "ok", "ok", "ok"},
       4,
       2,
       RecordState::kUndecided,
       4},
      {"input ends first", closing_plan(), {"nc", "ok"}, 2, 1, RecordState::kContinue, 2},
      {"no item", closing_plan(), {"# nothing yet"}, 0, 0, RecordState::kContinue, 1},
  };
  for (const auto& c : cases) {
    std::size_t read = 0;
    std::vector<RecordStep> steps;
    const RecordEnd end = walk_record(
        c.plan,
        [&](std::string& line) {
          // The end of the input is not counted, so `read` is the number of lines handed over.
          if (read == c.lines.size()) return false;
          line = c.lines[read++];
          return true;
        },
        [&](const RecordStep& step) { steps.push_back(step); });
    EXPECT_FALSE(end.bad_line_number) << c.name;
    EXPECT_EQ(end.last.n, c.n) << c.name;
    EXPECT_EQ(end.last.d, c.d) << c.name;
    EXPECT_EQ(end.last.state, c.state) << c.name;
    // Most cases leave a line over to catch reading too far: the closing-row case skips two lines,
    // takes six items and leaves the last "nc".
    EXPECT_EQ(read, c.read) << c.name;
    // One step for each item, n rising by one; only the last one decides.
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(c.n)) << c.name;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].n, static_cast<int32_t>(i + 1)) << c.name;
      // The last step is left out here, as its state was checked through `end.last`.
      if (i + 1 < steps.size()) EXPECT_EQ(steps[i].state, RecordState::kContinue) << c.name;
    }
  }
}

TEST(RecordTest, ALineThatDoesNotReadEndsTheRecordWithItsNumber) {
  const std::vector<std::string> lines = {"# lot 9", "", "ok", "bad", "ok"};
  std::size_t read = 0;
  int items = 0;
  const RecordEnd end = walk_record(
      closing_plan(),
      [&](std::string& line) {
        if (read == lines.size()) return false;
        line = lines[read++];
        return true;
      },
      [&](const RecordStep&) { ++items; });
  // An ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(end.bad_line_number);
  EXPECT_EQ(*end.bad_line_number, 4);
  EXPECT_EQ(end.bad_line, "bad");
  EXPECT_EQ(items, 1);
  EXPECT_EQ(read, 4u);
}

TEST(RecordTest, APlanThatJudgesNothingLeavesTheLotUndecidedUnread) {
  bool asked = false;
  // The callback's assignment also returns true, so a single request for a line would show in
  // `asked`.
  const RecordEnd end = walk_record(
      SamplingPlan(20), [&](std::string&) { return asked = true; }, [](const RecordStep&) {});
  EXPECT_EQ(end.last.state, RecordState::kUndecided);
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace kestor
