// The plan table's writer (oc/plan_csv.h) beside a bare loop that only
// copies the same bytes, measured side by side in one run: for each plan,
// the nanoseconds per row of write_plan_csv and of the copy, and their ratio.
//
// The plans have the shape of Wald's plan for a lot of 2^31 - 1 items at
// p1 = 1 % and p2 = 5 % (kestor-oc --design sprt --max-n none): both numbers
// rise by one every 45 sample sizes, the rejection number 4 before the
// acceptance number, so that the steps are 4 and 41 sample sizes long, up to
// sample size 945 737 946; and a plan whose numbers change at every sample
// size, and one with a single step to 2^31 - 1. The copy hands the sink the
// same count of bytes, a mebibyte at a time from a mebibyte of the table's
// own text, so that it costs what moving the bytes costs and nothing more.
//
// The sink writes each piece with write(2) to /dev/null, or to the file
// named on the command line (which is removed afterwards); with "-" it does
// nothing. Goal: at most 1 ns a row for the plan of 945 737 946 rows, to
// /dev/null or to nothing. To a real file the disk sets the pace: the copy
// and the writer alike take what the kernel's write-back of 25 GB takes.
// Each figure is the least of three runs (one to a real file), as other
// work on a shared machine only ever adds time.
//
// Usage: kestor_plan_csv_bench [FILE | -]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/plan.h"
#include "oc/plan_csv.h"

namespace kestor {
namespace {

/// Numbers that rise by one every `period` sample sizes, the rejection number
/// `gap` above the acceptance number and rising `lead` sample sizes before
/// it, up to sample size `last`; `period` 0 makes one step.
SamplingPlan rising_plan(int32_t last, int64_t period, int64_t lead, int32_t gap) {
  SamplingPlan plan(std::numeric_limits<int32_t>::max());
  if (period == 0) {
    plan.append_through(last, {0, 0, gap});
    return plan;
  }
  int64_t n = 2;
  while (n <= last) {
    // Where either number next changes.
    const int64_t next_acceptance = (n / period + 1) * period;
    const int64_t next_rejection = ((n + lead) / period + 1) * period - lead;
    const int64_t through = std::min<int64_t>(last, std::min(next_acceptance, next_rejection) - 1);
    const auto acceptance = static_cast<int32_t>(n / period);
    const auto rejection = static_cast<int32_t>((n + lead) / period + gap);
    plan.append_through(static_cast<int32_t>(through), {0, acceptance, rejection});
    n = through + 1;
  }
  return plan;
}

using Sink = std::function<bool(std::string_view)>;

double seconds_of(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace
}  // namespace kestor

int main(int argc, char** argv) {
  using namespace kestor;
  const std::string path = argc > 1 ? argv[1] : "/dev/null";
  int fd = -1;
  if (path != "-") {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  // A real file is written once for each, and only the first plan: each
  // table takes tens of gigabytes.
  const bool real_file = path != "-" && path != "/dev/null";
  const int rounds = real_file ? 1 : 3;
  auto rewind = [&] {
    if (real_file && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) {
      std::perror("rewind");
    }
  };
  std::uint64_t bytes = 0;
  const Sink sink = [&](std::string_view piece) {
    bytes += piece.size();
    if (fd < 0) return true;
    return ::write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size());
  };
  struct Case {
    const char* name;
    SamplingPlan plan;
  };
  std::vector<Case> cases;
  cases.push_back({"sprt 2^31-1 1%/5%", rising_plan(945737946, 45, 4, 2)});
  if (!real_file) {
    cases.push_back({"a step a row", rising_plan(20000000, 1, 0, 3)});
    cases.push_back({"one step", rising_plan(std::numeric_limits<int32_t>::max(), 0, 0, 1)});
  }

  std::printf("writing to %s\n", path == "-" ? "nothing" : path.c_str());
  std::printf("%-18s %11s %8s %12s %10s %8s %6s\n", "plan", "rows", "steps", "bytes", "writer ns",
              "copy ns", "ratio");
  bool met = true;
  for (const Case& c : cases) {
    const double rows = c.plan.last_sample_size() - 1;
    // A mebibyte of the table's text, for the copy.
    std::string text;
    write_plan_csv(c.plan, [&](std::string_view piece) {
      text = piece;
      return false;
    });
    double writer = 1e300, copy = 1e300;
    std::uint64_t written = 0;
    for (int round = 0; round < rounds; ++round) {
      rewind();
      bytes = 0;
      writer = std::min(writer, seconds_of([&] { write_plan_csv(c.plan, sink); }));
      written = bytes;
      rewind();
      bytes = 0;
      copy = std::min(copy, seconds_of([&] {
                        std::vector<char> buffer(text.size());
                        for (std::uint64_t left = written; left > 0;) {
                          const std::size_t piece = std::min<std::uint64_t>(left, text.size());
                          std::memcpy(buffer.data(), text.data(), piece);
                          if (!sink(std::string_view(buffer.data(), piece))) break;
                          left -= piece;
                        }
                      }));
    }
    const double writer_ns = writer * 1e9 / rows, copy_ns = copy * 1e9 / rows;
    if (c.plan.last_sample_size() == 945737946 && !real_file) met = writer_ns <= 1.0;
    std::printf("%-18s %11.0f %8zu %12llu %10.3f %8.3f %6.2f\n", c.name, rows,
                c.plan.steps().size(), static_cast<unsigned long long>(written), writer_ns, copy_ns,
                writer_ns / copy_ns);
  }
  if (fd >= 0) ::close(fd);
  if (real_file) ::unlink(path.c_str());
  if (!real_file) {
    std::printf("writer at most 1 ns a row on the plan of 945737946 rows: %s\n",
                met ? "met" : "NOT MET");
  }
  return 0;
}
