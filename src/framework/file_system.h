// Files in the data directory, with the numeric result codes the data-file
// messages are keyed on. Every system call goes through SysCalls, so a test
// can make any open, read, write, flush, rename or close fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace korveda {

enum ResultCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kInvalidFormat = 11,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kUnexpectedError = 1000,
};

/// Maps an errno value onto a result code; `fallback` for the errors that
/// only say "the read failed" or "the write failed".
int CodeFromErrno(int err, int fallback);

class SysCalls {
 public:
  virtual ~SysCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t Write(int fd, const void* buffer, size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int Stat(const char* path, struct stat* info);
  virtual int Fchmod(int fd, mode_t mode);
  // The lock file's own calls, apart from the data files' so that taking a
  // lock never counts as one of the table's file operations.
  virtual int OpenLockFile(const char* path, int flags, mode_t mode);
  /// An open-file-description lock of `type` (F_WRLCK, F_RDLCK) on the whole
  /// file, without waiting: 0, or -1 with errno (EAGAIN while another holds it).
  virtual int SetLock(int fd, short type);
  virtual int CloseLockFile(int fd);

  /// The process's real system calls.
  static SysCalls& Real();
};

class FileSystem {
 public:
  explicit FileSystem(std::string directory = ".", SysCalls& sys = SysCalls::Real())
      : directory_(std::move(directory)), sys_(sys) {}

  /// Reads the whole file; a result code.
  int ReadFile(std::string_view name, std::string& bytes);
  /// Replaces the file with the bytes, or leaves it as it was: the bytes go to
  /// a new file beside it, flushed to disk, then renamed over it.
  int WriteFile(std::string_view name, std::string_view bytes);
  /// Creates a new file with mode 0600 that must not exist yet.
  int CreateNewFile(std::string_view name, std::string_view bytes);
  /// Renames within the directory, replacing the target in one step.
  int Rename(std::string_view from, std::string_view to);
  int Remove(std::string_view name);
  bool Exists(std::string_view name);

  const std::string& directory() const { return directory_; }
  SysCalls& sys() { return sys_; }
  /// The path of a name in the directory.
  std::string PathOf(std::string_view name) const;

 private:
  int WriteAll(int fd, std::string_view bytes);
  void SyncDirectory();

  std::string directory_;
  SysCalls& sys_;
};

}  // namespace korveda
