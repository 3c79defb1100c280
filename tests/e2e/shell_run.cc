/*
 * Runs a script in a forked child and waits for it by polling, so that a hung script can be
 * killed. The child's two output streams go to files under the scratch root, beside the work
 * directory, and are read back once the wait is over. After a timeout the result thus still
 * carries what was written, but its status is left as constructed.
 */
#include "tests/e2e/shell_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

namespace kestor::e2e {

BatchResult run_shell(const ScratchDir& dir, std::string_view answers, const std::string& script,
                      int timeout_ms) {
  const std::string out_path = dir.root() + "/shell_stdout";
  const std::string err_path = dir.root() + "/shell_stderr";
  write_file(dir.root() + "/answers", answers);
  // The environment is made before the fork: the child calls only
  // async-signal-safe functions.
  std::vector<std::string> environment = {std::string("KESTOR=") + KESTOR_BINARY};
  // An inherited KESTOR is dropped so that the entry made above is the only one.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("KESTOR=")) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  // These pointers reach into the strings, so `environment` must not change from here until the
  // exec.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  BatchResult result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The shell and what it starts get the signal dispositions of a fresh
    // login: the default ones.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      ::signal(signal_number, SIG_DFL);
    }
    // A signal mask survives exec, so one blocked in the test process would stay blocked in the
    // shell.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed setup shows as status 126 and a failed exec as 127; _exit skips the exit handlers
    // and buffers copied from the parent.
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.work().c_str()) != 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execle("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr), envp.data());
    ::_exit(127);
  }
  if (pid < 0) return result;
  int wait_status = 0;
  // `waited` adds up the 5 ms pauses, not measured time.
  for (int waited = 0;; waited += 5) {
    const pid_t done = ::waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) {
      result.status = exit_status_of(wait_status);
      break;
    }
    // The negative pid names the process group that setsid gave the child; the waitpid after the
    // kill leaves no zombie.
    if ((done < 0 && errno != EINTR) || waited > timeout_ms) {
      ::kill(-pid, SIGKILL);  // the shell and all it started
      ::waitpid(pid, &wait_status, 0);
      break;
    }
    struct timespec pause = {0, 5000000L};
    ::nanosleep(&pause, nullptr);
  }
  result.out = read_file(out_path).value_or("");
  result.err = read_file(err_path).value_or("");
  return result;
}

}  // namespace kestor::e2e
