#include "oc/progress_bar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kestor {
namespace {

/// What a bar wrote to its stream so far.
std::string written(std::FILE* file) {
  std::fflush(file);
  std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fseek(file, 0, SEEK_END);
  return text;
}

TEST(ProgressBarTest, ShowsOnlyAfterASecondOnATerminal) {
  double now = 100.0;
  auto clock = [&] { return now; };
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressBar bar(out, true, clock);
    now = 100.9;
    EXPECT_FALSE(bar.due());
    bar.update("design", 0.1, "sample size 10");
    EXPECT_EQ(written(out), "");
    // First drawn after 3 s of setting up, at 1 %: no pace measured yet.
    now = 103.0;
    EXPECT_TRUE(bar.due());
    bar.update("design", 0.01, "sample size 10");
    EXPECT_EQ(written(out),
              "\rdesign [..............................] sample size 10, ? left\x1b[K");
    // Redrawn no more often than every tenth of a second.
    now = 103.05;
    EXPECT_FALSE(bar.due());
    bar.update("design", 0.5, "sample size 50");
    EXPECT_EQ(written(out).find("sample size 50"), std::string::npos);
    // A tenth of the work a second from then on: 8.9 s to go, where the
    // pace since the bar started would say 32 s.
    now = 104.0;
    bar.update("design", 0.11, "sample size 110");
    EXPECT_NE(written(out).find("sample size 110, 0:09 left"), std::string::npos);
    // The evaluation is a phase of its own, measured from its first drawing.
    now = 110.0;
    bar.update("evaluation", 0.25, "250 of 1001 values of k");
    EXPECT_NE(written(out).find("250 of 1001 values of k, ? left"), std::string::npos);
    now = 111.0;
    bar.update("evaluation", 0.625, "625 of 1001 values of k");
    EXPECT_NE(written(out).find("625 of 1001 values of k, 0:01 left"), std::string::npos);
  }
  // Going out of scope erases the line.
  const std::string all = written(out);
  EXPECT_EQ(all.substr(all.size() - 4), "\r\x1b[K");
  std::fclose(out);

  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  {
    ProgressBar bar(log, false, clock);
    now += 50;
    EXPECT_FALSE(bar.due());
    bar.update("evaluation", 0.5, "500 of 1001 values of k");
  }
  EXPECT_EQ(written(log), "");
  std::fclose(log);
}

TEST(ProgressBarTest, TimeLeft) {
  struct Case {
    double elapsed, fraction;
    const char* want;
  };
  const Case cases[] = {
      {10, 0.0, "?"},           {10, 1.0, "0:00"},       {1, 0.5, "0:01"},
      {0.3, 0.5, "0:01"},       {59, 0.5, "0:59"},       {60, 0.5, "1:00"},
      {61, 0.5, "1:01"},        {3599, 0.5, "59:59"},    {3600, 0.5, "1:00:00"},
      {36000, 0.1, "90:00:00"}, {1e9, 1e-9, "99:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressBar::time_left(c.elapsed, c.fraction), c.want)
        << c.elapsed << " s at " << c.fraction;
  }
  // In a phase first drawn at `from` done.
  struct PhaseCase {
    double elapsed, from, fraction;
    const char* want;
  };
  const PhaseCase phases[] = {
      {2, 0.5, 0.75, "0:02"}, {2, 0.0, 0.5, "0:02"}, {10, 0.2, 0.2, "?"},
      {10, 0.9, 1.0, "0:00"}, {0, 0.1, 0.2, "?"},    {60, 0.01, 0.02, "1:38:00"},
  };
  for (const PhaseCase& c : phases) {
    EXPECT_EQ(ProgressBar::time_left(c.elapsed, c.from, c.fraction), c.want)
        << c.elapsed << " s from " << c.from << " to " << c.fraction;
  }
}

}  // namespace
}  // namespace kestor
