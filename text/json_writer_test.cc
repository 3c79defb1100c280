/*
 * Checks the writer's exact output for nesting, string escapes and values that are not finite. The
 * string and finite number cases each build a fresh one-line writer, so the value is the whole
 * text with no comma or indent around it. Finite numbers are checked by a round trip through
 * strtod rather than against fixed text, which leaves the spelling free as long as the bits
 * survive.
 */
#include "text/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kestor {
namespace {

TEST(JsonWriterTest, NestsObjectsAndArraysInBothLayouts) {
  for (const auto layout : {JsonWriter::Layout::kOneLine, JsonWriter::Layout::kIndented}) {
    JsonWriter json(layout);
    json.begin_object();
    json.key("n").integer(-53);
    // The empty object is the last element: its own brackets stay together, while the array around
    // it still breaks the line before closing.
    json.key("list").begin_array().boolean(true).null().begin_object().end_object().end_array();
    json.key("none").begin_array().end_array();
    json.end_object();
    const std::string want = layout == JsonWriter::Layout::kOneLine
                                 ? R"({"n":-53,"list":[true,null,{}],"none":[]})"
                                 : "{\n  \"n\": -53,\n  \"list\": [\n    true,\n    null,\n"
                                   "    {}\n  ],\n  \"none\": []\n}";
    EXPECT_EQ(json.text(), want);
  }
}

TEST(JsonWriterTest, EscapesWhatAStringCannotHoldAndReplacesBytesThatAreNotUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nend\ttab\x01\x7f", R"("line\nend\ttab\u0001\u007f")"},
      {"1 \xc2\xb0 \xe2\x82\xac \xf0\x9f\x98\x80", "\"1 \xc2\xb0 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // A lone continuation byte, a cut sequence, an overlong '/', a surrogate.
      {"\x80x\xe2\x82", R"("\ufffdx\ufffd\ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const Case& c : cases) {
    JsonWriter json(JsonWriter::Layout::kOneLine);
    json.string(c.in);
    EXPECT_EQ(json.text(), c.out);
  }
}

// Every double reads back as itself with strtod, the reader's conversion;
// a value JSON cannot hold is null.
TEST(JsonWriterTest, NumbersReadBackAsTheSameDouble) {
  // A fixed seed gives the same bit patterns on each run.
  std::mt19937_64 random(20261225);
  std::vector<double> values = {
      0.0,      -0.0,        0.1, 1.0 / 3.0, 1e-300, 5e-324, std::numeric_limits<double>::max(),
      9999.999, 2147483647.0};
  for (int i = 0; i < 20000; ++i) {
    // Raw 64-bit patterns spread over the whole exponent range, which uniform values would not;
    // infinite and NaN ones are dropped, since they print as null.
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  for (const double value : values) {
    JsonWriter json(JsonWriter::Layout::kOneLine);
    json.number(value);
    char* end = nullptr;
    const double back = std::strtod(json.text().c_str(), &end);
    ASSERT_EQ(*end, '\0') << json.text();
    // Compared as bits because == would take -0.0 and 0.0 for the same.
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value)) << json.text();
  }
  JsonWriter json(JsonWriter::Layout::kOneLine);
  json.begin_array()
      .number(std::numeric_limits<double>::infinity())
      .number(std::numeric_limits<double>::quiet_NaN())
      .end_array();
  EXPECT_EQ(json.text(), "[null,null]");
}

}  // namespace
}  // namespace kestor
