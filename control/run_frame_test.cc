#include "control/run_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/base_names.h"

namespace kestor {
namespace {

// The rule over the table that the end-to-end test runs the program with.
TEST(RunFrameTest, BaseNameOfTheArgument) {
  for (const testing::BaseNameCase& c : testing::base_name_cases()) {
    if (c.args.empty()) continue;
    SCOPED_TRACE(c.label);
    // Guard bytes after the room the caller gives must stay untouched.
    char out[kBaseNameLength + 8];
    std::memset(out, '#', sizeof out);
    const std::size_t n = base_name_of(c.args[0], out);
    ASSERT_LE(n, kBaseNameLength);
    EXPECT_EQ(std::string(out, n), c.base);
    EXPECT_EQ(std::string(out + kBaseNameLength, 8), std::string(8, '#'));
    EXPECT_EQ(is_reserved_name(c.base), c.reserved);
  }
}

}  // namespace
}  // namespace kestor
