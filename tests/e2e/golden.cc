/*
 * Reads golden scenarios from disk, where each directory under KESTOR_GOLDEN_DIR is one scenario
 * and its name is what golden_names() returns and load_golden() takes. Loading throws at the first
 * file it can't read, so a caller never gets a half-filled Golden.
 */
#include "tests/e2e/golden.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {

namespace {

namespace fs = std::filesystem;

std::string required(const std::string& dir, const char* file) {
  std::optional<std::string> bytes = read_file(dir + "/" + file);
  if (!bytes) throw std::runtime_error("golden file missing: " + dir + "/" + file);
  return *bytes;
}

/// `text` without the line break that ends it.
std::string chomp(std::string text) {
  // LF goes before CR, so "a.out\r\n" becomes "a.out"; at most one of each is removed.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing directory gives an empty list instead of an exception while the
  // test cases are being generated.
  if (!fs::is_directory(KESTOR_GOLDEN_DIR, error)) return names;
  for (const std::string& name : list_dir(KESTOR_GOLDEN_DIR)) {
    if (fs::is_directory(fs::path(KESTOR_GOLDEN_DIR) / name, error)) names.push_back(name);
  }
  return names;
}

Golden load_golden(const std::string& name) {
  const std::string dir = std::string(KESTOR_GOLDEN_DIR) + "/" + name;
  Golden golden;
  golden.name = name;
  golden.answers = required(dir, "answers");
  // The argument's bytes as they are; an empty file means no argument.
  const std::string arg = required(dir, "args");
  if (!arg.empty()) golden.args.push_back(arg);
  golden.out = required(dir, "stdout");
  golden.plan = required(dir, "plan");
  golden.detail = required(dir, "detail");
  const std::string names = required(dir, "names");
  const std::size_t line_end = names.find('\n');
  if (line_end == std::string::npos) throw std::runtime_error("bad names file in " + dir);
  // Keeps the LF for chomp() to strip along with a CR before it. With "a.out\na.dtl\n", line_end
  // is 5 and the detail name starts at 6.
  golden.plan_name = chomp(names.substr(0, line_end + 1));
  golden.detail_name = chomp(names.substr(line_end + 1));
  return golden;
}

}  // namespace kestor::e2e
