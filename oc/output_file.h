// The files kestor-oc writes, each whole or not at all: a regular file, or
// a name that is not there yet, is written to a temporary file in the same
// folder and renamed into place once every byte is out, so a failed write
// leaves the old file as it was and no partial file behind. Anything else (a
// pipe, a terminal, /dev/stdout, /dev/full) is written in place, as there is
// no file to replace.
#pragma once

#include <string>
#include <string_view>

namespace kestor {

class OutputFile {
 public:
  /// Opens the output for `path`; on failure error() says why.
  explicit OutputFile(std::string path);
  /// Removes the temporary file unless commit() has renamed it.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Appends `bytes`. Returns false, with error() set, once any write failed;
  /// later writes are then skipped.
  bool write(std::string_view bytes);
  /// Closes the output and puts it in place. Returns true iff every byte
  /// has been written and the file is where `path` names it.
  bool commit();
  /// "cannot open PATH: reason" or "cannot write PATH: reason"; empty while
  /// all is well.
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what, int error_number);

  std::string path_;
  std::string target_;     ///< The file the temporary one replaces.
  std::string temporary_;  ///< Empty when written in place.
  int fd_ = -1;
  std::string error_;
};

/// Writes `content` as the whole output `path`. Returns the error, empty on
/// success.
std::string write_output(const std::string& path, std::string_view content);

}  // namespace kestor
