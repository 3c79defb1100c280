/*
 * Starts a program in a forked child with its standard streams redirected, waits for it within a
 * time limit and hands back its output and exit status. The parent prepares paths and arguments,
 * the child sets up descriptors, limits and user before the exec, and the parent then collects the
 * result. Output goes through files in the scratch root, or through pipes when a file size limit
 * is set. Pipes have to be drained before the child is reaped, whereas the files are read after
 * it.
 */
#include "tests/e2e/batch_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

namespace kestor::e2e {

namespace {

void sleep_ms(int ms) {
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

/// Waits up to `timeout_ms` for `pid` to end; kills it after that.
int reap(pid_t pid, int timeout_ms) {
  int wait_status = 0;
  // Counts only the time slept, in steps of 5 ms. A timeout of 0 still gives one check and one
  // pause, so a child that has just closed its pipes can be collected.
  for (int waited = 0; waited <= timeout_ms; waited += 5) {
    const pid_t done = ::waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) return exit_status_of(wait_status);
    if (done < 0 && errno != EINTR) return -1;
    sleep_ms(5);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &wait_status, 0);
  return -1;
}

/// Reads `out_fd` into result.out and `err_fd` into result.err until both
/// end or `timeout_ms` has passed, then closes them. Returns the time left.
int drain(int out_fd, int err_fd, int timeout_ms, BatchResult& result) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  // One deadline covers the whole loop, so a program that keeps writing cannot extend its time
  // with each read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int left = timeout_ms;
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && left > 0) {
    const int ready = ::poll(fds, 2, left);
    if (ready < 0 && errno != EINTR) break;
    // When poll() was interrupted, ready is -1 and revents may be stale, so nothing is read in
    // that round.
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll() skips negative descriptors, and the loop ends once both are -1.
        fds[i].fd = -1;
      }
    }
    left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count());
  }
  for (const struct pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  return left > 0 ? left : 0;
}

}  // namespace

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // For example, a child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

std::vector<char*> program_argv(const std::vector<std::string>& args) {
  // Static, because the returned vector keeps a pointer to it after the call.
  static char name[] = "kestor";
  std::vector<char*> argv{name};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

BatchResult run_without_terminal(const ScratchDir& dir, std::string_view answers,
                                 const std::vector<std::string>& args, int timeout_ms) {
  BatchOptions options;
  options.timeout_ms = timeout_ms;
  return run_without_terminal(dir, answers, args, options);
}

BatchResult run_without_terminal(const ScratchDir& dir, std::string_view answers,
                                 const std::vector<std::string>& args,
                                 const BatchOptions& options) {
  const std::string answers_path = dir.root() + "/answers";
  const std::string out_path = dir.root() + "/stdout";
  const std::string err_path = dir.root() + "/stderr";
  write_file(answers_path, answers);
  // Built before the fork, since allocating memory in the child would not be async-signal-safe.
  std::vector<char*> argv = program_argv(args);
  if (!options.program.empty()) argv[0] = const_cast<char*>(options.program.c_str());
  const char* const program = options.program.empty() ? KESTOR_BINARY : options.program.c_str();
  const std::string& stdout_file = options.stdout_path.empty() ? out_path : options.stdout_path;
  // The status starts at -1, so the early returns below report the same value as a timeout.
  BatchResult result;

  const bool piped = options.file_size_limit.has_value();
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // O_CLOEXEC drops the original pipe ends at the exec; the copies made by dup2() do not inherit
  // the flag and stay open.
  if (piped && (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)) {
    return result;
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec.
    ::setsid();
    const int in = ::open(answers_path.c_str(), O_RDONLY);
    const int out = piped && options.stdout_path.empty()
                        ? out_pipe[1]
                        : ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err =
        piped ? err_pipe[1] : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 126 means that the setup failed before the exec, 127 that the exec itself failed.
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.work().c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::close(in);
    ::close(out);
    ::close(err);
    if (options.close_stdin) ::close(STDIN_FILENO);
    if (options.close_stdout) ::close(STDOUT_FILENO);
    if (options.close_stderr) ::close(STDERR_FILENO);
    if (piped) {
      ::signal(SIGXFSZ, options.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
      struct rlimit limit;
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = *options.file_size_limit;
      // Raising the hard limit needs privilege; without it setrlimit() fails and the child exits
      // with 126.
      if (limit.rlim_max < limit.rlim_cur) limit.rlim_max = limit.rlim_cur;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.address_space_limit) {
      struct rlimit limit;
      ::getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = *options.address_space_limit;
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    // The user is changed last: after setuid() to an ordinary user, the process could no longer
    // change its groups.
    if (options.user.has_value() && (::setgroups(0, nullptr) != 0 || ::setgid(options.group) != 0 ||
                                     ::setuid(*options.user) != 0)) {
      ::_exit(126);
    }
    ::execv(program, argv.data());
    ::_exit(127);
  }
  // While the parent held a write end, drain() would never see the end of that pipe.
  if (piped) {
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
  }
  if (pid < 0) {
    if (piped) {
      ::close(out_pipe[0]);
      ::close(err_pipe[0]);
    }
    return result;
  }
  // The timeout starts counting after this callback returns.
  if (options.while_running) options.while_running(pid);
  int timeout_ms = options.timeout_ms;
  if (piped) {
    // Draining comes first because a child blocked on a full pipe could not exit; reap() gets the
    // time that remains.
    timeout_ms = drain(out_pipe[0], err_pipe[0], timeout_ms, result);
  }
  result.status = reap(pid, timeout_ms);
  if (!piped) {
    // With stdout_path set, result.out stays empty and the caller reads that file itself.
    if (options.stdout_path.empty()) result.out = read_file(out_path).value_or("");
    result.err = read_file(err_path).value_or("");
  }
  return result;
}

BatchResult run_oc(const ScratchDir& dir, const std::vector<std::string>& args,
                   BatchOptions options) {
  // options is a copy, so the caller's object keeps its own program.
  options.program = KESTOR_OC_BINARY;
  return run_without_terminal(dir, "", args, options);
}

}  // namespace kestor::e2e
