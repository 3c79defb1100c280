/*
 * Escapes in one pass over the input, so the ampersands it writes are not escaped again.
 */
#include "oc/markup.h"

namespace kestor {

std::string markup_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Apostrophes and the bytes of multibyte UTF-8 characters pass unchanged.
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace kestor
