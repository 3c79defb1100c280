#include "control/session.h"

#include <gtest/gtest.h>

#include <string>

#include "control/keyboard.h"
#include "tests/test_support.h"

namespace kestor {
namespace {

using testing::CountingSink;
using testing::StringSink;

/// Keeps the console text; every key wait ends at once with a letter.
class FakeConsole final : public Console {
 public:
  void write(std::string_view text) override { out.append(text); }
  void write_error(std::string_view text) override { err.append(text); }
  int read_key() override {
    ++keys;
    return 'x';
  }
  std::string out;
  std::string err;
  int keys = 0;
};

bool ends_with(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const char kClosing[] =
    "\n\nKESTOR wrote an Output File named... kestor.out\n"
    "\nYou can use the DOS invocation...  TYPE kestor.out\n"
    "\nto review the proposed Sequential Sampling Plan.\n"
    "\n\nKESTOR also wrote a file named kestor.dtl\n"
    "\nof relatively esoteric, detailed calculations.\n"
    "\nYou can view it with...  TYPE kestor.dtl\n"
    "\n\n\t\t <Press any key to Exit KESTOR. >";

// A plan whose reject limit lies above the infinite ratio never completes:
// the search counts on to the last 16-bit sample size and ends there.
TEST(SessionTest, PlanThatNeverCompletesEndsAtTheLastSampleSize) {
  StringSink plan_sink;
  CountingSink detail_sink;
  ReportStream plan_stream(plan_sink);
  ReportStream detail_stream(detail_sink);
  ReportFiles files{"kestor.out", "kestor.dtl", &plan_stream, &detail_stream, 'y'};
  FakeConsole console;
  Session session(console, files);
  const std::string answers = "50 2 10 0.99999 0.90\n";
  MemorySource in(answers.data(), answers.size());

  EXPECT_EQ(session.run(in), 0);
  EXPECT_EQ(session.state().n, 32767);
  EXPECT_EQ(session.state().aborted, 1);
  EXPECT_TRUE(ends_with(console.out, std::string("\rSample Size = 32766.\rSample Size = 32767.") +
                                         "\n\n\tAbort at sample size 32767." + kClosing));
  // From sample size 58 on, every sample size brings a row, the last one
  // before the abort was known, so without the abort note.
  const std::size_t last_row = plan_sink.bytes.rfind("\r\n 32767 ");
  ASSERT_NE(last_row, std::string::npos);
  EXPECT_EQ(plan_sink.bytes.size() - last_row, std::string("\r\n 32767 ddddd     *\r\n").size());
  EXPECT_TRUE(ends_with(plan_sink.bytes, "     *\r\n"));
  EXPECT_EQ(plan_sink.bytes.find("Aborted"), std::string::npos);
  // Sample size n has up to n + 1 rows: hundreds of millions in all.
  EXPECT_GT(detail_sink.lines, 300'000'000ull);
  EXPECT_EQ(console.keys, 3);
}

}  // namespace
}  // namespace kestor
