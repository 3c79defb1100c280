// The chart's colours and the outline behind its annotations, shared by the
// header and the panels.
#pragma once

namespace kestor::chart_style {

/// White outline behind annotations that may cross a curve or a grid line.
inline constexpr const char* kHalo =
    " font-size=\"12\" stroke=\"white\" stroke-width=\"3.5\" paint-order=\"stroke\"";

inline constexpr const char* kAcceptFill = "#cfe8cf";
inline constexpr const char* kContinueFill = "#fbeec2";
inline constexpr const char* kRejectFill = "#f4c7c3";
inline constexpr const char* kImpossibleFill = "#e6e6e6";
inline constexpr const char* kAcceptLine = "#1b7a1b";
inline constexpr const char* kRejectLine = "#b3261e";
inline constexpr const char* kCurve = "#1f5fa8";
inline constexpr const char* kMarkLine = "#555555";
/// A risk worse than asked.
inline constexpr const char* kShortfall = "#d01c1c";

}  // namespace kestor::chart_style
