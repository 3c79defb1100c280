// kestor-oc's figures in words: fixed notation where that tells the value,
// more digits where fixed notation would hide it. A small AOQ of 2.3e-08
// printed with six decimals reads 0.000000, and a level of 0.999999999
// reads 1.000000; these forms print such values so that they can be told
// apart, and every other value as before.
#pragma once

#include <string>

namespace kestor {

/// `value` with `decimals` decimals in fixed notation (%.Nf) where that shows
/// at least three significant digits, or the value is 0; else with six
/// significant digits as %g chooses them (2.33e-08, 4.71235e-06).
/// REQUIRES: 3 <= decimals <= 20.
std::string figure_text(double value, int decimals);

/// How far the value a text reads back as may lie from the value it stands
/// for before the text hides it: a correction's 0.09999999999999998 still
/// reads 0.100000, while 0.999999999 no longer reads 1.000000.
inline constexpr double kHiddenDifference = 1e-12;

/// `text`, a form of `value`, where it reads back within kHiddenDifference
/// of `value`; else the shortest text that reads back as `value` exactly.
std::string unless_hidden(std::string text, double value);

/// A value given in decimals, such as a probability: fixed notation with
/// six decimals (%lf) unless that hides it (0.999999999, 1e-09).
std::string level_text(double value);

}  // namespace kestor
