// Fakes shared by the unit tests: in-memory report sinks and plan parameters
// derived as the dialogue derives them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "text/number_reader.h"
#include "engine/plan_types.h"
#include "report/report_stream.h"

namespace kestor::testing {

/// Keeps every byte written.
class StringSink final : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return true;
  }
  std::string bytes;
};

/// Counts bytes and line breaks without keeping them.
class CountingSink final : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    bytes += size;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data + size - p)));
         ++p) {
      ++lines;
    }
    return true;
  }
  unsigned long long bytes = 0;
  unsigned long long lines = 0;
};

/// Parameters for answers already inside the dialogue's ranges, with alpha,
/// beta and the limits worked out as the dialogue works them out.
inline PlanParameters plan_parameters(int N, int K1, int K2, double one_minus_alpha,
                                      double one_minus_beta) {
  PlanParameters p;
  p.N = static_cast<int16_t>(N);
  p.K1 = static_cast<int16_t>(K1);
  p.K2 = static_cast<int16_t>(K2);
  p.one_minus_alpha = one_minus_alpha;
  p.alpha = 1.0 - one_minus_alpha;
  p.one_minus_beta = one_minus_beta;
  p.beta = 1.0 - one_minus_beta;
  p.reject_limit = p.alpha > 0.0 ? p.one_minus_beta / p.alpha : kInfiniteRatio;
  p.accept_limit = p.beta / p.one_minus_alpha;
  return p;
}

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

/// `text` with every "\n" replaced by CR LF, as the report files store it.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace kestor::testing
