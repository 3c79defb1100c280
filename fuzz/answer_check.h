// What the dialogue and the two number readers make of arbitrary bytes on
// standard input, checked against what they promise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestor::fuzz {

/// Runs the whole dialogue with `data` as standard input and checks that
/// every parameter ends in its range, then reads `data` alone, number after
/// number, with each reader and checks each read against the text it took.
/// Aborts the process, after a line on standard error, at the first failure.
void check_answers(const uint8_t* data, std::size_t size);

}  // namespace kestor::fuzz
