#include "tests/e2e/report_lines.h"

namespace kestor::e2e {

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kPadded = " 0123456789";
constexpr std::string_view kSigned = " -0123456789";

/// Takes `width` characters, each one of `allowed`, from the front of `text`.
bool take(std::string_view& text, std::size_t width, std::string_view allowed) {
  if (text.size() < width) return false;
  for (std::size_t i = 0; i < width; ++i) {
    if (allowed.find(text[i]) == std::string_view::npos) return false;
  }
  text.remove_prefix(width);
  return true;
}

/// A number right-aligned in `width` columns, or nothing.
std::optional<int> take_number(std::string_view& text, std::size_t width) {
  std::string_view field = text;
  if (!take(field, width, kPadded)) return std::nullopt;
  std::string_view digits = text.substr(0, width);
  digits.remove_prefix(digits.find_first_not_of(' ') == std::string_view::npos
                           ? width
                           : digits.find_first_not_of(' '));
  if (digits.empty() || digits.find(' ') != std::string_view::npos) return std::nullopt;
  text.remove_prefix(width);
  return std::stoi(std::string(digits));
}

}  // namespace

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

std::string last_line(const std::string& text) {
  if (!text.ends_with("\r\n")) return "(no CR LF at the end)";
  const std::size_t end = text.size() - 2;
  const std::size_t start = text.rfind("\r\n", end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 2, end - start - 2);
}

std::optional<int> plan_row_sample_size(std::string_view line) {
  if (!take(line, 1, " ")) return std::nullopt;
  const std::optional<int> n = take_number(line, 5);
  if (!n) return std::nullopt;
  for (int i = 0; i < 2; ++i) {
    if (line.starts_with("     *")) {
      line.remove_prefix(6);
    } else if (!take(line, 1, " ") || !take_number(line, 5)) {
      return std::nullopt;
    }
  }
  if (line.empty() || line == " ...Calculation Aborted.") return n;
  return std::nullopt;
}

namespace {

/// Takes def, size and SPR, the columns that every row of the detail report
/// begins with, from the front of `line`.
bool take_ratio_columns(std::string_view& line) {
  if (!take(line, 5, kSigned) || !take(line, 1, " ") || !take(line, 5, kPadded) ||
      !take(line, 1, " ")) {
    return false;
  }
  const std::size_t point = line.find('.');
  return point != std::string_view::npos && point >= 4 && take(line, point, kPadded) &&
         take(line, 1, ".") && take(line, 3, kDigits);
}

/// Takes lan, srn, hii and zpw from the front of `line`.
bool take_count_columns(std::string_view& line) {
  return take(line, 4, " ") && take(line, 5, kSigned) && take(line, 1, " ") &&
         take(line, 5, kPadded) && take(line, 1, " ") && take(line, 5, kPadded) &&
         take(line, 1, " ") && take(line, 4, kSigned);
}

/// The length of the row of the detail report that `line` holds, with a
/// copy of the header's title after it, if any; nothing when it holds none.
std::optional<std::size_t> detail_row_length(std::string_view line) {
  std::string_view rest = line;
  if (!take_ratio_columns(rest)) return std::nullopt;
  if (rest.empty() && (line.starts_with("    0     1 ") || line.starts_with("    1     1 "))) {
    return line.size();
  }
  if (!take_count_columns(rest)) return std::nullopt;
  if (!rest.empty() && !rest.starts_with(" Kestor Details for Output File ")) return std::nullopt;
  return line.size() - rest.size();
}

}  // namespace

bool is_detail_row(std::string_view line) {
  return take_ratio_columns(line) && take_count_columns(line);
}

std::string whole_detail_rows_prefix(const std::string& detail, std::size_t limit) {
  std::size_t end = 0;
  for (std::size_t start = 0; start < detail.size();) {
    std::size_t stop = detail.find("\r\n", start);
    if (stop == std::string::npos) stop = detail.size();
    const std::optional<std::size_t> row =
        detail_row_length(std::string_view(detail).substr(start, stop - start));
    if (row) {
      if (start + *row > limit) break;
      end = start + *row;
    }
    start = stop + 2;
  }
  return detail.substr(0, end);
}

}  // namespace kestor::e2e
