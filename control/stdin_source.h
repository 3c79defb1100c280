// Standard input as the dialogue's byte source.
#pragma once

#include <cstddef>

#include "control/interrupt.h"
#include "text/number_reader.h"

namespace kestor {

/// Reads a file descriptor through a fixed buffer. While it waits for input
/// it acts on interrupt requests at `point`; an ended, closed or missing
/// input is the end of the source.
class FdSource final : public ByteSource {
 public:
  FdSource(int fd, InterruptPoint* point) : fd_(fd), point_(point) {}
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  int peek() override;
  void take() override { ++pos_; }
  bool begins_with(std::string_view bytes) override;

 private:
  int fd_;
  InterruptPoint* point_;
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  /// The buffer holds the first bytes of the input.
  bool at_start_ = true;
  bool ended_ = false;
};

}  // namespace kestor
