// Text put into XML or HTML markup, the chart's SVG and the plan card's
// page alike.
#pragma once

#include <string>
#include <string_view>

namespace kestor {

/// `text` with the characters that markup reads as its own (<, >, & and ")
/// written as their entities, for an element's text or an attribute's
/// value in double quotes.
std::string markup_escaped(std::string_view text);

}  // namespace kestor
