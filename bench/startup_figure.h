// Start-up figure: a whole scripted run of KESTOR against starting a minimal
// program, both timed by hyperfine in one invocation.
#pragma once

#include <string>

namespace kestor::bench {

struct StartupTimes {
  /// The scripted run of the N = 100 example creating its two reports, as in
  /// a directory without them.
  double kestor_median_s = 0.0;
  /// The same run replacing the reports of the run before.
  double kestor_replacing_median_s = 0.0;
  double hello_median_s = 0.0;  ///< The minimal C++ program printing one line.
  std::string error;            ///< Set when hyperfine could not be run.
};

/// Runs hyperfine in a scratch directory, in a session of its own (so no
/// command has a terminal): `kestor < answers` for the N = 100 example, with
/// the reports removed before each run and then left in place, and the
/// minimal program, `runs` times each after warm-up runs.
StartupTimes measure_startup(const std::string& kestor, const std::string& hello, int runs);

}  // namespace kestor::bench
