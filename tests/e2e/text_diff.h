// Byte-for-byte comparison of two texts with a readable account of the first
// difference.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

namespace kestor::e2e {

/// Succeeds iff `actual` equals `expected` byte for byte; otherwise names the
/// first differing line and shows it with the lines around it from both.
::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);

}  // namespace kestor::e2e
