// The two forms of std::to_chars for doubles that the programs use, the
// shortest round-trip form and the exponent form with a precision, with the
// same text on every platform. Where the standard library has no
// floating-point to_chars (the libc++ of the web build), the digits come from
// printf's correctly rounded %e instead.
#pragma once

namespace kestor {

/// Room for any text these functions write.
inline constexpr int kDoubleCharsCapacity = 32;

/// Writes the shortest text that reads back as `value`, as std::to_chars(first,
/// last, value) does: fixed notation unless the exponent form is shorter.
/// Returns the end of the text. REQUIRES: kDoubleCharsCapacity bytes of room.
char* shortest_chars(char* first, double value);

/// Writes `value` as std::to_chars(first, last, value, scientific, precision)
/// does. REQUIRES: kDoubleCharsCapacity bytes of room, 0 <= precision <= 17.
char* scientific_chars(char* first, double value, int precision);

/// The printf-based forms, used where the standard library lacks them and
/// tested against it where it has them.
char* shortest_chars_from_printf(char* first, double value);
char* scientific_chars_from_printf(char* first, double value, int precision);

}  // namespace kestor
