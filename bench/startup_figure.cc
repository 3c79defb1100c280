// hyperfine in a scratch directory, and the medians of its JSON export.
#include "bench/startup_figure.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kestor::bench {

namespace {

/// The values of every "median" key of hyperfine's JSON export, in order.
std::vector<double> medians_in(const std::string& json) {
  std::vector<double> values;
  const std::string key = "\"median\":";
  // The key includes its quotes and colon, so only that exact spelling matches; strtod then skips
  // any blanks and stops at the character after the number.
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    values.push_back(std::strtod(json.c_str() + at + key.size(), nullptr));
  }
  return values;
}

// Single quotes keep spaces and dollar signs in a path literal in the shell through which
// hyperfine runs its commands.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

// Forks a child that becomes hyperfine, waits for it and reads the medians back from its export.
// The child changes into the scratch directory, so relative paths in `kestor` and `hello` would
// resolve there, not in the caller's directory. Failures are reported through `error`.
StartupTimes measure_startup(const std::string& kestor, const std::string& hello, int runs) {
  StartupTimes times;
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char dir_template[] = "/tmp/kestor-bench-XXXXXX";
  const char* dir = ::mkdtemp(dir_template);
  if (dir == nullptr) {
    times.error = "no scratch directory";
    return times;
  }
  const std::string scratch = dir;
  // The temporary stream closes at the end of this statement, so the answers are on file before
  // the child starts.
  std::ofstream(scratch + "/answers") << "100 2 10 0.95 0.90\n";
  const std::string json = scratch + "/startup.json";
  // argv holds bare pointers into these strings, which must therefore stay alive and unchanged
  // until the exec.
  const std::string runs_text = std::to_string(runs);
  const std::string kestor_command = quoted(kestor) + " < answers";
  const std::string hello_command = quoted(hello);
  // hyperfine takes one --prepare per command, in the order of the commands.
  std::vector<const char*> argv = {"hyperfine",
                                   "--warmup",
                                   "20",
                                   "--runs",
                                   runs_text.c_str(),
                                   "--export-json",
                                   json.c_str(),
                                   "--style",
                                   "basic",
                                   "--prepare",
                                   "rm -f kestor.out kestor.dtl",
                                   "--prepare",
                                   "true",
                                   "--prepare",
                                   "true",
                                   "-n",
                                   "kestor N=100 scripted run, reports created",
                                   "-n",
                                   "kestor N=100 scripted run, reports replaced",
                                   "-n",
                                   "minimal C++ program",
                                   kestor_command.c_str(),
                                   kestor_command.c_str(),
                                   hello_command.c_str(),
                                   nullptr};

  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();  // no controlling terminal for hyperfine and what it starts
    // _exit leaves the parent's buffered output and exit handlers, copied by fork, untouched.
    if (::chdir(scratch.c_str()) != 0) ::_exit(126);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
    ::execvp("hyperfine", const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  // If fork fails, status stays 0, which reads as a normal exit with code 0; the message below is
  // then "hyperfine failed". Code 127 is what the child returns when execvp cannot start the
  // program.
  if (child < 0 || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    times.error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                      ? "hyperfine not found (scripts/install-bench-deps.sh installs it)"
                      : "hyperfine failed";
  } else {
    std::stringstream text;
    text << std::ifstream(json).rdbuf();
    const std::vector<double> medians = medians_in(text.str());
    // The export lists results in command order: reports created, reports replaced, minimal
    // program.
    if (medians.size() == 3) {
      times.kestor_median_s = medians[0];
      times.kestor_replacing_median_s = medians[1];
      times.hello_median_s = medians[2];
    } else {
      times.error = "unexpected hyperfine export";
    }
  }
  // rmdir removes only an empty directory, so the files go first. After a failed run some may not
  // exist, and those unlink calls simply fail.
  for (const char* name : {"answers", "startup.json", "kestor.out", "kestor.dtl"}) {
    ::unlink((scratch + "/" + name).c_str());
  }
  ::rmdir(scratch.c_str());
  return times;
}

}  // namespace kestor::bench
