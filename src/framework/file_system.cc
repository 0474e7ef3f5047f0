#include "framework/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korveda {

int CodeFromErrno(int err, int fallback) {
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
      return fallback ? fallback : kUnexpectedError;
  }
}

namespace {

// An open or a rename that fails with EIO failed at the disk: the table's
// read or write error says so. Other errors not in the table stay unexpected.
int CodeOfFailedCall(int err, int disk_error) { return err == EIO ? disk_error : CodeFromErrno(err, 0); }

}  // namespace

int SysCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SysCalls::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t SysCalls::Write(int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); }
int SysCalls::Fsync(int fd) { return ::fsync(fd); }
int SysCalls::Close(int fd) { return ::close(fd); }
int SysCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int SysCalls::Unlink(const char* path) { return ::unlink(path); }
int SysCalls::Stat(const char* path, struct stat* info) { return ::stat(path, info); }
int SysCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysCalls::OpenLockFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SysCalls::CloseLockFile(int fd) { return ::close(fd); }

int SysCalls::SetLock(int fd, short type) {
  // Not flock: an open-file-description lock is one that NFS hands to the
  // server as a record lock, where older clients keep flock to themselves.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

SysCalls& SysCalls::Real() {
  static SysCalls real;
  return real;
}

std::string FileSystem::PathOf(std::string_view name) const {
  std::string path = directory_;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

int FileSystem::ReadFile(std::string_view name, std::string& bytes) {
  const std::string path = PathOf(name);
  const int fd = sys_.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return CodeOfFailedCall(errno, kDiskReadError);
  bytes.clear();
  char buffer[65536];
  int code = kOk;
  for (;;) {
    const ssize_t got = sys_.Read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      code = errno == EISDIR ? kAccessDenied : kDiskReadError;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = kDiskReadError;
  if (code != kOk) bytes.clear();
  return code;
}

int FileSystem::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = sys_.Write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return CodeFromErrno(errno, kDiskWriteError);
    }
    if (put == 0) return kDiskWriteError;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return kOk;
}

void FileSystem::SyncDirectory() {
  const std::string dir = directory_.empty() ? "." : directory_;
  const int fd = sys_.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  sys_.Fsync(fd);
  sys_.Close(fd);
}

int FileSystem::WriteFile(std::string_view name, std::string_view bytes) {
  const std::string path = PathOf(name);
  struct stat old {};
  mode_t mode = 0666;
  bool had_file = false;
  if (sys_.Stat(path.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return kAccessDenied;
    mode = old.st_mode & 07777;
    had_file = true;
  }
  // A new name beside the file; a name left by an earlier crash is skipped.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = PathOf("." + std::string(name) + ".tmp" + std::to_string(getpid()) + "." + std::to_string(attempt));
    fd = sys_.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return CodeOfFailedCall(errno, kDiskWriteError);
  }
  if (fd < 0) return kUnexpectedError;
  int code = kOk;
  if (had_file) sys_.Fchmod(fd, mode);
  code = WriteAll(fd, bytes);
  if (code == kOk && sys_.Fsync(fd) != 0) code = CodeFromErrno(errno, kDiskWriteError);
  if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = CodeFromErrno(errno, kDiskWriteError);
  if (code == kOk && sys_.Rename(temp.c_str(), path.c_str()) != 0) code = CodeOfFailedCall(errno, kDiskWriteError);
  if (code != kOk) {
    sys_.Unlink(temp.c_str());
    return code;
  }
  SyncDirectory();
  return kOk;
}

int FileSystem::CreateNewFile(std::string_view name, std::string_view bytes) {
  const std::string path = PathOf(name);
  const int fd = sys_.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno == EEXIST ? -EEXIST : CodeOfFailedCall(errno, kDiskWriteError);
  int code = WriteAll(fd, bytes);
  if (code == kOk && sys_.Fsync(fd) != 0) code = CodeFromErrno(errno, kDiskWriteError);
  if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = kDiskWriteError;
  if (code != kOk) {
    sys_.Unlink(path.c_str());
    return code;
  }
  SyncDirectory();
  return kOk;
}

int FileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string a = PathOf(from), b = PathOf(to);
  if (sys_.Rename(a.c_str(), b.c_str()) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  SyncDirectory();
  return kOk;
}

int FileSystem::Remove(std::string_view name) {
  const std::string path = PathOf(name);
  if (sys_.Unlink(path.c_str()) != 0) return CodeFromErrno(errno, 0);
  return kOk;
}

bool FileSystem::Exists(std::string_view name) {
  struct stat info {};
  const std::string path = PathOf(name);
  return sys_.Stat(path.c_str(), &info) == 0;
}

}  // namespace korveda
