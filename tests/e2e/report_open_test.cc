// Names under which no report can be written: a FIFO or a device, and a
// file that another report holds (a report of another run, or this run's
// plan report under the detail report's name). Each counts as a file that
// cannot be opened, the naming rules decide what follows, and standard error
// says why; the open never waits, so a FIFO cannot hold the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/golden.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::closing_messages;
using testing::kBanner;
using testing::kContinueKey;
using testing::kStartKey;
using testing::naming_messages;

namespace fs = std::filesystem;

/// A plan of lot size 2 run with the argument lot17.dat; its plan report
/// does not depend on the names.
constexpr char kScenario[] = "n2";
/// An open that waited for a FIFO's reader would hold the run this long.
constexpr int kTimeoutMs = 5000;

constexpr char kNotRegular[] = "not a regular file";
constexpr char kInUse[] = "in use as the report of another run, or of this one under another name";

std::string could_not_open(const std::string& name, const std::string& why) {
  return "KESTOR could not open " + name + ": " + why + "\n";
}

/// The console of the scenario with other naming messages and closing lines.
std::string console_with(const Golden& golden, const std::string& messages,
                         const std::string& plan_name, const std::string& detail_name) {
  const std::string closing = closing_messages(golden.plan_name, golden.detail_name);
  const std::size_t middle_at = kBanner.size() + naming_messages(golden.out).size();
  return std::string(kBanner) + messages +
         golden.out.substr(middle_at, golden.out.size() - closing.size() - middle_at) +
         closing_messages(plan_name, detail_name);
}

enum class Obstacle { kFifo, kFifoWithReader, kFullDevice, kLinkToPlanReport };

struct OpenCase {
  const char* label;
  Obstacle obstacle;
  bool on_plan;  ///< the obstacle stands under the plan report's name, else the detail's
  const char* why;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

const OpenCase kCases[] = {
    {"FifoAsPlan", Obstacle::kFifo, true, kNotRegular},
    {"FifoAsDetail", Obstacle::kFifo, false, kNotRegular},
    {"FifoWithReaderAsPlan", Obstacle::kFifoWithReader, true, kNotRegular},
    {"DeviceAsPlan", Obstacle::kFullDevice, true, kNotRegular},
    {"DeviceAsDetail", Obstacle::kFullDevice, false, kNotRegular},
    // The plan report is opened first and holds the file.
    {"DetailLinkedToPlan", Obstacle::kLinkToPlanReport, false, kInUse},
};

class ReportOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ReportOpenTest, ObstacleCountsAsFileThatCannotBeOpened) {
  const OpenCase& c = GetParam();
  const Golden golden = load_golden(kScenario);
  ScratchDir dir;
  const std::string blocked = c.on_plan ? golden.plan_name : golden.detail_name;
  const std::string path = dir.in_work(blocked);
  int reader = -1;
  switch (c.obstacle) {
    case Obstacle::kFifo:
    case Obstacle::kFifoWithReader:
      ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
      if (c.obstacle == Obstacle::kFifoWithReader) {
        reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
      }
      break;
    case Obstacle::kFullDevice:
      if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
      fs::create_symlink("/dev/full", path);
      break;
    case Obstacle::kLinkToPlanReport:
      fs::create_symlink(golden.plan_name, path);
      break;
  }
  BatchOptions options;
  options.timeout_ms = kTimeoutMs;
  const BatchResult run = run_without_terminal(dir, golden.answers, golden.args, options);
  if (reader >= 0) ::close(reader);

  const std::string plan_name = c.on_plan ? "kestor.out" : golden.plan_name;
  const std::string detail_name = c.on_plan ? golden.detail_name : "";
  std::string messages = "The output file is to be: " + golden.plan_name + "\n";
  if (c.on_plan) {
    messages += "Cannot open output file: " + golden.plan_name + "\n" +
                "...using default output file name, kestor.out.\n";
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, could_not_open(blocked, c.why));
  EXPECT_TRUE(same_bytes(run.out, console_with(golden, messages, plan_name, detail_name)));
  EXPECT_TRUE(same_bytes(read_file(dir.in_work(plan_name)).value_or("(missing)"), golden.plan));
  if (c.on_plan) {
    EXPECT_TRUE(same_bytes(read_file(dir.in_work(golden.detail_name)).value_or("(missing)"),
                           " Kestor Details for Output File kestor.out" +
                               golden.detail.substr(golden.detail.find("\r\n"))));
  }
  // The obstacle is left as it was.
  EXPECT_TRUE(fs::is_symlink(path) || fs::is_fifo(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportOpenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(ReportOpenTest, SecondRunWithSameNameLeavesFirstRunsReports) {
  const Golden golden = load_golden(kScenario);
  ScratchDir first_dir;
  ScratchDir second_dir;
  // Both runs work in the first run's directory.
  const std::string answers_path = first_dir.root() + "/first_answers";
  write_file(answers_path, golden.answers);
  PtyOptions options;
  options.args = golden.args;
  options.stdin_path = answers_path;
  PtySession first(first_dir.work(), options);
  // The reports are open from the naming messages on.
  ASSERT_TRUE(first.wait_for(kContinueKey));

  fs::remove_all(second_dir.work());
  fs::create_directory_symlink(first_dir.work(), second_dir.work());
  BatchOptions batch;
  batch.timeout_ms = kTimeoutMs;
  const BatchResult second = run_without_terminal(second_dir, golden.answers, golden.args, batch);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err,
            could_not_open(golden.plan_name, kInUse) + could_not_open(golden.detail_name, kInUse));
  const std::string messages = "The output file is to be: " + golden.plan_name + "\n" +
                               "Cannot open output file: " + golden.plan_name + "\n" +
                               "...using default output file name, kestor.out.\n";
  EXPECT_TRUE(same_bytes(second.out, console_with(golden, messages, "kestor.out", "")));
  EXPECT_TRUE(
      same_bytes(read_file(first_dir.in_work("kestor.out")).value_or("(missing)"), golden.plan));

  ASSERT_TRUE(first.press("k"));
  ASSERT_TRUE(first.wait_for(kStartKey));
  ASSERT_TRUE(first.press("k"));
  ASSERT_TRUE(first.wait_for(closing_messages(golden.plan_name, golden.detail_name)));
  ASSERT_TRUE(first.press("k"));
  EXPECT_EQ(first.wait_exit(), 0);
  EXPECT_TRUE(same_bytes(read_file(first_dir.in_work(golden.plan_name)).value_or("(missing)"),
                         golden.plan));
  EXPECT_TRUE(same_bytes(read_file(first_dir.in_work(golden.detail_name)).value_or("(missing)"),
                         golden.detail));
  fs::remove(second_dir.work());
}

}  // namespace
}  // namespace kestor::e2e
