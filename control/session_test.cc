#include "control/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "control/interrupt.h"
#include "control/keyboard.h"
#include "tests/support/console_text.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::CountingSink;
using testing::FakeConsole;
using testing::StringSink;

/// A session over memory sinks with the answers 100 2 10 0.95 0.90.
struct LotHundred {
  LotHundred() {
    arm_interrupt();
    take_interrupt_request();
  }
  int run() {
    Session session(console, files);
    MemorySource in(answers.data(), answers.size());
    const int status = session.run(in);
    plan_stream.flush();
    detail_stream.flush();
    return status;
  }
  std::string answers = "100\n2\n10\n0.95\n0.90\n";
  StringSink plan_sink;
  StringSink detail_sink;
  ReportStream plan_stream{plan_sink};
  ReportStream detail_stream{detail_sink};
  ReportFiles files{"kestor.out", "kestor.dtl", &plan_stream, &detail_stream};
  FakeConsole console;
};

const std::string kClosing = testing::closing_messages("kestor.out", "kestor.dtl");

// A plan whose reject limit lies above the infinite ratio never completes:
// the search counts on to the last 16-bit sample size and ends there.
TEST(SessionTest, PlanThatNeverCompletesEndsAtTheLastSampleSize) {
  StringSink plan_sink;
  CountingSink detail_sink;
  ReportStream plan_stream(plan_sink);
  ReportStream detail_stream(detail_sink);
  ReportFiles files{"kestor.out", "kestor.dtl", &plan_stream, &detail_stream};
  FakeConsole console;
  Session session(console, files);
  const std::string answers = "50 2 10 0.99999 0.90\n";
  MemorySource in(answers.data(), answers.size());

  EXPECT_EQ(session.run(in), 0);
  EXPECT_EQ(session.state().n, 32767);
  EXPECT_EQ(session.state().aborted, 1);
  EXPECT_TRUE(console.out.ends_with(std::string("\rSample Size = 32766.\rSample Size = 32767.") +
                                    "\n\n\tAbort at sample size 32767." + kClosing));
  // From sample size 58 on, every sample size brings a row, the last one
  // before the abort was known, so without the abort note.
  const std::size_t last_row = plan_sink.bytes.rfind("\r\n 32767 ");
  ASSERT_NE(last_row, std::string::npos);
  EXPECT_EQ(plan_sink.bytes.size() - last_row, std::string("\r\n 32767 ddddd     *\r\n").size());
  EXPECT_TRUE(plan_sink.bytes.ends_with("     *\r\n"));
  EXPECT_EQ(plan_sink.bytes.find("Aborted"), std::string::npos);
  EXPECT_EQ(console.err,
            "KESTOR: the plan outgrew KESTOR's capacity; kestor-oc designs it for lots of up to "
            "2147483647 items: kestor-oc 50 2 10 0.99999 0.9\n");
  // Sample size n has up to n + 1 rows: hundreds of millions in all.
  EXPECT_GT(detail_sink.lines, 300'000'000ull);
  EXPECT_EQ(console.next_key, 3u);
}

const std::string kPrompt(testing::kInterruptPrompt);

TEST(SessionTest, RequestsAnsweredWithOtherKeysLeaveTheReportsAsTheyWere) {
  LotHundred quiet;
  ASSERT_EQ(quiet.run(), 0);

  // Ctrl-C at a key wait, in the search, and at the sample size that completes.
  for (const char* at :
       {"<Press any key to continue>", "\rSample Size = 7.", "\rSample Size = 53."}) {
    LotHundred asked;
    asked.console.interrupt_at = at;
    asked.console.keys = {'x', kSequenceKey, 'q', 'r'};
    ASSERT_EQ(asked.run(), 0) << at;
    EXPECT_EQ(asked.plan_sink.bytes, quiet.plan_sink.bytes) << at;
    EXPECT_EQ(asked.detail_sink.bytes, quiet.detail_sink.bytes) << at;
    const std::size_t prompt = asked.console.out.find(kPrompt);
    ASSERT_NE(prompt, std::string::npos) << at;
    EXPECT_EQ(asked.console.out.find(kPrompt, prompt + 1), std::string::npos) << at;
  }
}

TEST(SessionTest, EscapeAtTheStartKeyWaitLeavesALineBreakInEachReport) {
  LotHundred run;
  run.console.interrupt_at = "<Press any key to start calculations>";
  run.console.keys = {'x', kEscapeKey};
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.plan_sink.bytes, "\r\n");
  EXPECT_EQ(run.detail_sink.bytes, "\r\n");
  EXPECT_TRUE(run.console.out.ends_with(std::string("calculations>\n\n") + kPrompt + kClosing));
}

