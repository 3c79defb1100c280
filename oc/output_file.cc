// Output files through a temporary file and rename(2).
#include "oc/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestor {

namespace {

/// True iff `path`, or a link on the way from it to its file, names a
/// stream of the process (/dev/stdout, /dev/fd/3, /proc/self/fd/1): the
/// file behind it may be regular, but it is the stream that is to be written.
bool names_a_stream(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    if (path.starts_with("/dev/") || path.starts_with("/proc/")) return true;
    char link[PATH_MAX];
    const ssize_t size = ::readlink(path.c_str(), link, sizeof link - 1);
    if (size < 0) return false;
    const std::string target(link, static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    path = target.starts_with('/') || slash == std::string::npos
               ? target
               : path.substr(0, slash + 1) + target;
  }
  return false;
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

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), target_(path_) {
  struct stat info {};
  const bool exists = ::stat(path_.c_str(), &info) == 0;
  if (exists && (!S_ISREG(info.st_mode) || names_a_stream(path_))) {
    // Written in place. A folder fails here with the reason the system gives.
    const int stream = own_stream(path_);
    if (stream >= 0) {
      fd_ = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
      if (fd_ >= 0) return;
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("open", errno);
    return;
  }
  if (exists) {
    // Through a link the file it leads to is replaced, and the link stays.
    char real[PATH_MAX];
    if (::realpath(path_.c_str(), real) != nullptr) target_ = real;
  }
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkstemp(buffer.data());
  if (fd_ < 0) {
    fail("open", errno);
    return;
  }
  temporary_ = buffer.data();
  // mkstemp makes the file private; the result gets the mode the old file
  // had, or the one a newly created file would get.
  mode_t mode = 0;
  if (exists) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::fail(const char* what, int error_number) {
  if (error_.empty()) {
    error_ = std::string("cannot ") + what + " " + path_ + ": " + std::strerror(error_number);
  }
}

bool OutputFile::write(std::string_view bytes) {
  if (!error_.empty()) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write", errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::commit() {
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

std::string write_output(const std::string& path, std::string_view content) {
  OutputFile file(path);
  if (file.write(content)) file.commit();
  return file.error();
}

}  // namespace kestor
