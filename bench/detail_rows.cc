// In-process runs and line-by-line writing.
#include "bench/detail_rows.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "control/console.h"
#include "control/interrupt.h"
#include "control/keyboard.h"
#include "control/session.h"

namespace kestor::bench {

namespace {

/// A console that keeps nothing and asks for the halt once the sample size
/// after the last one is shown; ESC then answers the interrupt prompt.
class HaltingConsole final : public Console {
 public:
  explicit HaltingConsole(int16_t last_sample_size) {
    std::snprintf(halt_line_, sizeof halt_line_, "\rSample Size = %d.", last_sample_size + 1);
  }
  void write(std::string_view text) override {
    if (text == halt_line_) {
      on_interrupt(SIGINT);
      halting_ = true;
    }
  }
  void write_error(std::string_view) override {}
  int read_key() override { return halting_ ? kEscapeKey : 'x'; }

 private:
  char halt_line_[40];
  bool halting_ = false;
};

}  // namespace

int run_session(const Workload& workload, ByteSink& plan_sink, ByteSink& detail_sink) {
  ReportStream plan_stream(plan_sink);
  ReportStream detail_stream(detail_sink);
  ReportFiles files{"kestor.out", "kestor.dtl", &plan_stream, &detail_stream, 'y'};
  HaltingConsole console(workload.last_sample_size);
  Session session(console, files);
  MemorySource answers(workload.answers, std::strlen(workload.answers));
  return session.run(answers);
}

ReportLines::ReportLines(std::string bytes) : bytes_(std::move(bytes)) {
  std::size_t start = 0;
  while (start < bytes_.size()) {
    std::size_t next = bytes_.find("\r\n", start + 1);
    if (next == std::string::npos) next = bytes_.size();
    const std::size_t length = next - start;
    if (length > 255) throw std::runtime_error("report line longer than 255 bytes");
    lengths_.push_back(static_cast<uint8_t>(length));
    start = next;
  }
}

void ReportLines::write_to(ReportStream& stream) const {
  const char* p = bytes_.data();
  for (const uint8_t length : lengths_) {
    stream.put_raw(p, length);
    p += length;
  }
}

}  // namespace kestor::bench