TEST(SessionTest, EscapeInTheSearchWritesTheRowFoundSoFar) {
  LotHundred run;
  run.console.interrupt_at = "\rSample Size = 30.";
  run.console.keys = {'x', 'x', kEscapeKey};
  EXPECT_EQ(run.run(), 0);
  // Sample size 30 has judged only its ratio for no nonconforming items:
  // it accepts 0 (as from 24 on) and has no rejection number yet.
  EXPECT_TRUE(run.plan_sink.bytes.ends_with("\r\n    24     0     3\r\n    30     0     *\r\n"));
  // The detail report holds the rows of sample size 29 and its closing line
  // break: the halt came before the first row of sample size 30.
  const std::string& detail = run.detail_sink.bytes;
  ASSERT_TRUE(detail.ends_with("\r\n"));
  const std::size_t last_row = detail.rfind("\r\n", detail.size() - 3);
  EXPECT_EQ(detail.substr(last_row + 8, 5), "   29");
  EXPECT_TRUE(run.console.out.ends_with(std::string("\rSample Size = 30.") + kPrompt + kClosing));
}

// A special key sends the Escape character too, but under another scan code.
TEST(SessionTest, OnlyTheEscapeKeyQuits) {
  LotHundred run;
  run.console.interrupt_at = "\rSample Size = 30.";
  run.console.keys = {'x', 'x', kSequenceKey};
  EXPECT_EQ(run.run(), 0);
  EXPECT_NE(run.console.out.find("Sample Size = 53."), std::string::npos);
}

/// Takes the first `capacity` bytes, then fails as a full file does.
class FullSink final : public ByteSink {
 public:
  explicit FullSink(std::size_t capacity) : capacity_(capacity) {}
  bool write(const char* data, std::size_t size) override {
    const std::size_t fits = std::min(size, capacity_ - bytes.size());
    bytes.append(data, fits);
    return fits == size;
  }
  int error() const override { return EFBIG; }
  std::string bytes;

 private:
  std::size_t capacity_;
};

// A capacity of the factor ledger that runs out ends the search with the
// console's abort message, and the hint of kestor-oc on standard error; a
// plan that closes has no hint.
TEST(SessionTest, CapacityAbortPointsToKestorOc) {
  struct Case {
    std::string answers, abort, hint;
  };
  const std::string lead =
      "KESTOR: the plan outgrew KESTOR's capacity; kestor-oc designs it for lots of up to "
      "2147483647 items: kestor-oc ";
  const Case cases[] = {
      {"3000\n30\n300\n0.95\n0.90\n", "\n\n\tAbort at jig = 100.", lead + "3000 30 300 0.95 0.9\n"},
      {"100\n2\n10\n0.95\n0.90\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    LotHundred run;
    run.answers = c.answers;
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.console.err, c.hint);
    EXPECT_EQ(run.console.out.find("Abort") == std::string::npos, c.abort.empty());
    if (!c.abort.empty()) {
      EXPECT_TRUE(run.console.out.ends_with(c.abort + kClosing));
    }
  }
}

TEST(SessionTest, AReportNotWrittenInFullIsNotAnnouncedAsWritten) {
  for (const bool plan_fails : {true, false}) {
    StringSink good;
    FullSink full(100);
    ReportStream plan_stream(plan_fails ? static_cast<ByteSink&>(full) : good);
    ReportStream detail_stream(plan_fails ? static_cast<ByteSink&>(good) : full);
    ReportFiles files{"lot17.out", "lot17.dtl", &plan_stream, &detail_stream};
    FakeConsole console;
    Session session(console, files);
    const std::string answers = "100 2 10 0.95 0.90";
    MemorySource in(answers.data(), answers.size());
    EXPECT_EQ(session.run(in), 1);
    const std::string failed = plan_fails ? "lot17.out" : "lot17.dtl";
    EXPECT_EQ(console.err,
              "\nKESTOR could not write " + failed + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(console.out.find("named... lot17.out") == std::string::npos, plan_fails);
    EXPECT_EQ(console.out.find("TYPE lot17.out") == std::string::npos, plan_fails);
    EXPECT_EQ(console.out.find("Sequential Sampling Plan.\n") == std::string::npos, plan_fails);
    EXPECT_EQ(console.out.find("a file named lot17.dtl") == std::string::npos, !plan_fails);
    EXPECT_EQ(console.out.find("esoteric") == std::string::npos, !plan_fails);
    EXPECT_TRUE(console.out.ends_with(testing::kExitKey));
    EXPECT_EQ(console.next_key, 3u);
  }
}

}  // namespace
}  // namespace kestor
