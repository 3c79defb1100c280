#include "tests/support/base_names.h"

#include <cerrno>
#include <cstring>

namespace kestor::testing {

namespace {

std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

/// Every byte from 0x80 to 0xFF, in order.
std::string high_bytes() {
  std::string out;
  for (int b = 0x80; b <= 0xFF; ++b) out += static_cast<char>(b);
  return out;
}

std::string to_be(const std::string& plan_name) {
  return "The output file is to be: " + plan_name + "\n";
}

std::string cannot_open(const std::string& plan_name) {
  return "Cannot open output file: " + plan_name + "\n";
}

/// The line on standard error that gives the reason.
std::string why(const std::string& name, int error) {
  return "KESTOR could not open " + name + ": " + std::strerror(error) + "\n";
}

const char kDefault[] = "...using default output file name, kestor.out.\n";
const char kDefaultBlocked[] = "Cannot open default output file, kestor.out.\n";

}  // namespace

const std::vector<BaseNameCase>& base_name_cases() {
  // One case, or one plan and its runs, to a few lines.
  // clang-format off
  static const std::vector<BaseNameCase> cases = {
      {.label = "NoArgument",
       .args = {},
       .plan_name = "kestor.out",
       .detail_name = "kestor.dtl",
       .messages = kDefault},
      {"NoExtension", {"lot17"}, "lot17", false, "lot17.out", "lot17.dtl"},
      {"ExtensionCut", {"lot17.dat"}, "lot17", false, "lot17.out", "lot17.dtl"},
      {"FurtherArgumentsIgnored", {"first", "second"}, "first", false, "first.out", "first.dtl"},
      // At most 8 bytes, with or without a '.' after them.
      {"EightCharacters", {"abcdefghijk"}, "abcdefgh", false, "abcdefgh.out", "abcdefgh.dtl"},
      {"EightBeforeExtension", {"abcdefgh.out"}, "abcdefgh", false, "abcdefgh.out",
       "abcdefgh.dtl"},
      {"TenThousandBytes", {repeated("abcdefghij", 1000)}, "abcdefgh", false, "abcdefgh.out",
       "abcdefgh.dtl"},
      {"HundredThousandBytes", {std::string(100000, 'a')}, "aaaaaaaa", false, "aaaaaaaa.out",
       "aaaaaaaa.dtl"},
      {"SeveralDots", {"ab.cd.ef"}, "ab", false, "ab.out", "ab.dtl"},
      // Only a space ends the name among the blanks.
      {"SpaceCut", {"my lot"}, "my", false, "my.out", "my.dtl"},
      {"OneLetterBeforeSpace", {"a b"}, "a", false, "a.out", "a.dtl"},
      {"Spaces", {"a b c"}, "a", false, "a.out", "a.dtl"},
      {"TabKept", {"ab\tc"}, "ab\tc", false, "ab\tc.out", "ab\tc.dtl"},
      {"LineBreak", {"a\nb"}, "a\nb", false, "a\nb.out", "a\nb.dtl"},
      {"Dash", {"-"}, "-", false, "-.out", "-.dtl"},
      {"OptionLike", {"--help"}, "--help", false, "--help.out", "--help.dtl"},
      // An empty base name gives way to "kestor".
      {"EmptyArgument", {""}, "", false, "kestor.out", "kestor.dtl"},
      {"LeadingSpace", {" lead"}, "", false, "kestor.out", "kestor.dtl"},
      {"LeadingSpaceShort", {" x"}, "", false, "kestor.out", "kestor.dtl"},
      {"EmptyBaseName", {".x"}, "", false, "kestor.out", "kestor.dtl"},
      // A directory part counts towards the 8 bytes, and its '.' ends the name.
      {"EmptyBaseNameBeforeDirectory", {"..\\x"}, "", false, "kestor.out", "kestor.dtl"},
      {"CurrentDirectory", {"./lot17"}, "", false, "kestor.out", "kestor.dtl"},
      {"ParentDirectory", {"../escape"}, "", false, "kestor.out", "kestor.dtl"},
      {"DosPath", {"C:\\DATA\\LOT17.DAT"}, "C:\\DATA\\", false, "C:\\DATA\\.out",
       "C:\\DATA\\.dtl"},
      {"Subdirectory", {"sub/xy"}, "sub/xy", false, "sub/xy.out", "sub/xy.dtl"},
      {"SubdirectoryCut", {"sub/abcdefgh"}, "sub/abcd", false, "sub/abcd.out", "sub/abcd.dtl"},
      {"SubdirectoryCutsStdin", {"sub/stdin"}, "sub/stdi", false, "sub/stdi.out", "sub/stdi.dtl"},
      {"DotsInPath", {"sub/../x"}, "sub/", false, "sub/.out", "sub/.dtl"},
      // "stdin" in any ASCII case is refused; only the whole base name counts.
      {"ReservedName", {"Stdin.txt"}, "Stdin", true, "kestor.out", "kestor.dtl", {},
       "Output file cannot be named Stdin\n" + to_be("kestor.out")},
      {"ReservedUpperCase", {"STDIN"}, "STDIN", true, "kestor.out", "kestor.dtl", {},
       "Output file cannot be named STDIN\n" + to_be("kestor.out")},
      {"ReservedBeforeSpace", {"stdin lot"}, "stdin", true, "kestor.out", "kestor.dtl", {},
       "Output file cannot be named stdin\n" + to_be("kestor.out")},
      {"ReservedNameOnlyWhole", {"stdinxyz"}, "stdinxyz", false, "stdinxyz.out", "stdinxyz.dtl"},
      {"LongerThanReserved", {"stdinx"}, "stdinx", false, "stdinx.out", "stdinx.dtl"},
      {"ShorterThanReserved", {"stdi"}, "stdi", false, "stdi.out", "stdi.dtl"},
      // "stdin" with a long s: refused only in ASCII case.
      {"NotAsciiStdin", {"\xc5\xbftdin"}, "\xc5\xbftdin", false, "\xc5\xbftdin.out",
       "\xc5\xbftdin.dtl"},
      // Bytes, not characters: a UTF-8 character can be cut in the middle.
      {"Utf8", {"\xc3\xa9t\xc3\xa9"}, "\xc3\xa9t\xc3\xa9", false, "\xc3\xa9t\xc3\xa9.out",
       "\xc3\xa9t\xc3\xa9.dtl"},
      {"Utf8BeforeExtension", {"\xc3\xa9t\xc3\xa9.txt"}, "\xc3\xa9t\xc3\xa9", false,
       "\xc3\xa9t\xc3\xa9.out", "\xc3\xa9t\xc3\xa9.dtl"},
      {"Utf8CutInsideCharacter", {"a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
       "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3", false, "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3.out",
       "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3.dtl"},
      {"Utf8CutInsideThreeBytes", {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa", false, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa.out",
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa.dtl"},
      {"InvalidUtf8", {"\x80\xfe\xff"}, "\x80\xfe\xff", false, "\x80\xfe\xff.out",
       "\x80\xfe\xff.dtl"},
      {"HighBytes", {high_bytes()}, "\x80\x81\x82\x83\x84\x85\x86\x87", false,
       "\x80\x81\x82\x83\x84\x85\x86\x87.out", "\x80\x81\x82\x83\x84\x85\x86\x87.dtl"},
      // A plan report that cannot be created falls back to kestor.out; the
      // detail report keeps the name, in the directory named.
      {"PlanBlocked", {"lot17"}, "lot17", false, "kestor.out", "lot17.dtl", {"lot17.out"},
       to_be("lot17.out") + cannot_open("lot17.out") + kDefault, 0, why("lot17.out", EISDIR)},
      {"FallbackFromSubdirectory", {"sub/xy"}, "sub/xy", false, "kestor.out", "sub/xy.dtl",
       {"sub/xy.out"}, to_be("sub/xy.out") + cannot_open("sub/xy.out") + kDefault, 0,
       why("sub/xy.out", EISDIR)},
      // Neither nodir/x.out nor nodir/x.dtl can be made.
      {"MissingDirectory", {"nodir/x"}, "nodir/x", false, "kestor.out", "", {},
       to_be("nodir/x.out") + cannot_open("nodir/x.out") + kDefault, 0,
       why("nodir/x.out", ENOENT) + why("nodir/x.dtl", ENOENT)},
      {"PlanAndFallbackBlocked", {"lot17"}, "lot17", false, "", "", {"lot17.out", "kestor.out"},
       to_be("lot17.out") + cannot_open("lot17.out") + kDefaultBlocked, 1,
       why("lot17.out", EISDIR) + why("kestor.out", EISDIR)},
      {.label = "DefaultBlocked",
       .args = {},
       .blocking_dirs = {"kestor.out"},
       .messages = kDefaultBlocked,
       .status = 1,
       .errors = why("kestor.out", EISDIR)},
      // Without the detail report the run goes on, and says why on standard
      // error.
      {.label = "DetailBlocked",
       .args = {},
       .plan_name = "kestor.out",
       .blocking_dirs = {"kestor.dtl"},
       .messages = kDefault,
       .errors = why("kestor.dtl", EISDIR)},
  };
  // clang-format on
  return cases;
}

}  // namespace kestor::testing
