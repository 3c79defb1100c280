// Naming and opening the report files from the command line, without a
// terminal. The program runs as root in CI, so a file that cannot be opened
// is made by a directory standing under its name, or by a missing directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/console_text.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"

namespace kestor::e2e {
namespace {

/// A plan that completes at once: sample size 2 accepts 1 and rejects 2.
constexpr char kSmallPlanAnswers[] = "2\n1\n2\n0.95\n0.90\n";

/// Its plan report, worked out by hand: alpha 1 - 0.95, beta 1 - 0.90,
/// A = 0.90 / alpha = 18, B = beta / 0.95 = 0.105263.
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

constexpr char kDefault[] = "...using default output file name, kestor.out.\n";

struct NamingCase {
  const char* label;
  std::vector<std::string> args;
  std::vector<std::string> blocking_dirs;  ///< directories made before the run
  std::string messages;                    ///< what stands between banner and explanation
  int status;
  std::string plan_name;             ///< empty: no plan report
  std::string detail_name;           ///< empty: no detail report
  std::vector<std::string> listing;  ///< the working directory afterwards
};

std::string to_be(const char* name) {
  return std::string("The output file is to be: ") + name + "\n";
}
std::string cannot_open(const char* name) {
  return std::string("Cannot open output file: ") + name + "\n";
}

const NamingCase kCases[] = {
    {"NoArgument", {}, {}, kDefault, 0, "kestor.out", "kestor.dtl", {"kestor.dtl", "kestor.out"}},
    {"ExtensionCut",
     {"lot17.dat"},
     {},
     to_be("lot17.out"),
     0,
     "lot17.out",
     "lot17.dtl",
     {"lot17.dtl", "lot17.out"}},
    {"EightCharacters",
     {"abcdefghijk"},
     {},
     to_be("abcdefgh.out"),
     0,
     "abcdefgh.out",
     "abcdefgh.dtl",
     {"abcdefgh.dtl", "abcdefgh.out"}},
    {"SpaceCut", {"my lot"}, {}, to_be("my.out"), 0, "my.out", "my.dtl", {"my.dtl", "my.out"}},
    {"FurtherArgumentsIgnored",
     {"first", "second"},
     {},
     to_be("first.out"),
     0,
     "first.out",
     "first.dtl",
     {"first.dtl", "first.out"}},
    {"ReservedName",
     {"Stdin.txt"},
     {},
     "Output file cannot be named Stdin\n" + to_be("kestor.out"),
     0,
     "kestor.out",
     "kestor.dtl",
     {"kestor.dtl", "kestor.out"}},
    {"ReservedNameOnlyWhole",
     {"stdinxyz"},
     {},
     to_be("stdinxyz.out"),
     0,
     "stdinxyz.out",
     "stdinxyz.dtl",
     {"stdinxyz.dtl", "stdinxyz.out"}},
    {"EmptyBaseName",
     {".x"},
     {},
     to_be("kestor.out"),
     0,
     "kestor.out",
     "kestor.dtl",
     {"kestor.dtl", "kestor.out"}},
    {"EmptyBaseNameBeforeDirectory",
     {"..\\x"},
     {},
     to_be("kestor.out"),
     0,
     "kestor.out",
     "kestor.dtl",
     {"kestor.dtl", "kestor.out"}},
    // The fallback renames the plan report only.
    {"PlanBlocked",
     {"lot17"},
     {"lot17.out"},
     to_be("lot17.out") + cannot_open("lot17.out") + kDefault,
     0,
     "kestor.out",
     "lot17.dtl",
     {"kestor.out", "lot17.dtl", "lot17.out"}},
    // Neither nodir/x.out nor nodir/x.dtl can be made.
    {"MissingDirectory",
     {"nodir/x"},
     {},
     to_be("nodir/x.out") + cannot_open("nodir/x.out") + kDefault,
     0,
     "kestor.out",
     "",
     {"kestor.out"}},
    {"PlanAndFallbackBlocked",
     {"lot17"},
     {"lot17.out", "kestor.out"},
     to_be("lot17.out") + cannot_open("lot17.out") +
         "Cannot open default output file, kestor.out.\n",
     1,
     "",
     "",
     {"kestor.out", "lot17.out"}},
    {"DefaultBlocked",
     {},
     {"kestor.out"},
     "Cannot open default output file, kestor.out.\n",
     1,
     "",
     "",
     {"kestor.out"}},
    {"DetailBlocked",
     {},
     {"kestor.dtl"},
     kDefault,
     0,
     "kestor.out",
     "",
     {"kestor.dtl", "kestor.out"}},
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.label; }

class FileNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(FileNamingTest, NamesOpensAndAnnouncesReports) {
  const NamingCase& c = GetParam();
  ScratchDir dir;
  for (const std::string& name : c.blocking_dirs) {
    std::filesystem::create_directory(dir.in_work(name));
  }
  const BatchResult run = run_without_terminal(dir, kSmallPlanAnswers, c.args);

  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(run.out.starts_with(kBanner)) << escaped(run.out);
  EXPECT_EQ(naming_messages(run.out), c.messages);
  EXPECT_EQ(list_dir(dir.work()), c.listing);

  if (c.status != 0) {
    // Nothing follows the failure message.
    EXPECT_EQ(run.out, std::string(kBanner) + c.messages);
    return;
  }
  EXPECT_TRUE(run.out.ends_with(closing_messages(c.plan_name, c.detail_name)))
      << escaped(run.out.substr(run.out.size() > 600 ? run.out.size() - 600 : 0));
  const std::optional<std::string> plan = read_file(dir.in_work(c.plan_name));
  ASSERT_TRUE(plan.has_value());
  EXPECT_TRUE(same_bytes(*plan, kSmallPlanReport));
  if (!c.detail_name.empty()) {
    const std::optional<std::string> detail = read_file(dir.in_work(c.detail_name));
    ASSERT_TRUE(detail.has_value());
    // The detail report names the plan report as it was finally opened.
    EXPECT_TRUE(detail->starts_with(" Kestor Details for Output File " + c.plan_name + "\r\n"))
        << escaped(detail->substr(0, 80));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNamingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NamingCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(FileNamingTest, ExistingReportsAreReplaced) {
  ScratchDir dir;
  // Longer than the reports of the run, so that a file not truncated shows.
  write_file(dir.in_work("kestor.out"), std::string(50000, 'Z'));
  write_file(dir.in_work("kestor.dtl"), std::string(50000, 'Z'));
  const BatchResult run = run_without_terminal(dir, kSmallPlanAnswers);

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(same_bytes(read_file(dir.in_work("kestor.out")).value_or(""), kSmallPlanReport));
  const std::string detail = read_file(dir.in_work("kestor.dtl")).value_or("");
  EXPECT_TRUE(detail.starts_with(" Kestor Details for Output File kestor.out\r\n"));
  EXPECT_EQ(detail.find('Z'), std::string::npos);
}

}  // namespace
}  // namespace kestor::e2e
