// The progress of a long design or evaluation on standard error: a bar, how
// far the work has come and the time left at the rate the work has gone in
// the phase it is in, redrawn in place on one line. It
// shows only on a terminal and only once the work has taken about a second,
// so a short run, a script or a log sees nothing of it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace kestor {

class ProgressBar {
 public:
  /// Seconds on a steady clock.
  using Clock = std::function<double()>;
  /// Work shorter than this shows no bar.
  static constexpr double kDelay = 1.0;
  /// The shortest time between two drawings.
  static constexpr double kInterval = 0.1;

  /// A bar on `out`, drawn iff `enabled`; the work starts now.
  ProgressBar(std::FILE* out, bool enabled, Clock clock = steady_seconds);
  ~ProgressBar() { clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  /// True iff update() would draw now: a caller may skip making its text.
  bool due() const;
  /// Notes that `fraction` (0 to 1) of the work `task` is done, having
  /// reached `reached`; redraws the bar when it is due. A task other than
  /// the last one drawn starts a phase of its own.
  void update(std::string_view task, double fraction, std::string_view reached);
  /// Erases the bar, if drawn, so that what follows starts on a clean line.
  void clear();

  /// The time left at `fraction` done after `elapsed` seconds, as m:ss or
  /// h:mm:ss, the work assumed to go on at the same pace; "?" at 0.
  static std::string time_left(double elapsed, double fraction);
  /// The time left at `fraction` done, at the rate measured in the phase:
  /// from `from` done at the phase's first drawing to `fraction` in
  /// `elapsed` seconds since. What came before that drawing (the phase's
  /// setting up, a phase before it) is not measured, as its pace is not the
  /// work's. "?" while the phase has not moved.
  static std::string time_left(double elapsed, double from, double fraction);
  static double steady_seconds();

 private:
  std::FILE* out_;
  bool enabled_;
  Clock clock_;
  double start_;
  double drawn_at_ = -1.0;
  bool shown_ = false;
  std::string phase_;        ///< The task of the phase drawn last.
  double phase_at_ = 0.0;    ///< When the phase was first drawn...
  double phase_from_ = 0.0;  ///< ...and how far the work was then.
};

}  // namespace kestor
