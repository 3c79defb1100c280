/*
 * Compares two texts and, when they differ, builds a failure message around the first differing
 * byte. One offset serves both texts, since they are equal up to it, and the excerpt of each is
 * widened from there to whole lines.
 */
#include "tests/e2e/text_diff.h"

#include <algorithm>
#include <string>

#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {

namespace {

constexpr int kContextLines = 3;

/// Start of the line `lines` lines before the one holding `offset`.
std::size_t back_lines(std::string_view text, std::size_t offset, int lines) {
  std::size_t start = offset;
  // Each pass but the last stops on the line break itself, so the next search, from one byte
  // before, finds an earlier one. In "a\nb\nc" with offset 4 and one line back, start goes 4, 3,
  // 2, the start of "b". At 0 the loop must end, as start - 1 would wrap.
  for (int i = 0; i <= lines && start > 0; ++i) {
    const std::size_t nl = text.rfind('\n', start - 1);
    if (nl == std::string_view::npos) return 0;
    start = i < lines ? nl : nl + 1;
  }
  return start;
}

/// End of the line `lines` lines after the one holding `offset`.
std::size_t forward_lines(std::string_view text, std::size_t offset, int lines) {
  std::size_t end = offset;
  for (int i = 0; i <= lines; ++i) {
    const std::size_t nl = text.find('\n', end);
    // Without a further line break the text's end closes the excerpt.
    if (nl == std::string_view::npos) return text.size();
    end = nl + 1;
  }
  return end;
}

std::string excerpt(std::string_view text, std::size_t offset) {
  const std::size_t from = back_lines(text, std::min(offset, text.size()), kContextLines);
  const std::size_t to = forward_lines(text, std::min(offset, text.size()), kContextLines);
  return escaped(text.substr(from, to - from));
}

}  // namespace

::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // If one text begins with the other, the mismatch lies at the shorter one's end: "ab" against
  // "abc" gives offset 2.
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const std::size_t offset = static_cast<std::size_t>(mismatch.first - actual.begin());
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(actual.begin(), actual.begin() + offset, '\n'));
  return ::testing::AssertionFailure()
         << "sizes " << actual.size() << " (actual) and " << expected.size()
         << " (expected); first difference at byte " << offset << ", line " << line
         << "\n--- actual ---\n"
         << excerpt(actual, offset) << "\n--- expected ---\n"
         << excerpt(expected, offset) << "\n--- end ---";
}

}  // namespace kestor::e2e
