// Checks of a program's output that name what they looked for and show the
// whole text when it is not there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kestor::e2e {

/// Succeeds iff `part` occurs in `text`.
::testing::AssertionResult contains(std::string_view text, std::string_view part);

/// Succeeds iff the ECMAScript regular expression `pattern` matches part of
/// `text`; ^ and $ stand for the text's start and end.
::testing::AssertionResult matches(const std::string& text, const std::string& pattern);

}  // namespace kestor::e2e
