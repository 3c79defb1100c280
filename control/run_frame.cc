// Start-up, report file naming and opening.
#include "control/run_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "control/console.h"
#include "control/interrupt.h"
#include "control/keyboard.h"
#include "control/session.h"
#include "control/stdin_source.h"
#include "report/report_stream.h"

namespace kestor {

namespace {

constexpr char kDefaultPlanName[] = "kestor.out";
constexpr char kDefaultDetailName[] = "kestor.dtl";

/// A report file opened for writing, or why it could not be.
struct OpenedReport {
  enum class Failure { kNone, kSystem, kNotRegularFile, kInUse };
  int fd = -1;  ///< the open descriptor; -1 on failure
  Failure failure = Failure::kNone;
  int error = 0;  ///< the system's error number of a kSystem failure

  static OpenedReport failed(Failure failure, int error = 0) { return {-1, failure, error}; }
};

/// Opens `name` as a report: an existing file is replaced, a missing one
/// created, as fopen's mode "w" does. Only a regular file can be a report:
/// the open cannot block (a FIFO would wait for a reader), and a FIFO or a
/// device counts as a file that cannot be opened. The report is held with
/// an exclusive lock of its open file, taken before it is emptied: a report
/// that another run is writing, or that is this run's other report under a
/// second name, is in use and is left as it is.
OpenedReport open_report(const char* name) {
  using Failure = OpenedReport::Failure;
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader, or a device without its driver.
    return errno == ENXIO ? OpenedReport::failed(Failure::kNotRegularFile)
                          : OpenedReport::failed(Failure::kSystem, errno);
  }
  auto fail = [fd](Failure failure, int error = 0) {
    ::close(fd);
    return OpenedReport::failed(failure, error);
  };
  struct stat status;
  if (::fstat(fd, &status) != 0) return fail(Failure::kSystem, errno);
  if (!S_ISREG(status.st_mode)) return fail(Failure::kNotRegularFile);
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return fail(Failure::kSystem, errno);
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    // A file system without locks still takes the report.
    if (errno == EAGAIN || errno == EACCES) return fail(Failure::kInUse);
    if (errno != ENOLCK && errno != EINVAL) return fail(Failure::kSystem, errno);
  }
  if (::ftruncate(fd, 0) != 0) return fail(Failure::kSystem, errno);
  return {fd};
}

/// Says on standard error why `name` could not be opened.
void explain_open_failure(Console& console, std::string_view name, const OpenedReport& opened) {
  const char* why = "";
  switch (opened.failure) {
    case OpenedReport::Failure::kSystem:
      why = std::strerror(opened.error);
      break;
    case OpenedReport::Failure::kNotRegularFile:
      why = "not a regular file";
      break;
    case OpenedReport::Failure::kInUse:
      why = "in use as the report of another run, or of this one under another name";
      break;
    case OpenedReport::Failure::kNone:
      return;
  }
  Text line;
  format_to(line, "KESTOR could not open %s: %s\n", {name, std::string_view(why)});
  console.write_error(line.view());
}

void write_banner(Console& console) {
  console.write("\n\n\n\t  *** Sequential Hypergeometric Calculations ***\n");
  console.write("\n                A Quality Assurance Training Tool:");
  console.write("\n                KESTOR designs item-by-item sequential sampling plans");
  console.write("\n\n                for the acceptance inspection of a finite lot,");
  console.write("\n                with exact hypergeometric probabilities.\n\n");
}

/// Takes the default name for the plan report and opens it, with the
/// console line of either outcome.
OpenedReport open_default_plan(Console& console, char* plan_name) {
  std::strcpy(plan_name, kDefaultPlanName);
  const OpenedReport opened = open_report(plan_name);
  if (opened.fd < 0) {
    console.write("Cannot open default output file, kestor.out.\n");
    explain_open_failure(console, plan_name, opened);
  } else {
    console.write("...using default output file name, kestor.out.\n");
  }
  return opened;
}

