/*
 * Builds the closing screen text from report names and, in the other direction, cuts the naming
 * messages out of a captured screen.
 */
#include "tests/support/console_text.h"

namespace kestor::testing {

// The name goes in twice, unchanged: in the announcement and after TYPE.
std::string plan_written_lines(std::string_view plan_name) {
  std::string text;
  text.append("\n\nKESTOR wrote an Output File named... ").append(plan_name).append("\n");
  text.append("\nYou can use the DOS invocation...  TYPE ").append(plan_name).append("\n");
  text.append("\nto review the proposed Sequential Sampling Plan.\n");
  return text;
}

std::string detail_written_lines(std::string_view detail_name) {
  std::string text;
  text.append("\n\nKESTOR also wrote a file named ").append(detail_name).append("\n");
  text.append("\nof relatively esoteric, detailed calculations.\n");
  text.append("\nYou can view it with...  TYPE ").append(detail_name).append("\n");
  return text;
}

std::string closing_messages(std::string_view plan_name, std::string_view detail_name) {
  std::string text = plan_written_lines(plan_name);
  if (!detail_name.empty()) text += detail_written_lines(detail_name);
  text.append(kExitKey);
  return text;
}

std::string naming_messages(std::string_view out) {
  // The banner must be the very first text; even one byte before it gives an empty result.
  if (!out.starts_with(kBanner)) return {};
  out.remove_prefix(kBanner.size());
  // The banner is already cut off, so this position is also the length of the messages.
  const std::size_t end = out.find(kExplanationStart);
  return std::string(end == std::string_view::npos ? out : out.substr(0, end));
}

}  // namespace kestor::testing
