// Naming and opening the report files from the command line, without a
// terminal: whatever its length and bytes, the argument gives the base name
// by the one rule, and the run writes the two files that name designates and
// nothing else, anywhere. The program runs as root in CI, so a file that
// cannot be opened is made by a directory standing under its name, or by a
// missing directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/golden.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"
#include "tests/support/base_names.h"
#include "tests/support/console_text.h"
#include "tests/support/test_support.h"

namespace kestor::testing {
void PrintTo(const BaseNameCase& c, std::ostream* os) { *os << c.label; }
}  // namespace kestor::testing

namespace kestor::e2e {
namespace {

namespace fs = std::filesystem;

using testing::BaseNameCase;
using testing::closing_messages;
using testing::crlf;
using testing::kBanner;
using testing::naming_messages;

/// The scenario run with each argument: a plan of lot size 2 whose reports,
/// but for the plan report's name in the detail report's title, do not
/// depend on the names.
constexpr char kScenario[] = "n2";
constexpr char kTitle[] = " Kestor Details for Output File ";

/// Its plan report, worked out by hand: alpha 1 - 0.95, beta 1 - 0.90,
/// A = 0.90 / alpha = 18, B = beta / 0.95 = 0.105263; sample size 2 accepts
/// 1 and rejects 2.
constexpr std::string_view kSmallPlanReport =
    "\r\n____________________________________________________________"
    "\r\n\r\nHypergeometric Sampling Plan for N = 2,   Page = 1."
    "\r\n\r\n        H(1): k <= 1.        Alpha = 0.0500"
    "\r\n\r\n        H(2): k >= 2.        Beta  = 0.1000"
    "\r\n\r\n Limits for the Sequential Probability Ratio are : "
    "\r\n Reject K1  (accept K2)  when SPR >= 18.000000, and"
    "\r\n Accept K1  (reject K2)  when SPR <= 0.105263."
    "\r\n____________________________________________________________"
    "\r\n\r\n  Samp   Acc   Rej\r\n"
    "\r\n     2     1     2"
    "\r\n";

class FileNamingTest : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(FileNamingTest, NamesOpensAndAnnouncesReports) {
  const BaseNameCase& c = GetParam();
  const Golden golden = load_golden(kScenario);
  const std::string golden_title = kTitle + golden.plan_name + "\r\n";
  const std::string golden_closing = closing_messages(golden.plan_name, golden.detail_name);
  ASSERT_TRUE(same_bytes(golden.plan, kSmallPlanReport));
  ASSERT_TRUE(golden.detail.starts_with(golden_title));
  ASSERT_TRUE(golden.out.starts_with(kBanner));
  ASSERT_TRUE(golden.out.ends_with(golden_closing));
  const std::size_t middle_at = kBanner.size() + naming_messages(golden.out).size();
  const std::string middle =
      golden.out.substr(middle_at, golden.out.size() - golden_closing.size() - middle_at);

  ScratchDir dir;
  fs::create_directory(dir.in_work("sub"));
  // A directory beside the working one, where "../" would lead.
  const std::string outside = dir.root() + "/outside";
  fs::create_directory(outside);
  write_file(outside + "/keep", "kept");
  for (const std::string& name : c.blocking_dirs) fs::create_directory(dir.in_work(name));

  const BatchResult run = run_without_terminal(dir, golden.answers, c.args);

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.errors);
  const std::string messages =
      c.messages.empty() ? "The output file is to be: " + c.plan_name + "\n" : c.messages;
  EXPECT_EQ(naming_messages(run.out), messages);
  if (c.status != 0) {
    // Nothing follows the failure message.
    EXPECT_TRUE(same_bytes(run.out, std::string(kBanner) + messages));
  } else {
    EXPECT_TRUE(same_bytes(run.out, std::string(kBanner) + messages + middle +
                                        closing_messages(c.plan_name, c.detail_name)));
  }

  std::vector<std::string> tree = {"sub/"};
  for (const std::string& name : {c.plan_name, c.detail_name}) {
    if (!name.empty()) tree.push_back(name);
  }
  for (const std::string& name : c.blocking_dirs) tree.push_back(name + "/");
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(list_tree(dir.work()), tree);
  EXPECT_EQ(list_dir(dir.root()),
            (std::vector<std::string>{"answers", "outside", "stderr", "stdout", "work"}));
  EXPECT_EQ(list_tree(outside), std::vector<std::string>{"keep"});
  EXPECT_EQ(read_file(outside + "/keep"), "kept");

  if (!c.plan_name.empty()) {
    const std::optional<std::string> plan = read_file(dir.in_work(c.plan_name));
    ASSERT_TRUE(plan.has_value()) << escaped(c.plan_name);
    EXPECT_TRUE(same_bytes(*plan, kSmallPlanReport));
  }
  if (!c.detail_name.empty()) {
    const std::optional<std::string> detail = read_file(dir.in_work(c.detail_name));
    ASSERT_TRUE(detail.has_value()) << escaped(c.detail_name);
    // The detail report names the plan report as it was finally opened.
    EXPECT_TRUE(same_bytes(
        *detail, kTitle + crlf(c.plan_name) + "\r\n" + golden.detail.substr(golden_title.size())));
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, FileNamingTest, ::testing::ValuesIn(testing::base_name_cases()),
                         [](const ::testing::TestParamInfo<BaseNameCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(FileNamingTest, ExistingReportsAreReplaced) {
  ScratchDir dir;
  // Longer than the reports of the run, so that a file not truncated shows.
  write_file(dir.in_work("kestor.out"), std::string(50000, 'Z'));
  write_file(dir.in_work("kestor.dtl"), std::string(50000, 'Z'));
  const BatchResult run = run_without_terminal(dir, load_golden(kScenario).answers);

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(same_bytes(read_file(dir.in_work("kestor.out")).value_or(""), kSmallPlanReport));
  const std::string detail = read_file(dir.in_work("kestor.dtl")).value_or("");
  EXPECT_TRUE(detail.starts_with(" Kestor Details for Output File kestor.out\r\n"));
  EXPECT_EQ(detail.find('Z'), std::string::npos);
}

}  // namespace
}  // namespace kestor::e2e
