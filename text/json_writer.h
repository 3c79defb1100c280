// A small writer of JSON text: objects, arrays, strings, numbers, true,
// false and null, laid out on one line or indented two spaces a level.
// Numbers are written in the shortest form that reads back as the same
// double, so a reader gets every bit the program computed; a value that is
// not finite, which JSON cannot hold, is written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

class JsonWriter {
 public:
  enum class Layout : int8_t {
    kOneLine,   ///< No blank at all: one JSON text on one line.
    kIndented,  ///< A member or element a line, two spaces a level.
  };
  explicit JsonWriter(Layout layout = Layout::kIndented) : layout_(layout) {}

  /// Each call adds a value: as the next element of the array open, after
  /// key() in the object open, or as the whole text.
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  /// The name of the next member. REQUIRES: an object is open.
  JsonWriter& key(std::string_view name);
  JsonWriter& number(double value);
  JsonWriter& integer(int64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  /// `text` as a JSON string; bytes that are not UTF-8 become U+FFFD.
  JsonWriter& string(std::string_view text);

  /// The text so far; whole once every object and array is closed.
  const std::string& text() const { return text_; }

 private:
  /// What comes before a value or a key: a comma after an earlier one, and
  /// in the indented layout its line's indent.
  void separate();
  void close(char bracket);

  struct Level {
    bool empty = true;
  };
  Layout layout_;
  std::string text_;
  std::vector<Level> open_;
  bool after_key_ = false;
};

}  // namespace kestor
