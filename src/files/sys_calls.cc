// The process's real system calls, which a test's SysCalls overrides to make any of them fail.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_system.h"

namespace korveda {

int SysCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SysCalls::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t SysCalls::Write(int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); }
int SysCalls::Fsync(int fd) { return ::fsync(fd); }
int SysCalls::Close(int fd) { return ::close(fd); }
int SysCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int SysCalls::Unlink(const char* path) { return ::unlink(path); }
int SysCalls::Stat(const char* path, struct stat* info) { return ::stat(path, info); }
int SysCalls::Lstat(const char* path, struct stat* info) { return ::lstat(path, info); }
int SysCalls::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int SysCalls::Fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
ssize_t SysCalls::Readlink(const char* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); }
// Checks with the effective ids, as an open would; plain access() would ask for the real ids,
// which differ in a set-id program.
int SysCalls::Access(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }
int SysCalls::Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  return ::linkat(from_dir, from, to_dir, to, flags);
}
int SysCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysCalls::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SysCalls::Kill(pid_t pid, int signal) { return ::kill(pid, signal); }

// Returns 0, or -1 with errno set. If the directory can't be opened, names keeps its old content;
// if reading breaks off midway, it holds the entries read so far.
int SysCalls::ListDirectory(const char* path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path);
  if (!dir) return -1;
  names.clear();
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Kept across closedir, which may change errno.
  const int err = errno;
  ::closedir(dir);
  errno = err;
  return err == 0 ? 0 : -1;
}

// The lock file's calls have methods of their own, so an override can fail one of them while the
// data file's calls still work.
int SysCalls::OpenLockFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SysCalls::CloseLockFile(int fd) { return ::close(fd); }
int SysCalls::FstatLockFile(int fd, struct stat* info) { return ::fstat(fd, info); }
int SysCalls::LstatLockFile(const char* path, struct stat* info) { return ::lstat(path, info); }
int SysCalls::UnlinkLockFile(const char* path) { return ::unlink(path); }
int SysCalls::FchownLockFile(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SysCalls::FchmodLockFile(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysCalls::AccessForLock(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }
// Fails rather than waits while the system's random pool isn't ready; TempName then falls back to
// the clock.
ssize_t SysCalls::Random(void* buffer, size_t size) { return ::getrandom(buffer, size, GRND_NONBLOCK); }

// Replaces the whole content: the file is emptied first, so a shorter text leaves no tail of a
// longer one. If the write then fails, the old text is already gone.
int SysCalls::WriteLockFile(int fd, std::string_view text) {
  if (::ftruncate(fd, 0) != 0) return -1;
  const ssize_t put = ::pwrite(fd, text.data(), text.size(), 0);
  if (put < 0) return -1;
  if (static_cast<std::size_t>(put) != text.size()) {
    // A short write sets no errno, so 12 of 20 bytes written is reported as a full disk.
    errno = ENOSPC;
    return -1;
  }
  return 0;
}

ssize_t SysCalls::ReadLockFile(int fd, char* buffer, size_t size) { return ::pread(fd, buffer, size, 0); }

// Doesn't wait: a conflicting lock gives -1 at once. The lock belongs to the open file
// description, so closing another descriptor from a separate open of the file doesn't drop it.
int SysCalls::SetLock(int fd, short type) {
  // Not flock: an open-file-description lock is one that NFS hands to the
  // server as a record lock, where older clients keep flock to themselves.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // Length 0 reaches to the end of the file however it grows, so rewriting the text leaves the
  // lock whole.
  lock.l_len = 0;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

SysCalls& SysCalls::Real() {
  static SysCalls real;
  return real;
}

}  // namespace korveda