/// The names of the two reports: at most 8 + 4 bytes and a terminating zero.
struct ReportNames {
  char plan[16];
  char detail[16];
};

/// Names the reports after the command line and opens the plan report,
/// falling back on the default name, with the console lines of each step.
/// The result has no descriptor when no plan report could be opened.
OpenedReport name_and_open_plan(int argc, char** argv, Console& console, ReportNames& names) {
  OpenedReport plan;
  if (argc < 2) {
    std::strcpy(names.detail, kDefaultDetailName);
  } else {
    char base[kBaseNameLength + 1];
    std::size_t length = base_name_of(argv[1], base);
    base[length] = '\0';
    if (is_reserved_name({base, length})) {
      console.print("Output file cannot be named %s\n", {std::string_view(base, length)});
      length = 0;
    }
    if (length == 0) {
      std::strcpy(base, "kestor");
      length = 6;
    }
    std::memcpy(names.detail, base, length);
    std::strcpy(names.detail + length, ".dtl");
    std::memcpy(names.plan, base, length);
    std::strcpy(names.plan + length, ".out");
    console.print("The output file is to be: %s\n", {names.plan});
    plan = open_report(names.plan);
    if (plan.fd >= 0) return plan;
    console.print("Cannot open output file: %s\n", {names.plan});
    explain_open_failure(console, names.plan, plan);
  }
  // The default name, as asked or after the given one failed.
  return open_default_plan(console, names.plan);
}

/// Sets up the signals of the run; false, with the reason on standard error,
/// when the Ctrl-C handler cannot be installed.
bool arm_signals(Console& console) {
  if (!arm_interrupt()) {
    Text line;
    format_to(line, "Couldn't set SIGINT...Abort!\n\n: %s\n", {std::strerror(errno)});
    console.write_error(line.view());
    return false;
  }
  arm_ending_signals();
  // The reports do not depend on the console: a closed pipe on standard
  // output loses the console text, not the run. A write beyond the file
  // size limit fails (EFBIG) and is reported as a failed write.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  guard_terminal();
  return true;
}

}  // namespace

std::size_t base_name_of(std::string_view argument, char* out) {
  std::size_t n = 0;
  while (n < argument.size() && n < kBaseNameLength && argument[n] != '.' && argument[n] != ' ') {
    out[n] = argument[n];
    ++n;
  }
  return n;
}

bool is_reserved_name(std::string_view name) {
  constexpr std::string_view kReserved = "stdin";
  if (name.size() != kReserved.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kReserved[i]) return false;
  }
  return true;
}

int run_kestor(int argc, char** argv) {
  // A report file must never be opened as standard input, output or error:
  // console text would land in it. Started with one of them closed, the
  // program holds it with /dev/null instead.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
  ProcessConsole console;
  if (!arm_signals(console)) return 1;
  write_banner(console);

  ReportNames names;
  const OpenedReport plan = name_and_open_plan(argc, argv, console, names);
  if (plan.fd < 0) return 1;
  FdSink plan_sink(plan.fd);
  ReportStream plan_stream(plan_sink, Delivery::kByRow);
  // Without a detail report the run goes on with the plan report alone.
  const OpenedReport detail = open_report(names.detail);
  explain_open_failure(console, names.detail, detail);
  FdSink detail_sink(detail.fd);
  ReportStream detail_stream(detail_sink);

  ReportFiles files;
  files.plan_name = names.plan;
  files.detail_name = names.detail;
  files.plan_stream = &plan_stream;
  files.detail_stream = detail.fd >= 0 ? &detail_stream : nullptr;
  Session session(console, files);
  FdSource answers(STDIN_FILENO, &session);
  const int status = session.run(answers);
  // Asked to end by a signal: the reports are closed, the process ends by it.
  if (const int signal_number = ending_signal(); signal_number != 0) {
    end_by_signal(signal_number);
  }
  return status;
}

}  // namespace kestor
