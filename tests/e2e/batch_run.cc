#include "tests/e2e/batch_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

std::vector<char*> program_argv(const std::vector<std::string>& args) {
  static char name[] = "kestor";
  std::vector<char*> argv{name};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

BatchResult run_without_terminal(const ScratchDir& dir, std::string_view answers,
                                 const std::vector<std::string>& args, int timeout_ms) {
  const std::string answers_path = dir.root() + "/answers";
  const std::string out_path = dir.root() + "/stdout";
  const std::string err_path = dir.root() + "/stderr";
  write_file(answers_path, answers);
  std::vector<char*> argv = program_argv(args);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec.
    ::setsid();
    const int in = ::open(answers_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.work().c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::close(in);
    ::close(out);
    ::close(err);
    ::execv(KESTOR_BINARY, argv.data());
    ::_exit(127);
  }
  BatchResult result;
  if (pid < 0) return result;
  result.status = reap(pid, timeout_ms);
  result.out = read_file(out_path).value_or("");
  result.err = read_file(err_path).value_or("");
  return result;
}

}  // namespace kestor::e2e
