#include "control/run_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kestor {
namespace {

struct NameCase {
  std::string argument;
  std::string base;
  bool reserved;  // of the base name
};

const NameCase kNameCases[] = {
    {"lot17.dat", "lot17", false},
    {"lot17", "lot17", false},
    {"abcdefghijk", "abcdefgh", false},
    {"abcdefgh.out", "abcdefgh", false},
    {"a b", "a", false},
    {"ab\tc", "ab\tc", false},  // only a space ends the name
    {" lead", "", false},
    {"", "", false},
    // "stdin" in any case is refused; only the base name counts.
    {"Stdin.txt", "Stdin", true},
    {"STDIN", "STDIN", true},
    {"stdin lot", "stdin", true},
    {"stdinx", "stdinx", false},
    {"stdi", "stdi", false},
    {"\xc5\xbftdin", "\xc5\xbftdin", false},  // a long s, not an s
    // A directory part counts towards the 8 bytes, and its '.' ends the name.
    {".x", "", false},
    {"..\\x", "", false},
    {"./lot17", "", false},
    {"C:\\DATA\\LOT17.DAT", "C:\\DATA\\", false},
    {"sub/abcdefgh", "sub/abcd", false},
    {"sub/stdin", "sub/stdi", false},
    // Bytes, not characters: a 3-byte UTF-8 character is cut in the middle.
    {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9", false},
    {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa", false},
    {std::string(100000, 'a'), "aaaaaaaa", false},
};

TEST(RunFrameTest, BaseNameOfTheArgument) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.argument.substr(0, 20));
    // Guard bytes after the room the caller gives must stay untouched.
    char out[kBaseNameLength + 8];
    std::memset(out, '#', sizeof out);
    const std::size_t n = base_name_of(c.argument, out);
    ASSERT_LE(n, kBaseNameLength);
    EXPECT_EQ(std::string(out, n), c.base);
    EXPECT_EQ(std::string(out + kBaseNameLength, 8), std::string(8, '#'));
    EXPECT_EQ(is_reserved_name(c.base), c.reserved);
  }
}

}  // namespace
}  // namespace kestor
