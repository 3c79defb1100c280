// CSV text of the plan.
//
// A plan of a lot of 2^31 - 1 items writes a row for each of up to 2^31 - 1
// sample sizes, about 25 GB, so the writer does as little per row as it
// can: the sample size is kept as decimal digits and counted up in place,
// the numbers' text is made once a step, and the rows are copied into a
// buffer of a mebibyte that goes to the sink whole.
#include "oc/plan_csv.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kestor {

namespace {

/// A number written as decimal digits at the end of a field of fixed
/// width, counted up in place.
class DecimalCounter {
 public:
  explicit DecimalCounter(int32_t value) {
    const auto result = std::to_chars(digits_, digits_ + kWidth, value);
    const std::size_t length = static_cast<std::size_t>(result.ptr - digits_);
    std::memmove(digits_ + kWidth - length, digits_, length);
    first_ = kWidth - length;
  }
  const char* data() const { return digits_ + first_; }
  std::size_t size() const { return kWidth - first_; }
  void increment() {
    std::size_t i = kWidth;
    while (i > first_ && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i > first_) {
      ++digits_[i - 1];
    } else {
      digits_[--first_] = '1';
    }
  }

 private:
  static constexpr std::size_t kWidth = 12;
  char digits_[kWidth] = {};
  std::size_t first_ = 0;
};

}  // namespace

bool write_plan_csv(const SamplingPlan& plan, const std::function<bool(std::string_view)>& sink) {
  // A row takes at most 3 * 11 + 3 characters: room for one more past kPiece.
  constexpr std::size_t kPiece = 1 << 20;
  constexpr std::size_t kRow = 40;
  const std::unique_ptr<char[]> buffer(new char[kPiece + kRow]);
  char* const begin = buffer.get();
  char* out = begin;
  const std::size_t header = std::strlen(kPlanCsvHeader);
  std::memcpy(out, kPlanCsvHeader, header);
  out += header;
  *out++ = '\n';
  const int64_t last = plan.last_sample_size();
  DecimalCounter n(2);
  const PlanSteps steps = plan.steps();
  for (auto step = steps.begin(); step != steps.end();) {
    // ",acceptance,rejection\n" of the step, then its rows.
    char suffix[kRow];
    char* end = suffix;
    *end++ = ',';
    if (step->acceptance) end = std::to_chars(end, suffix + kRow, *step->acceptance).ptr;
    *end++ = ',';
    if (step->rejection) end = std::to_chars(end, suffix + kRow, *step->rejection).ptr;
    *end++ = '\n';
    const std::size_t suffix_size = static_cast<std::size_t>(end - suffix);
    const int64_t first = step->n;
    ++step;
    const int64_t step_last = step != steps.end() ? int64_t{step->n} - 1 : last;
    for (int64_t row = first; row <= step_last; ++row) {
      std::memcpy(out, n.data(), n.size());
      out += n.size();
      std::memcpy(out, suffix, suffix_size);
      out += suffix_size;
      n.increment();
      if (static_cast<std::size_t>(out - begin) >= kPiece) {
        if (!sink(std::string_view(begin, static_cast<std::size_t>(out - begin)))) return false;
        out = begin;
      }
    }
  }
  return sink(std::string_view(begin, static_cast<std::size_t>(out - begin)));
}

}  // namespace kestor
