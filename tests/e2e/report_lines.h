// Reading the lines of the reports and the screen in the end-to-end tests:
// whether a line is a row of the plan or the detail report, as the two
// formats lay them out (doc/plan-report.md, doc/detail-report.md).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestor::e2e {

/// How often `part` occurs in `text`, without overlaps.
std::size_t count(std::string_view text, std::string_view part);

/// The last line of `text`, which must end with CR LF, without it.
std::string last_line(const std::string& text);

/// The sample size of `line` iff it is a whole row of the plan report: the
/// sample size, acceptance and rejection numbers in 6 columns each (a star
/// for none), and the abort note if any.
std::optional<int> plan_row_sample_size(std::string_view line);

/// True iff `line` begins with a complete row of the detail report: def and
/// size, SPR with 3 decimals in 8 or more columns, lan, srn, hii and zpw.
bool is_detail_row(std::string_view line);

/// The longest prefix of the detail report `detail`, at most `limit` bytes,
/// that ends at the end of a row: a row of sample size 1 (def, size and SPR
/// only) or a complete row, which a copy of the header may follow on its
/// line. Empty when no row ends within the limit.
std::string whole_detail_rows_prefix(const std::string& detail, std::size_t limit);

}  // namespace kestor::e2e
