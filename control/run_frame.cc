// Start-up, report file naming and opening.
#include "control/run_frame.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

/// Opens `name` for writing as fopen's mode "w" does: an existing file is
/// replaced, a missing one created. Returns -1 on failure.
int open_for_writing(const char* name) {
  return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

void write_banner(Console& console) {
  console.write("\n\n\n\t  *** Sequential Hypergeometric Calculations ***\n");
  console.write("\n                A Quality Assurance Training Tool:");
  console.write("\n                KESTOR designs item-by-item sequential sampling plans");
  console.write("\n\n                for the acceptance inspection of a finite lot,");
  console.write("\n                with exact hypergeometric probabilities.\n\n");
}

}  // namespace

std::size_t base_name_of(std::string_view argument, char* out) {
  std::size_t n = 0;
  while (n < argument.size() && n < kBaseNameLength && argument[n] != '.' &&
         argument[n] != ' ') {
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
  if (!arm_interrupt()) {
    Text line;
    format_to(line, "Couldn't set SIGINT...Abort!\n\n: %s\n", {std::strerror(errno)});
    console.write_error(line.view());
    return 1;
  }
  guard_terminal();
  write_banner(console);

  // Names of at most 8 + 4 bytes and their terminating zero.
  char plan_name[16];
  char detail_name[16];
  int plan_fd = -1;
  if (argc < 2) {
    std::strcpy(plan_name, kDefaultPlanName);
    std::strcpy(detail_name, kDefaultDetailName);
    plan_fd = open_for_writing(plan_name);
    if (plan_fd < 0) {
      console.write("Cannot open default output file, kestor.out.\n");
      return 1;
    }
    console.write("...using default output file name, kestor.out.\n");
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
    std::memcpy(detail_name, base, length);
    std::strcpy(detail_name + length, ".dtl");
    std::memcpy(plan_name, base, length);
    std::strcpy(plan_name + length, ".out");
    console.print("The output file is to be: %s\n", {plan_name});
    plan_fd = open_for_writing(plan_name);
    if (plan_fd < 0) {
      console.print("Cannot open output file: %s\n", {plan_name});
      std::strcpy(plan_name, kDefaultPlanName);
      plan_fd = open_for_writing(plan_name);
      if (plan_fd < 0) {
        console.write("Cannot open default output file, kestor.out.\n");
        return 1;
      }
      console.write("...using default output file name, kestor.out.\n");
    }
  }

  FdSink plan_sink(plan_fd);
  ReportStream plan_stream(plan_sink);
  const int detail_fd = open_for_writing(detail_name);
  FdSink detail_sink(detail_fd);
  ReportStream detail_stream(detail_sink);

  ReportFiles files;
  files.plan_name = plan_name;
  files.detail_name = detail_name;
  files.plan_stream = &plan_stream;
  files.detail = detail_fd >= 0 ? 'y' : 'n';
  files.detail_stream = detail_fd >= 0 ? &detail_stream : nullptr;

  Session session(console, files);
  FdSource answers(STDIN_FILENO, &session);
  return session.run(answers);
}

}  // namespace kestor
