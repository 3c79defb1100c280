// The files kestor-oc writes, each whole or not at all, and each keeping
// what the user had: its links, its mode and its owner.
//
// Through a symbolic link the file the link leads to is written (created
// when the link dangles; a loop of links is an error). A regular file, or a
// name that is not there yet, is written to a temporary file in the same
// folder and renamed into place once every byte is out, with the replaced
// file's mode and owner, so a failed write leaves the old file as it was
// and no partial file behind. A file that renaming would change (one with
// other hard links, one whose owner a new file cannot have) or cannot
// replace (in a folder that refuses a new file) is written in place once
// its whole content stands in a hidden temporary file elsewhere, with room
// for all of it taken before its first byte changes; note() says so.
// Anything else (a pipe, a terminal, /dev/stdout, /dev/full) is written in
// place, as there is no file to replace.
#pragma once

#include <sys/types.h>

#include <csignal>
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
  /// later writes are then skipped. Returns false, with stopped() set and
  /// error() empty, once an ending signal has been recorded (EndingSignals).
  bool write(std::string_view bytes);
  /// Closes the output and puts it in place. Returns true iff every byte
  /// has been written and the file is where `path` names it.
  bool commit();
  /// "cannot open PATH: reason" or "cannot write PATH: reason"; empty while
  /// all is well.
  const std::string& error() const { return error_; }
  /// Why the file is written in place instead of being replaced, one line
  /// without the program's name; empty when it is not.
  const std::string& note() const { return note_; }
  /// True once a write stopped for an ending signal.
  bool stopped() const { return stopped_; }

 private:
  void fail(const char* what, int error_number);
  void open_in_place();
  void open_staged(std::string note, off_t old_size);
  bool copy_staged();

  std::string path_;
  std::string target_;     ///< The file written, past any symbolic links.
  std::string temporary_;  ///< Empty unless a temporary file is renamed.
  int fd_ = -1;            ///< Where write() goes.
  int in_place_fd_ = -1;   ///< Staged: the file itself, written at commit().
  off_t old_size_ = 0;     ///< Staged: the file's size before.
  off_t size_ = 0;         ///< Bytes written so far.
  bool stopped_ = false;
  std::string error_;
  std::string note_;
};

/// While an object lives, SIGHUP, SIGINT, SIGQUIT and SIGTERM (each unless
/// it was ignored) are recorded instead of ending the process: an
/// OutputFile's write stops at its next piece, so that its temporary file
/// is removed as it goes, and end_if_recorded() then ends the process by
/// the signal. Outside such an object the signals keep their dispositions.
class EndingSignals {
 public:
  EndingSignals();
  /// Puts the dispositions back.
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  /// The signal recorded, 0 while there is none.
  static int recorded();
  /// Puts the dispositions back and, when a signal was recorded, ends the
  /// process by it with its default action, so that the exit status says
  /// which; else returns.
  void end_if_recorded();

 private:
  void restore();

  static constexpr int kCount = 4;
  struct sigaction previous_[kCount] = {};
  bool installed_[kCount] = {};
};

}  // namespace kestor
