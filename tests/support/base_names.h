// The table of command-line arguments and the report files they name: the
// base name that the rule gives (the leading bytes up to the first '.' or
// space, at most 8 of them; empty or "stdin" in any ASCII case gives way to
// "kestor"), and what a whole run then says, writes and leaves behind, with
// directories standing in the way of some of the files. The run frame's unit
// test holds the rule to it, the end-to-end test the program.
#pragma once

#include <string>
#include <vector>

namespace kestor::testing {

struct BaseNameCase {
  const char* label;
  /// The command line after the program's name; the first gives the name.
  std::vector<std::string> args;
  /// The base name of args[0] and whether it is reserved; unused without args.
  std::string base = "";
  bool reserved = false;
  /// The reports as finally opened; empty: none.
  std::string plan_name = "";
  std::string detail_name = "";
  /// Directories made in the working directory before the run, where a
  /// report would stand.
  std::vector<std::string> blocking_dirs = {};
  /// What stands between banner and explanation; empty: only
  /// "The output file is to be: " with plan_name.
  std::string messages = "";
  int status = 0;
  /// Standard error: why each report that cannot be opened cannot be.
  std::string errors = "";
};

/// Every case, in the order of the rule's parts.
const std::vector<BaseNameCase>& base_name_cases();

}  // namespace kestor::testing
