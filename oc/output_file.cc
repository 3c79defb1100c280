// Output files through a temporary file and rename(2), or in place once
// complete; the ending signals recorded while they are written.
#include "oc/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace kestor {

namespace {

/// The signal an EndingSignals handler recorded; 0 while none has come.
volatile std::sig_atomic_t g_ending_signal = 0;

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
static_assert(std::size(kEndingSignals) == 4);

extern "C" void record_ending_signal(int signal_number) { g_ending_signal = signal_number; }

/// The most a single write(2) hands over, so that an ending signal is seen
/// within a piece of this size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

/// Links followed before a chain of them counts as a loop, as the system
/// counts them.
constexpr int kMostLinks = 40;

/// `target` read from the link `link`: relative to the link's folder
/// unless it is absolute.
std::string link_target(const std::string& link, const std::string& target) {
  const std::size_t slash = link.rfind('/');
  return target.starts_with('/') || slash == std::string::npos ? target
                                                               : link.substr(0, slash + 1) + target;
}

/// The link `path` leads to, or an empty string with errno set when `path`
/// is not a link.
std::string read_link(const std::string& path) {
  char link[PATH_MAX];
  const ssize_t size = ::readlink(path.c_str(), link, sizeof link - 1);
  if (size < 0) return {};
  return link_target(path, std::string(link, static_cast<std::size_t>(size)));
}

/// True iff `path`, or a link on the way from it to its file, names a
/// stream of the process (/dev/stdout, /dev/fd/3, /proc/self/fd/1): the
/// file behind it may be regular, but it is the stream that is to be written.
bool names_a_stream(std::string path) {
  for (int hop = 0; hop < kMostLinks; ++hop) {
    if (path.starts_with("/dev/") || path.starts_with("/proc/")) return true;
    path = read_link(path);
    if (path.empty()) return false;
  }
  return false;
}

/// Follows the symbolic links from `path` to the name of the file they lead
/// to, which need not exist yet. Returns 0, or the reason it cannot be
/// followed: ELOOP for a loop.
int follow_links(std::string& path) {
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    std::string next = read_link(path);
    if (next.empty()) return errno;
    path = std::move(next);
  }
  return ELOOP;
}

/// The descriptor that `path` names as one of the process's own streams
/// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or -1. Such a
/// stream is written through its descriptor, where it stands: opened anew,
/// a regular file behind it would be truncated, losing what the program
/// already wrote there.
int own_stream(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix) || path.size() == prefix.size()) continue;
    int fd = 0;
    for (const char c : std::string_view(path).substr(prefix.size())) {
      if (c < '0' || c > '9' || fd > 100000) return -1;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return -1;
}

/// The folder of `path` as a prefix for names in it: "dir/", or "" for the
/// working directory.
std::string folder_prefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

/// The folder of `path` as a message names it.
std::string folder_name(const std::string& path) {
  const std::string prefix = folder_prefix(path);
  if (prefix.empty()) return ".";
  return prefix == "/" ? prefix : prefix.substr(0, prefix.size() - 1);
}

/// A new file that only this process can reach, removed when it is closed:
/// one without a name in `folder`, or one whose name is removed at once.
/// Returns its descriptor, or -1 with errno set.
int hidden_file(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/.kestor-oc.XXXXXX";
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(pattern.c_str());
  return named;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
  struct stat info {};
  const bool exists = ::stat(path_.c_str(), &info) == 0;
  if (exists && (!S_ISREG(info.st_mode) || names_a_stream(path_))) {
    open_in_place();
    return;
  }
  // Through links the file they lead to is written, and the links stay.
  if (const int reason = follow_links(target_); reason != 0) {
    fail("open", reason);
    return;
  }
  struct stat old {};
  const bool replacing = ::stat(target_.c_str(), &old) == 0;
  if (replacing) {
    // A file the user has kept from writing stays as it is.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
      fail("open", errno);
      return;
    }
    if (old.st_nlink > 1) {
      open_staged(path_ + " has other hard links: it is written in place once complete",
                  old.st_size);
      return;
    }
  }
  // A short name, so that a name as long as the folder allows still has
  // room for its temporary file beside it.
  std::string pattern = folder_prefix(target_) + ".kestor-oc.XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int reason = errno;
    const std::string refusal =
        "cannot create a file in " + folder_name(target_) + ": " + std::strerror(reason);
    if (reason != EACCES && reason != EPERM) {
      fail("open", reason);
    } else if (replacing) {
      open_staged(refusal + "; " + path_ + " is written in place once complete", old.st_size);
    } else {
      error_ = "cannot open " + path_ + ": " + refusal;
    }
    return;
  }
  temporary_ = pattern;
  if (!replacing) {
    // mkstemp makes the file private; it gets the mode a newly created
    // file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return;
  }
  // The new file takes the old one's owner where that is allowed, then its
  // mode (a change of owner clears the set-ID bits).
  if (::fchown(fd_, old.st_uid, old.st_gid) != 0) ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
  ::fchmod(fd_, old.st_mode & 07777);
  struct stat made {};
  if (::fstat(fd_, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid) return;
  // Renamed into place, the file would change hands: it is written in place
  // instead, which keeps its owner.
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  temporary_.clear();
  open_staged(path_ + " has an owner a new file cannot have: it is written in place once complete",
              old.st_size);
}

