/*
 * Wraps the POSIX regex calls in an owning class, on which both the yes-or-no check and the
 * counting rest. Counting compiles the pattern once and moves a start offset through the text.
 */
#include "tests/e2e/text_match.h"

#include <regex.h>

#include <stdexcept>

#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {

namespace {

/// A compiled pattern, freed when the object goes.
class Pattern {
 public:
  // A throw here keeps the destructor from running, so regfree never sees a pattern that failed to
  // compile.
  explicit Pattern(const std::string& pattern) {
    if (::regcomp(&regex_, pattern.c_str(), REG_EXTENDED) != 0) {
      throw std::invalid_argument("bad pattern: " + pattern);
    }
  }
  ~Pattern() { ::regfree(&regex_); }
  // A copy would free the same compiled pattern twice.
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  /// Searches `text` from `from`; on a match sets `end` to where it ends.
  bool find(const std::string& text, std::size_t from, std::size_t& end) const {
    regmatch_t match;
    // Past the start, ^ must not match at the point where the search resumes.
    const int flags = from == 0 ? 0 : REG_NOTBOL;
    if (::regexec(&regex_, text.c_str() + from, 1, &match, flags) != 0) return false;
    // The match offsets count from the pointer searched, hence the added `from`.
    end = from + static_cast<std::size_t>(match.rm_eo);
    return true;
  }

 private:
  regex_t regex_;
};

}  // namespace

::testing::AssertionResult contains(std::string_view text, std::string_view part) {
  if (text.find(part) != std::string_view::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << escaped(part) << "' is not in:\n" << escaped(text);
}

::testing::AssertionResult matches(const std::string& text, const std::string& pattern) {
  std::size_t end = 0;
  if (Pattern(pattern).find(text, 0, end)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "/" << escaped(pattern) << "/ does not match:\n"
                                       << escaped(text);
}

std::size_t count_matches(const std::string& text, const std::string& pattern) {
  const Pattern compiled(pattern);
  std::size_t count = 0;
  std::size_t from = 0;
  std::size_t end = 0;
  while (from <= text.size() && compiled.find(text, from, end)) {
    ++count;
    // An empty match moves on by one byte, or the loop would never end: "x*" in "ab" matches at 0,
    // 1 and 2, the text's end included, and counts 3.
    from = end > from ? end : from + 1;
  }
  return count;
}

}  // namespace kestor::e2e
