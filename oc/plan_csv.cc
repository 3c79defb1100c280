// CSV text of the plan.
//
// A plan of a lot of 2^31 - 1 items writes a row for each of up to 2^31 - 1
// sample sizes, about 25 GB, so the writer does as little per row as it
// can: the sample size is kept as decimal digits and counted up in place,
// the numbers' text is made once a step, and each row is copied in one move
// of fixed size into a buffer of a mebibyte that goes to the sink whole.
#include "oc/plan_csv.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kestor {

namespace {

/// One row's text: the sample size's decimal digits, counted up in place,
/// right before the step's ",acceptance,rejection\n". The row is copied out
/// in one move of fixed size, kMove bytes, however long it is.
class RowText {
 public:
  /// At least the longest row: 10 digits, then 1 + 11 + 1 + 11 + 1.
  static constexpr std::size_t kMove = 40;

  explicit RowText(int32_t n) {
    const auto result = std::to_chars(line_, line_ + kDigits, n);
    const std::size_t length = static_cast<std::size_t>(result.ptr - line_);
    std::memmove(line_ + kDigits - length, line_, length);
    first_ = kDigits - length;
  }
  /// The numbers that follow the sample size from this row on.
  void set_numbers(const PlanRow& step) {
    char* end = line_ + kDigits;
    *end++ = ',';
    if (step.acceptance) end = std::to_chars(end, line_ + sizeof line_, *step.acceptance).ptr;
    *end++ = ',';
    if (step.rejection) end = std::to_chars(end, line_ + sizeof line_, *step.rejection).ptr;
    *end++ = '\n';
    end_ = static_cast<std::size_t>(end - line_);
  }
  /// Copies the row to `out`, which has kMove bytes of room; returns its end.
  char* copy_to(char* out) const {
    std::memcpy(out, line_ + first_, kMove);
    return out + (end_ - first_);
  }
  void increment() {
    std::size_t i = kDigits;
    while (i > first_ && line_[i - 1] == '9') line_[--i] = '0';
    if (i > first_) {
      ++line_[i - 1];
    } else {
      line_[--first_] = '1';
    }
  }

 private:
  static constexpr std::size_t kDigits = 12;  ///< Room for the sample size's ten.
  char line_[kDigits + kMove] = {};
  std::size_t first_ = 0;
  std::size_t end_ = kDigits;
};

}  // namespace

bool write_plan_csv(const SamplingPlan& plan, const std::function<bool(std::string_view)>& sink) {
  constexpr std::size_t kPiece = 1 << 20;
  const std::unique_ptr<char[]> buffer(new char[kPiece + RowText::kMove]);
  char* const begin = buffer.get();
  char* out = begin;
  const std::size_t header = std::strlen(kPlanCsvHeader);
  std::memcpy(out, kPlanCsvHeader, header);
  out += header;
  *out++ = '\n';
  const int64_t last = plan.last_sample_size();
  RowText row(2);
  const PlanSteps steps = plan.steps();
  for (auto step = steps.begin(); step != steps.end();) {
    row.set_numbers(*step);
    const int64_t first = step->n;
    ++step;
    const int64_t step_last = step != steps.end() ? int64_t{step->n} - 1 : last;
    for (int64_t n = first; n <= step_last; ++n) {
      out = row.copy_to(out);
      row.increment();
      if (static_cast<std::size_t>(out - begin) >= kPiece) {
        if (!sink(std::string_view(begin, static_cast<std::size_t>(out - begin)))) return false;
        out = begin;
      }
    }
  }
  return sink(std::string_view(begin, static_cast<std::size_t>(out - begin)));
}

}  // namespace kestor
