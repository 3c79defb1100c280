// Every golden scenario run without a terminal: standard output, both
// reports and the status must be exactly the model's.
#include "tests/e2e/golden.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"

namespace kestor::e2e {
namespace {

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, RunWithoutTerminalMatchesModel) {
  const Golden golden = load_golden(GetParam());
  ScratchDir dir;
  const BatchResult run = run_without_terminal(dir, golden.answers, golden.args);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(same_bytes(run.out, golden.out)) << "standard output differs";
  const std::optional<std::string> plan = read_file(dir.in_work(golden.plan_name));
  const std::optional<std::string> detail = read_file(dir.in_work(golden.detail_name));
  ASSERT_TRUE(plan.has_value()) << "no plan report named " << golden.plan_name;
  ASSERT_TRUE(detail.has_value()) << "no detail report named " << golden.detail_name;
  EXPECT_TRUE(same_bytes(*plan, golden.plan)) << "plan report " << golden.plan_name;
  EXPECT_TRUE(same_bytes(*detail, golden.detail)) << "detail report " << golden.detail_name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GoldenTest, ::testing::ValuesIn(golden_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (const char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);

// Answers saved by an editor that starts a UTF-8 file with a byte-order
// mark: the mark is not part of a number, so no answer reads and the run is
// the model's run of answers that are not numbers (scenario "garbage");
// standard error says why, in one line.
TEST(ByteOrderMarkTest, AnswersBeginningWithTheMarkRunAsAnswersNotRead) {
  const Golden golden = load_golden("garbage");
  ScratchDir dir;
  const BatchResult run = run_without_terminal(dir,
                                               "\xEF\xBB\xBF"
                                               "100\n2\n10\n0.95\n0.90\n",
                                               golden.args);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "KESTOR: the answers begin with a UTF-8 byte-order mark (EF BB BF), which is not "
            "part of a number, so none of them can be read; save them without it\n");
  EXPECT_TRUE(same_bytes(run.out, golden.out)) << "standard output differs";
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.plan_name)).value_or("(missing)"), golden.plan));
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.detail_name)).value_or("(missing)"), golden.detail));
}

// Guards against a golden directory that has gone missing or empty, which
// would leave the table above without a single case.
TEST(GoldenSetTest, ScenariosArePresent) {
  const std::vector<std::string> names = golden_names();
  EXPECT_FALSE(names.empty()) << "no scenarios under " << KESTOR_GOLDEN_DIR;
}

}  // namespace
}  // namespace kestor::e2e
