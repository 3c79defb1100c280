// The console texts of a run that the tests look for, in process and end to
// end, written out once as the user is to see them.
#pragma once

#include <string>
#include <string_view>

namespace kestor::testing {

/// The banner: title, tool line and the three credit lines.
inline constexpr std::string_view kBanner =
    "\n\n\n\t  *** Sequential Hypergeometric Calculations ***\n"
    "\n                A Quality Assurance Training Tool:"
    "\n                KESTOR designs item-by-item sequential sampling plans"
    "\n\n                for the acceptance inspection of a finite lot,"
    "\n                with exact hypergeometric probabilities.\n\n";

/// The first text after the file naming messages.
inline constexpr std::string_view kExplanationStart =
    "\n\nThis software designs item-by-item sequential sampling plans using";

inline constexpr std::string_view kContinueKey = "<Press any key to continue>";
inline constexpr std::string_view kStartKey = "<Press any key to start calculations>\n\n";
inline constexpr std::string_view kExitKey = "\n\n\t\t <Press any key to Exit KESTOR. >";
inline constexpr std::string_view kInterruptPrompt =
    " ...Hit ESC to quit, any other key to Continue...\n\n";

/// The five questions of the dialogue, in their order.
inline constexpr std::string_view kQuestions[] = {
    "\n\n\tWhat is the total Lot Size? [N] : ",
    "\n\n\tWhat is the Low nonconformance number ? [K1] : ",
    "\n\n\tWhat is the High nonconformance number ? [K2] : ",
    "\n\n\tWhat should be the acceptance probability at K1 ? [1-alpha] : ",
    "\n\n\tWhat should be the rejection probability at K2 ? [1-beta] : ",
};

/// The warnings of a level answer below 0.5, between its question and echo.
inline constexpr std::string_view kAcceptanceWarning =
    "\n\tWARNING: The acceptance level is usually chosen to be large.";
inline constexpr std::string_view kRejectionWarning =
    "\n\tWARNING: The rejection level is usually chosen to be large.";
/// The heading of the two limits after the echo of the last answer.
inline constexpr std::string_view kLimitsHeading =
    "\n\n Limits for the Sequential Probability Ratio will be : ";

/// The closing lines that announce a plan report written in full.
std::string plan_written_lines(std::string_view plan_name);
/// The closing lines that announce a detail report written in full.
std::string detail_written_lines(std::string_view detail_name);

/// The closing messages and the exit prompt; without a `detail_name` the
/// lines of the detail report are left out.
std::string closing_messages(std::string_view plan_name, std::string_view detail_name);

/// The text that the naming messages take on the screen: what stands between
/// the banner and the explanation. Empty when the screen lacks either.
std::string naming_messages(std::string_view out);

}  // namespace kestor::testing
