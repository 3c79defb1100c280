// The progress bar.
#include "oc/progress_bar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "text/format.h"

namespace kestor {

// Draws a one-line progress display on a stream at a limited rate and erases it again. update()
// asks due() first, notes where the current phase began, and passes that start to the
// three-argument time_left(), which rescales the progress for the two-argument one. shown_ tells
// clear() whether a line is there to erase.
double ProgressBar::steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// start_ calls clock_, not the parameter, which has been moved from; clock_ must therefore stay
// declared before start_.
ProgressBar::ProgressBar(std::FILE* out, bool enabled, Clock clock)
    : out_(out), enabled_(enabled), clock_(std::move(clock)), start_(clock_()) {}

std::string ProgressBar::time_left(double elapsed, double fraction) {
  // Written as a negation so that NaN gives "?" too.
  if (!(fraction > 0.0)) return "?";
  const double left = elapsed * (1.0 - std::min(fraction, 1.0)) / fraction;
  // The cap, 99:59:59, keeps the cast in range for tiny fractions; rounding up shows 0.3 s as
  // 0:01.
  const int64_t seconds = static_cast<int64_t>(std::ceil(std::min(left, 359999.0)));
  // The formatter pads with spaces only; minutes and seconds take two digits.
  auto two_digits = [](int64_t value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
  };
  if (seconds >= 3600) {
    return formatted("%d:%s:%s", {seconds / 3600, two_digits(seconds / 60 % 60).c_str(),
                                  two_digits(seconds % 60).c_str()});
  }
  return formatted("%d:%s", {seconds / 60, two_digits(seconds % 60).c_str()});
}

std::string ProgressBar::time_left(double elapsed, double from, double fraction) {
  // The share of what was left at the phase's first drawing that is done.
  if (fraction >= 1.0) return time_left(elapsed, 1.0);
  const double rest = 1.0 - from;
  // From 0.01 to 0.02 in 60 s, 0.01 / 0.99 of the rest is done, which leaves 5880 s, or 1:38:00.
  if (!(fraction > from) || !(rest > 0.0) || !(elapsed > 0.0)) return "?";
  return time_left(elapsed, (fraction - from) / rest);
}

bool ProgressBar::due() const {
  if (!enabled_) return false;
  const double now = clock_();
  return now - start_ >= kDelay && (drawn_at_ < 0.0 || now - drawn_at_ >= kInterval);
}

void ProgressBar::update(std::string_view task, double fraction, std::string_view reached) {
  if (!due()) return;
  const double now = clock_();
  drawn_at_ = now;
  constexpr int kWidth = 30;
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Only a drawn update starts a phase, so its first drawing has no measured pace yet.
  if (task != phase_) {
    phase_ = std::string(task);
    phase_at_ = now;
    phase_from_ = fraction;
  }
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  // Carriage return and erase to the end of the line: the bar is redrawn
  // over itself.
  const std::string line = formatted(
      "\r%s [%s] %s, %s left\x1b[K",
      {task, bar.c_str(), reached, time_left(now - phase_at_, phase_from_, fraction).c_str()});
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  shown_ = true;
}

void ProgressBar::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace kestor
