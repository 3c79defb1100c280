// A private directory for one run of the program, and the file helpers the
// end-to-end tests use on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestor::e2e {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes. The program runs in work(); the
/// harness keeps its own files (answers, captured output) beside it, so that
/// work() holds nothing but what the program and the test put there.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The directory for the harness's own files.
  const std::string& root() const { return root_; }
  /// The program's working directory.
  const std::string& work() const { return work_; }
  /// `name` inside work().
  std::string in_work(std::string_view name) const;

 private:
  std::string root_;
  std::string work_;
};

/// Writes `bytes` to `path`, replacing what was there.
void write_file(const std::string& path, std::string_view bytes);
/// The bytes of the regular file `path`, or nothing when there is none.
std::optional<std::string> read_file(const std::string& path);
/// The names in directory `path`, sorted; "." and ".." left out.
std::vector<std::string> list_dir(const std::string& path);

/// Every name under directory `path`, at any depth, as a path relative to
/// it, sorted; a directory's ends with '/'. Symbolic links are not followed.
std::vector<std::string> list_tree(const std::string& path);

/// `bytes` with control characters written as C escapes, for failure messages.
std::string escaped(std::string_view bytes);

}  // namespace kestor::e2e
