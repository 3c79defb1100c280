// In-process runs and line-by-line writing.
#include "bench/detail_rows.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "control/keyboard.h"
#include "control/session.h"
#include "tests/support/test_support.h"

namespace kestor::bench {

int run_session(const Workload& workload, ByteSink& plan_sink, ByteSink& detail_sink) {
  ReportStream plan_stream(plan_sink);
  ReportStream detail_stream(detail_sink);
  ReportFiles files{"kestor.out", "kestor.dtl", &plan_stream, &detail_stream};
  // Ctrl-C once the sample size after the last one is shown; ESC then
  // answers the interrupt prompt, after the keys of the explanation and the
  // start.
  testing::FakeConsole console;
  char halt_line[40];
  std::snprintf(halt_line, sizeof halt_line, "\rSample Size = %d.", workload.last_sample_size + 1);
  console.interrupt_at = halt_line;
  console.keys = {'x', 'x', kEscapeKey};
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
