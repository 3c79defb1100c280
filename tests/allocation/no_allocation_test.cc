// A run allocates nothing on the heap from the start of the plan search to
// its end: the search, both reports, the console messages and the finish
// sequence work in fixed storage only. Each run below is counted from the
// start key (after the dialogue) to the return of the run.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "control/keyboard.h"
#include "control/session.h"
#include "tests/allocation/allocation_counter.h"
#include "tests/support/console_text.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::CountingSink;
using testing::FakeConsole;
using testing::start_counting_allocations;
using testing::stop_counting_allocations;

struct RunCase {
  const char* name;
  const char* answers;
  int halt_at;        ///< Sample size at which ESC ends the run; 0 for none.
  bool detail_open;   ///< Whether the detail report is written.
  const char* shown;  ///< A console text that shows the run took its way.
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class NoAllocationTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(NoAllocationTest, WholeRunFromTheStartKeyOn) {
  const RunCase& c = GetParam();
  CountingSink plan_sink;
  // The detail report goes to a real descriptor, as in the program.
  const int null_fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null_fd, 0);
  FdSink detail_sink(null_fd);
  ReportStream plan_stream(plan_sink);
  ReportStream detail_stream(detail_sink);
  ReportFiles files{"kestor.out", "kestor.dtl", &plan_stream,
                    c.detail_open ? &detail_stream : nullptr};
  FakeConsole console;
  // Room for all the console text of the run, taken before it, so that
  // keeping the text allocates nothing.
  console.out.reserve(1 << 20);
  const std::size_t room = console.out.capacity();
  // And for standard error's: the hint of kestor-oc after a capacity abort.
  console.err.reserve(1 << 10);
  const std::size_t error_room = console.err.capacity();
  // The counting window opens at the start key, after the dialogue.
  console.on_write = [](std::string_view text) {
    if (text.find("start calculations") != std::string_view::npos) start_counting_allocations();
  };
  // Ctrl-C once the sample size is shown, ESC at the prompt.
  if (c.halt_at > 0) {
    char line[40];
    std::snprintf(line, sizeof line, "\rSample Size = %d.", c.halt_at);
    console.interrupt_at = line;
    console.keys = {'x', 'x', kEscapeKey};
  }
  Session session(console, files);
  MemorySource answers(c.answers, std::strlen(c.answers));

  const int status = session.run(answers);
  const long allocations = stop_counting_allocations();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(allocations, 0) << "heap allocations during the run";
  EXPECT_EQ(console.out.capacity(), room) << "the console text outgrew its room";
  EXPECT_EQ(console.err.capacity(), error_room) << "the error text outgrew its room";
  EXPECT_NE(console.out.find(c.shown), std::string::npos) << console.out;
  EXPECT_TRUE(console.out.ends_with(testing::kExitKey)) << console.out;
  EXPECT_GT(plan_sink.lines, 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NoAllocationTest,
    ::testing::Values(RunCase{"Completes", "100 2 10 0.95 0.90\n", 0, true, "\rSample Size = 53."},
                      RunCase{"WithoutDetailReport", "100 2 10 0.95 0.90\n", 0, false,
                              "\rSample Size = 53."},
                      RunCase{"DenominatorWordsRunOut", "3000 30 300 0.95 0.90\n", 0, true,
                              "\rSample Size = 263.\n\n\tAbort at jig = 100."},
                      RunCase{"NumeratorWordsRunOut", "10000 100 1000 0.95 0.90\n", 0, true,
                              "\rSample Size = 212.\n\n\tAbort at ick = 100."},
                      RunCase{"FactorBeyondTheTable", "10011 2 10 0.95 0.90\n", 0, true,
                              "\n\tFactor 10007 > 9973.\n"},
                      RunCase{"FactorSlotsTaken", "32767 1 2 0.95 0.90\n", 0, true,
                              "\n\n\tAbort with n & d factors 16381 16381"},
                      RunCase{"HaltedAtTheInterruptPrompt", "50 2 10 0.99999 0.90\n", 300, true,
                              "\rSample Size = 300. ...Hit ESC to quit"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The counter itself must see what the C and C++ libraries allocate, or the
// test above could pass with every run allocating.
// (Each block escapes through a volatile pointer, so that the compiler
// cannot leave the allocation out.)
void* volatile g_escape = nullptr;

TEST(AllocationCounterTest, CountsMallocNewAndStrings) {
  start_counting_allocations();
  g_escape = std::malloc(64);
  void* block = g_escape;
  g_escape = new int(7);
  int* number = static_cast<int*>(g_escape);
  std::string text(200, 'x');
  g_escape = text.data();
  const long counted = stop_counting_allocations();
  std::free(block);
  delete number;
  EXPECT_EQ(counted, 3);
}

}  // namespace
}  // namespace kestor
