// A run whose folder is deleted while it waits: its reports are written to
// files that no longer have a name, so they are not announced; standard
// error says so and the status is 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::kContinueKey;
using testing::kExitKey;
using testing::kStartKey;

/// A plan that completes at once: sample size 2 accepts 1 and rejects 2.
constexpr char kSmallPlanAnswers[] = "2\n1\n2\n0.95\n0.90\n";

TEST(DeletedFolderTest, ReportsWithoutNameAreNotAnnounced) {
  ScratchDir dir;
  const std::string folder = dir.in_work("lots");
  std::filesystem::create_directory(folder);
  write_file(dir.root() + "/small_answers", kSmallPlanAnswers);
  PtyOptions options;
  options.args = {"lot17"};
  options.stdin_path = dir.root() + "/small_answers";
  PtySession s(folder, options);
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kStartKey));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(s.press("k"));

  // On the terminal standard error stands where the closing lines would.
  const std::string expected =
      "\rSample Size = 2.\n"
      "KESTOR wrote lot17.out, but the file or its folder has since been deleted\n"
      "\nKESTOR wrote lot17.dtl, but the file or its folder has since been deleted\n" +
      std::string(kExitKey);
  ASSERT_TRUE(s.wait_for(kExitKey));
  EXPECT_TRUE(s.screen().ends_with(expected))
      << escaped(s.screen().substr(s.screen().size() > 300 ? s.screen().size() - 300 : 0));
  ASSERT_TRUE(s.press("k"));
  EXPECT_EQ(s.wait_exit(), 1);
}

}  // namespace
}  // namespace kestor::e2e
