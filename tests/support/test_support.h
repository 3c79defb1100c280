// What the tests, the answer checks and the benchmarks run KESTOR's pieces
// with in process: one fake console, in-memory report sinks, a halting byte
// source and the plan parameters of given answers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/console.h"
#include "engine/plan_types.h"
#include "report/report_stream.h"
#include "text/number_reader.h"

namespace kestor::testing {

/// The console of a run in process. It keeps every text written; each key
/// wait gets the next of `keys`, then 'x'. A Ctrl-C can be pressed once a
/// given text has been written: it is recorded as the signal handler records
/// it, and the next key wait reports it as the keyboard does.
class FakeConsole final : public Console {
 public:
  void write(std::string_view text) override;
  void write_error(std::string_view text) override;
  /// kKeyInterrupted while a Ctrl-C is pending; otherwise the next key.
  int read_key() override;

  std::string out;  ///< Standard output.
  std::string err;  ///< Standard error.
  std::vector<int> keys;
  std::size_t next_key = 0;  ///< Key waits answered with a key so far.
  /// Not empty: Ctrl-C once, when a text that contains this is written.
  std::string interrupt_at;
  /// Called with every text written to standard output, once it is kept.
  std::function<void(std::string_view)> on_write;
};

/// Keeps every byte written.
class StringSink final : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return true;
  }
  std::string bytes;
};

/// Counts bytes, and line breaks unless told not to, without keeping them.
class CountingSink final : public ByteSink {
 public:
  /// `count_lines` false leaves the bytes unread, for timing a run's writes.
  explicit CountingSink(bool count_lines = true) : count_lines_(count_lines) {}
  bool write(const char* data, std::size_t size) override;
  unsigned long long bytes = 0;
  unsigned long long lines = 0;

 private:
  bool count_lines_;
};

/// Gives `bytes`, then reports that the run is to end.
class HaltingSource final : public ByteSource {
 public:
  explicit HaltingSource(std::string bytes) : bytes_(std::move(bytes)) {}
  int peek() override {
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : kHalted;
  }
  void take() override { ++pos_; }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

/// The parameters that the dialogue makes of these five answers: each
/// corrected into its range, then alpha, beta and the two limits.
PlanParameters plan_parameters(int N, int K1, int K2, double one_minus_alpha,
                               double one_minus_beta);

/// `text` with every "\n" replaced by CR LF, as the report files store it.
std::string crlf(std::string_view text);

}  // namespace kestor::testing
