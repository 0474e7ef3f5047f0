#include "files/file_system.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/file_system_internal.h"

namespace korveda {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

ResultCode CodeFromErrno(int err, ResultCode fallback) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // A socket, or a device without its driver, cannot be opened as a file.
    case ENXIO:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      return fallback;
  }
}

std::size_t MemorySource::Next(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size());
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

namespace {

// The bytes of an open file, read through SysCalls. A file that turns out
// longer than its bound while it is read (it grows, or its size said nothing)
// is stopped there.
class FileSource : public ByteSource {
 public:
  FileSource(SysCalls& sys, int fd, std::size_t max_bytes) : sys_(sys), fd_(fd), left_(max_bytes) {}
  std::size_t Next(char* buffer, std::size_t size) override {
    while (code_ == kOk && !ended_) {
      const ssize_t got = sys_.Read(fd_, buffer, size);
      if (got < 0) {
        if (errno != EINTR) code_ = kDiskReadError;
        continue;
      }
      if (got == 0) {
        ended_ = true;
        break;
      }
      const auto n = static_cast<std::size_t>(got);
      if (n > left_) {
        code_ = kInvalidFormat;
        break;
      }
      left_ -= n;
      return n;
    }
    return 0;
  }
  ResultCode code() const { return code_; }

 private:
  SysCalls& sys_;
  int fd_;
  std::size_t left_;
  ResultCode code_ = kOk;
  bool ended_ = false;
};

}  // namespace

std::string FileSystem::PathOf(std::string_view name) const {
  std::string path = directory_;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

ResultCode FileSystem::ReadStream(std::string_view name, std::size_t max_bytes,
                                  const std::function<ResultCode(ByteSource&)>& parse) {
  const std::string path = PathOf(name);
  // Opening never waits: a FIFO without a writer or a terminal opens at once
  // (and never becomes the controlling terminal), and is refused below.
  int fd = sys_.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0 && errno == ENOENT) {
    // A reference typed in other letters than the file's name still finds it.
    if (const auto other = FindIgnoringCase(name)) {
      fd = sys_.Open(PathOf(*other).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    } else {
      errno = ENOENT;
    }
  }
  if (fd < 0) return CodeOfFailedCall(errno, kDiskReadError);
  ResultCode code = kOk;
  struct stat info {};
  if (sys_.Fstat(fd, &info) != 0) {
    code = CodeOfFailedCall(errno, kDiskReadError);
  } else if (!S_ISREG(info.st_mode)) {
    code = kAccessDenied;
  } else if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    code = kInvalidFormat;
  } else {
    // Reads of a regular file wait for the disk like any other.
    const int flags = sys_.Fcntl(fd, F_GETFL, 0);
    if (flags < 0 || sys_.Fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) code = CodeOfFailedCall(errno, kDiskReadError);
  }
  if (code == kOk) {
    FileSource source(sys_, fd, max_bytes);
    code = parse(source);
    if (source.code() != kOk) code = source.code();
  }
  if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = kDiskReadError;
  return code;
}

Result<std::string> FileSystem::ReadFile(std::string_view name, std::size_t max_bytes) {
  std::string bytes;
  const ResultCode code = ReadStream(name, max_bytes, [&](ByteSource& source) {
    char buffer[65536];
    while (const std::size_t got = source.Next(buffer, sizeof buffer)) bytes.append(buffer, got);
    return kOk;
  });
  if (code != kOk) return code;
  return bytes;
}

ResultCode FileSystem::Remove(std::string_view name) {
  const std::string path = PathOf(name);
  if (sys_.Unlink(path.c_str()) != 0) return CodeFromErrno(errno);
  return kOk;
}

bool FileSystem::Exists(std::string_view name) {
  struct stat info {};
  const std::string path = PathOf(name);
  return sys_.Stat(path.c_str(), &info) == 0;
}

std::optional<std::string> FileSystem::FindIgnoringCase(std::string_view name) {
  std::vector<std::string> names;
  if (sys_.ListDirectory(directory_.empty() ? "." : directory_.c_str(), names) != 0) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  for (const std::string& entry : names) {
    // A file of the exact name that could not be opened is not replaced by another.
    if (entry == name) return std::nullopt;
    if (SameIgnoringCase(entry, name)) {
      found = entry;
      ++matches;
    }
  }
  if (matches != 1) return std::nullopt;
  return found;
}

}  // namespace korveda
