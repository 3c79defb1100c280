// Checks of a program's output that name what they looked for and show the
// whole text when it is not there.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kestor::e2e {

/// Succeeds iff `part` occurs in `text`.
::testing::AssertionResult contains(std::string_view text, std::string_view part);

/// Succeeds iff the POSIX extended regular expression `pattern` matches
/// part of `text`. A line break is an ordinary character: `.` and a negated
/// bracket match it unless they name it, and ^ and $ stand for the text's
/// start and end only.
::testing::AssertionResult matches(const std::string& text, const std::string& pattern);

/// How many times `pattern`, as matches() reads it, matches `text`, each
/// match starting where the one before ended.
std::size_t count_matches(const std::string& text, const std::string& pattern);

}  // namespace kestor::e2e
