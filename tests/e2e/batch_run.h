// Running the built program without a terminal: answers from a file, output
// captured, every key wait over at once.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {

/// How long a run without a terminal may take before it is killed.
inline constexpr int kBatchTimeoutMs = 60000;

struct BatchResult {
  std::string out;  ///< standard output
  std::string err;  ///< standard error
  /// Exit status; 128 + the signal number when a signal ended the program;
  /// -1 when it was still running at the timeout and had to be killed.
  int status = -1;
};

/// Runs the program in `dir.work()` with `args` after the program name, in a
/// session of its own (so it has no controlling terminal even when the test
/// runner has one), standard input read from a file holding `answers`.
BatchResult run_without_terminal(const ScratchDir& dir, std::string_view answers,
                                 const std::vector<std::string>& args = {},
                                 int timeout_ms = kBatchTimeoutMs);

/// The conditions of a run that tests of faults set up.
struct BatchOptions {
  /// The program to run; empty: kestor.
  std::string program;
  /// Not empty: standard output goes to this file, opened for writing and
  /// truncated, instead of being captured.
  std::string stdout_path;
  /// Set: the largest file the program may write (RLIMIT_FSIZE). Standard
  /// output and error then reach the test through pipes, which the limit
  /// does not bind.
  std::optional<rlim_t> file_size_limit;
  /// With file_size_limit: SIGXFSZ ignored, so that a write beyond the limit
  /// fails with EFBIG. False: SIGXFSZ at its default disposition, as a
  /// shell's `ulimit -f` leaves it, which ends the program at such a write
  /// unless the program deals with the signal itself.
  bool ignore_sigxfsz = true;
  /// Set: the largest address space the program may take (RLIMIT_AS), as a
  /// shell's `ulimit -v` sets it.
  std::optional<rlim_t> address_space_limit;
  /// The program starts with these standard descriptors closed.
  bool close_stdin = false;
  bool close_stdout = false;
  bool close_stderr = false;
  int timeout_ms = kBatchTimeoutMs;
  /// Set: the program runs as this user, with `group` and no other groups
  /// (another user's only when the test runs as root).
  std::optional<uid_t> user;
  gid_t group = 0;
  /// Set: called with the program's process id once it has started, before
  /// the run is awaited, to act on it while it runs.
  std::function<void(pid_t)> while_running;
};

/// run_without_terminal() under `options`.
BatchResult run_without_terminal(const ScratchDir& dir, std::string_view answers,
                                 const std::vector<std::string>& args, const BatchOptions& options);

/// kestor-oc run in `dir.work()` with `args`, as run_without_terminal() runs
/// kestor under `options`, standard input empty.
BatchResult run_oc(const ScratchDir& dir, const std::vector<std::string>& args,
                   BatchOptions options = {});

/// The status of a child that waitpid() reported.
int exit_status_of(int wait_status);

/// The argument vector of an exec of the program: the program's name first,
/// then `args`; the pointers stay valid while `args` lives.
std::vector<char*> program_argv(const std::vector<std::string>& args);

}  // namespace kestor::e2e
