// The program's entry and its only way out: arms the interrupt handler,
// writes the banner, names and opens the report files, then hands the run to
// a Session over the process's own console.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestor {

/// Longest base name of the report files.
inline constexpr std::size_t kBaseNameLength = 8;

/// The base name that a command-line argument gives: its leading bytes up to
/// its first '.' or space, at most kBaseNameLength of them. `out` has room
/// for kBaseNameLength bytes; returns their count.
std::size_t base_name_of(std::string_view argument, char* out);

/// True iff `name` is "stdin" in any mix of ASCII case.
bool is_reserved_name(std::string_view name);

/// Runs KESTOR once and returns the process's exit status.
int run_kestor(int argc, char** argv);

}  // namespace kestor
