#include "tests/e2e/text_match.h"

#include <regex>

#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {

::testing::AssertionResult contains(std::string_view text, std::string_view part) {
  if (text.find(part) != std::string_view::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << escaped(part) << "' is not in:\n" << escaped(text);
}

::testing::AssertionResult matches(const std::string& text, const std::string& pattern) {
  if (std::regex_search(text, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "/" << escaped(pattern) << "/ does not match:\n"
                                       << escaped(text);
}

}  // namespace kestor::e2e
