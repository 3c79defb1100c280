// Command-line arguments far from a plain file name: whatever its length and
// bytes, the argument gives the base name by the one rule (its leading bytes
// up to the first '.' or space, at most 8 of them), and the run writes the
// two files that name designates and nothing else, anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/console_text.h"
#include "tests/e2e/golden.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"

namespace kestor::e2e {
namespace {

namespace fs = std::filesystem;

/// The scenario run with each argument: a plan of lot size 2 whose reports,
/// but for the plan report's name in the detail report's title, do not
/// depend on the names.
constexpr char kScenario[] = "n2";
constexpr char kTitle[] = " Kestor Details for Output File ";

std::string to_be(const std::string& plan_name) {
  return "The output file is to be: " + plan_name + "\n";
}

/// `text` as a report file stores it: each line break as CR LF.
std::string text_file_form(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

/// Every byte from 0x80 to 0xFF, in order.
std::string high_bytes() {
  std::string out;
  for (int b = 0x80; b <= 0xFF; ++b) out += static_cast<char>(b);
  return out;
}

struct OddNameCase {
  const char* label;
  std::string argument;
  std::string plan_name;
  std::string detail_name;
  /// Directories made in the working directory before the run.
  std::vector<std::string> blocking_dirs = {};
  /// Empty: only "The output file is to be: " with plan_name.
  std::string messages = "";
};

void PrintTo(const OddNameCase& c, std::ostream* os) { *os << c.label; }

const char kFallback[] =
    "The output file is to be: sub/xy.out\n"
    "Cannot open output file: sub/xy.out\n"
    "...using default output file name, kestor.out.\n";

const OddNameCase kCases[] = {
    {"TenThousandBytes", repeated("abcdefghij", 1000), "abcdefgh.out", "abcdefgh.dtl"},
    {"Spaces", "a b c", "a.out", "a.dtl"},
    {"SeveralDots", "ab.cd.ef", "ab.out", "ab.dtl"},
    {"Subdirectory", "sub/xy", "sub/xy.out", "sub/xy.dtl"},
    // The directory part counts towards the 8 bytes.
    {"SubdirectoryCut", "sub/abcdefgh", "sub/abcd.out", "sub/abcd.dtl"},
    // The '.' of ".." ends the base name after "sub/".
    {"DotsInPath", "sub/../x", "sub/.out", "sub/.dtl"},
    {"ParentDirectory", "../escape", "kestor.out", "kestor.dtl"},
    {"EmptyArgument", "", "kestor.out", "kestor.dtl"},
    {"LeadingSpace", " x", "kestor.out", "kestor.dtl"},
    {"Utf8", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9.out", "\xc3\xa9t\xc3\xa9.dtl"},
    // 9 bytes: the cut falls inside the last character.
    {"Utf8CutInsideCharacter", "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
     "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3.out", "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3.dtl"},
    {"InvalidUtf8", "\x80\xfe\xff", "\x80\xfe\xff.out", "\x80\xfe\xff.dtl"},
    {"HighBytes", high_bytes(), "\x80\x81\x82\x83\x84\x85\x86\x87.out",
     "\x80\x81\x82\x83\x84\x85\x86\x87.dtl"},
    // "stdin" with a long s: refused only in ASCII case.
    {"NotAsciiStdin", "\xc5\xbftdin", "\xc5\xbftdin.out", "\xc5\xbftdin.dtl"},
    {"LineBreak", "a\nb", "a\nb.out", "a\nb.dtl"},
    {"Dash", "-", "-.out", "-.dtl"},
    {"OptionLike", "--help", "--help.out", "--help.dtl"},
    // The fallback renames the plan report only; the detail report stays in
    // the directory named.
    {"FallbackFromSubdirectory", "sub/xy", "kestor.out", "sub/xy.dtl", {"sub/xy.out"}, kFallback},
};

class OddBaseNameTest : public ::testing::TestWithParam<OddNameCase> {};

TEST_P(OddBaseNameTest, WritesOnlyTheNamedReports) {
  const OddNameCase& c = GetParam();
  const Golden golden = load_golden(kScenario);
  const std::string golden_title = kTitle + golden.plan_name + "\r\n";
  const std::string golden_closing = closing_messages(golden.plan_name, golden.detail_name);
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

  const BatchResult run = run_without_terminal(dir, golden.answers, {c.argument});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string messages = c.messages.empty() ? to_be(c.plan_name) : c.messages;
  EXPECT_TRUE(same_bytes(run.out, std::string(kBanner) + messages + middle +
                                      closing_messages(c.plan_name, c.detail_name)));

  std::vector<std::string> tree = {"sub/", c.plan_name, c.detail_name};
  for (const std::string& name : c.blocking_dirs) tree.push_back(name + "/");
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(list_tree(dir.work()), tree);
  EXPECT_EQ(list_dir(dir.root()),
            (std::vector<std::string>{"answers", "outside", "stderr", "stdout", "work"}));
  EXPECT_EQ(list_tree(outside), std::vector<std::string>{"keep"});
  EXPECT_EQ(read_file(outside + "/keep"), "kept");

  const std::optional<std::string> plan = read_file(dir.in_work(c.plan_name));
  const std::optional<std::string> detail = read_file(dir.in_work(c.detail_name));
  ASSERT_TRUE(plan.has_value()) << escaped(c.plan_name);
  ASSERT_TRUE(detail.has_value()) << escaped(c.detail_name);
  EXPECT_TRUE(same_bytes(*plan, golden.plan));
  EXPECT_TRUE(same_bytes(*detail, kTitle + text_file_form(c.plan_name) + "\r\n" +
                                      golden.detail.substr(golden_title.size())));
}

INSTANTIATE_TEST_SUITE_P(Arguments, OddBaseNameTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OddNameCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace kestor::e2e