void OutputFile::open_in_place() {
  // A folder fails here with the reason the system gives.
  const int stream = own_stream(path_);
  if (stream >= 0) {
    fd_ = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    if (fd_ >= 0) return;
  }
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) fail("open", errno);
}

void OutputFile::open_staged(std::string note, off_t old_size) {
  note_ = std::move(note);
  old_size_ = old_size;
  // Opened now, so that a file that cannot be written fails before its
  // content is made; it is not changed before commit().
  in_place_fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (in_place_fd_ < 0) {
    fail("open", errno);
    return;
  }
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  fd_ = hidden_file(folder);
  if (fd_ < 0) {
    const int reason = errno;
    error_ = "cannot open " + path_ + ": cannot create a file in " + folder + ": " +
             std::strerror(reason);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (in_place_fd_ >= 0) ::close(in_place_fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const char* what, int error_number) {
  if (error_.empty()) {
    error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(error_number);
  }
}

bool OutputFile::write(std::string_view bytes) {
  if (!error_.empty() || stopped_) return false;
  while (!bytes.empty()) {
    if (g_ending_signal != 0) {
      stopped_ = true;
      return false;
    }
    const ssize_t written = ::write(fd_, bytes.data(), std::min(bytes.size(), kPiece));
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write", errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    size_ += written;
  }
  return true;
}

bool OutputFile::copy_staged() {
  // Room for the whole content first, so that a full disk or a file-size
  // limit is met before the file's first byte changes. A file system that
  // cannot reserve room is written without.
  if (size_ > old_size_ && ::fallocate(in_place_fd_, 0, 0, size_) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    fail("write", errno);
    return false;
  }
  // Once the file has begun to change, the copy runs to its end whatever
  // signal comes: a file cut short would be worse than one a moment late.
  std::vector<char> buffer(kPiece);
  for (off_t at = 0; at < size_;) {
    const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      fail("write", got < 0 ? errno : EIO);
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::pwrite(in_place_fd_, buffer.data() + done,
                                   static_cast<std::size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        fail("write", errno);
        return false;
      }
      done += put;
    }
    at += got;
  }
  if (::ftruncate(in_place_fd_, size_) != 0) {
    fail("write", errno);
    return false;
  }
  const int closed = ::close(in_place_fd_);
  in_place_fd_ = -1;
  if (closed != 0) fail("write", errno);
  return closed == 0;
}

bool OutputFile::commit() {
  if (!error_.empty() || stopped_) return false;
  if (in_place_fd_ >= 0) return copy_staged();
  if (fd_ >= 0) {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail("write", errno);
  }
  if (!error_.empty()) return false;
  if (!temporary_.empty()) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      fail("write", errno);
      return false;
    }
    temporary_.clear();
  }
  return true;
}

EndingSignals::EndingSignals() {
  g_ending_signal = 0;
  struct sigaction action {};
  action.sa_handler = record_ending_signal;
  // No SA_RESTART: a write blocked on a pipe returns, and the signal is
  // seen at once.
  sigfillset(&action.sa_mask);
  for (int i = 0; i < kCount; ++i) {
    // A signal ignored when the program started (nohup) stays ignored.
    if (::sigaction(kEndingSignals[i], nullptr, &previous_[i]) != 0 ||
        previous_[i].sa_handler == SIG_IGN) {
      continue;
    }
    installed_[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

EndingSignals::~EndingSignals() { restore(); }

int EndingSignals::recorded() { return g_ending_signal; }

void EndingSignals::restore() {
  for (int i = 0; i < kCount; ++i) {
    if (installed_[i]) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    installed_[i] = false;
  }
}

void EndingSignals::end_if_recorded() {
  restore();
  const int signal_number = g_ending_signal;
  if (signal_number == 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);  // not reached: the default action ends the process
}

}  // namespace kestor
