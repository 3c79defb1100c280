// Running a shell command line in a run's directory, without a terminal, as
// a user types it: pipes, redirections and the shell's own limits included.
#pragma once

#include <string>
#include <string_view>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {

/// Runs `script` with /bin/sh -c in `dir.work()`, in a session of its own,
/// standard input from /dev/null. The script finds the program's path in
/// $KESTOR and the answers `answers` in the file ../answers; what the shell
/// writes on standard output and error is captured. The result's status is
/// the shell's.
BatchResult run_shell(const ScratchDir& dir, std::string_view answers, const std::string& script,
                      int timeout_ms = kBatchTimeoutMs);

}  // namespace kestor::e2e
