// libFuzzer entry: every input is one standard input for the dialogue.
#include <cstddef>
#include <cstdint>

#include "fuzz/answer_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kestor::fuzz::check_answers(data, size);
  return 0;
}
