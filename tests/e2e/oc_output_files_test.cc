// kestor-oc's outputs when they cannot be written, and how it puts its
// files in place: each whole or not at all, through a temporary file beside
// it that is renamed over the old one; a stream is written in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_match.h"

namespace kestor::e2e {
namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

const Args kLot = {"100", "2", "10", "0.95", "0.90"};

Args operator+(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Standard output full, for the summary, --help and --version alike, and a
// file on a full device: status 1 and the one line that says so.
TEST(OcOutputFilesTest, OutputThatCannotBeWrittenIsAFailure) {
  ScratchDir dir;
  struct Case {
    Args args;
    std::string stdout_path;
    std::string err;
  };
  const std::string full_stdout =
      "kestor-oc: cannot write standard output: No space left on device\n";
  const std::vector<Case> cases = {
      {kLot, "/dev/full", full_stdout},
      {{"--help"}, "/dev/full", full_stdout},
      {{"--version"}, "/dev/full", full_stdout},
      {Args{"--csv", "/dev/full"} + kLot, "",
       "kestor-oc: cannot write /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " > " + (c.stdout_path.empty() ? "(pipe)" : c.stdout_path));
    BatchOptions options;
    options.stdout_path = c.stdout_path;
    const BatchResult run = run_oc(dir, c.args, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(OcOutputFilesTest, FolderWhereTheFileShouldBeStaysAsItWas) {
  ScratchDir dir;
  const std::string folder = dir.in_work("folder");
  fs::create_directory(folder);
  const BatchResult run = run_oc(dir, Args{"--svg", folder} + kLot);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "kestor-oc: cannot open " + folder + ": Is a directory\n");
  EXPECT_TRUE(fs::is_directory(folder)) << "the folder is gone";
  EXPECT_EQ(list_dir(folder), std::vector<std::string>{});
}

// Past the file-size limit each write fails, the old files stay as they were
// and no partial file is left, though SIGXFSZ at its default would end the
// process. Under no limit the same files are replaced whole.
TEST(OcOutputFilesTest, FileSizeLimitLeavesTheOldFilesAndNoPartialOnes) {
  ScratchDir dir;
  const std::vector<std::string> names = {"good.csv", "good.svg", "good_plan.csv"};
  for (const std::string& name : names) write_file(dir.in_work(name), "good\n");
  // A shell's `ulimit -f 4`: 4 blocks of 512 bytes. The CSV, the chart and
  // the plan of this lot each take several times that; the summary goes
  // through a pipe.
  BatchOptions limited;
  limited.file_size_limit = 4 * 512;
  limited.ignore_sigxfsz = false;
  const BatchResult run =
      run_oc(dir,
             {"--csv", dir.in_work("good.csv"), "--svg", dir.in_work("good.svg"), "--plan",
              dir.in_work("good_plan.csv"), "3000", "30", "300", "0.95", "0.90"},
             limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.out, "The plan closes at sample size"));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(
        contains(run.err, "kestor-oc: cannot write " + dir.in_work(name) + ": File too large\n"));
    EXPECT_EQ(read_file(dir.in_work(name)), "good\n");
  }
  EXPECT_EQ(list_dir(dir.work()), names);

  const BatchResult whole = run_oc(dir, Args{"--csv", dir.in_work("good.csv")} + kLot);
  EXPECT_EQ(whole.status, 0) << whole.err;
  // A header and 101 rows.
  EXPECT_EQ(count(read_file(dir.in_work("good.csv")).value_or(""), "\n"), 102u);
  EXPECT_EQ(list_dir(dir.work()), names);
}

// Through a link the file behind it is replaced and the link stays; a
// stream is written in place even when a regular file stands behind it.
TEST(OcOutputFilesTest, LinkKeepsPointingAtTheNewFileAndAStreamIsWrittenInPlace) {
  ScratchDir dir;
  write_file(dir.in_work("good_plan.csv"), "good\n");
  fs::create_symlink(dir.in_work("good_plan.csv"), dir.in_work("link.csv"));
  const BatchResult run = run_oc(dir, Args{"--plan", dir.in_work("link.csv")} + kLot);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir.in_work("link.csv"))) << "link.csv is no longer a link";
  EXPECT_TRUE(read_file(dir.in_work("good_plan.csv")).value_or("").ends_with("\n53,2,3\n"));

  BatchOptions to_file;
  to_file.stdout_path = dir.in_work("both.txt");
  const BatchResult both = run_oc(dir, Args{"--plan", "/dev/stdout"} + kLot, to_file);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(matches(read_file(dir.in_work("both.txt")).value_or(""),
                      "^Lot size N = 100.*\nn,acceptance,rejection\n2,,2\n.*\n53,2,3\n$"));
  EXPECT_EQ(list_dir(dir.work()),
            (std::vector<std::string>{"both.txt", "good_plan.csv", "link.csv"}));
}

}  // namespace
}  // namespace kestor::e2e
