// JSON text.
#include "text/json_writer.h"

#include <charconv>
#include <cmath>

#include "text/double_chars.h"

namespace kestor {

namespace {

/// The length of the UTF-8 sequence that starts `text`, or 0 when it does
/// not start with a well-formed one (overlong forms and surrogates
/// included).
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // `text` must hold at least one byte; string() passes the rest of its input from a byte it has
  // just read.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // Continuation bytes run from 0x80 to 0xBF, but four leads narrow the range of the second byte:
  // after 0xED it ends at 0x9F, so ED A0 80, a surrogate, gives 0.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This length check must come first: the reads below index up to length - 1.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

// A value after key() gets no comma or indent here, because key() already wrote them through
// string().
void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  if (!open_.back().empty) text_ += ',';
  open_.back().empty = false;
  if (layout_ == Layout::kIndented) {
    text_ += '\n';
    text_.append(2 * open_.size(), ' ');
  }
}

void JsonWriter::close(char bracket) {
  // An object or array must be open. The flag is read before its level goes, and the indent uses
  // the depth left afterwards, which lines the bracket up with the line that opened it.
  const bool empty = open_.back().empty;
  open_.pop_back();
  if (layout_ == Layout::kIndented && !empty) {
    text_ += '\n';
    text_.append(2 * open_.size(), ' ');
  }
  text_ += bracket;
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  text_ += '{';
  // Pushed after separate(), which had to mark the enclosing level as non-empty.
  open_.push_back({});
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  close('}');
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  text_ += '[';
  open_.push_back({});
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  string(name);
  text_ += layout_ == Layout::kIndented ? ": " : ":";
  // Set only now: string() runs separate(), which would clear the flag.
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  // Returns before separate(), as null() calls it too and a second call would add another comma.
  if (!std::isfinite(value)) return null();
  separate();
  char buffer[kDoubleCharsCapacity];
  text_.append(buffer, shortest_chars(buffer, value));
  return *this;
}

JsonWriter& JsonWriter::integer(int64_t value) {
  separate();
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[24];
  text_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  text_ += "null";
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  separate();
  text_ += '"';
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += static_cast<char>(c);
    } else if (c == '\n') {
      text_ += "\\n";
    } else if (c == '\t') {
      text_ += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      text_ += "\\u00";
      text_ += kHex[c >> 4];
      text_ += kHex[c & 0xF];
    } else if (c >= 0x80) {
      const std::size_t length = utf8_length(text.substr(i));
      if (length == 0) {
        text_ += "\\ufffd";
        // Only one byte is skipped, so a valid sequence right after it is still found; the cut E2
        // 82 yields two replacements.
        ++i;
      } else {
        text_.append(text.substr(i, length));
        i += length;
      }
      continue;
    } else {
      text_ += static_cast<char>(c);
    }
    ++i;
  }
  text_ += '"';
  return *this;
}

}  // namespace kestor
