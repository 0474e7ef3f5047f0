// Files in the data directory, with the numeric result codes the data-file
// messages are keyed on. Every system call goes through SysCalls, so a test
// can make any of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // A new file's name is taken already: no text of its own, the caller
  // tries another name. Numbered as the errno it stands for.
  kAlreadyExists = -EEXIST,
};

/// What a call that can fail gives back: its result code and, on kOk, the
/// value it was called for (a default one after a failure).
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(ResultCode code) : code_(code) {}
  Result(T value) : value_(std::move(value)) {}
  ResultCode code() const { return code_; }
  bool ok() const { return code_ == kOk; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  ResultCode code_ = kOk;
  T value_{};
};

/// True when the names are the same but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

/// Maps an errno value onto a result code; `fallback` for the errors that
/// only say "the read failed" or "the write failed".
ResultCode CodeFromErrno(int err, ResultCode fallback = kUnexpectedError);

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
  virtual int Lstat(const char* path, struct stat* info);
  virtual int Fstat(int fd, struct stat* info);
  virtual int Fcntl(int fd, int command, int argument);
  virtual ssize_t Readlink(const char* path, char* buffer, size_t size);
  /// Whether the process may reach the path in `mode` (R_OK, W_OK...), by its effective ids.
  virtual int Access(const char* path, int mode);
  virtual int Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Kill(pid_t pid, int signal);
  /// The names in a directory, "." and ".." left out; -1 with errno when it cannot be read.
  virtual int ListDirectory(const char* path, std::vector<std::string>& names);
  // The lock file's own calls, apart from the data files' so that taking a
  // lock never counts as one of the table's file operations.
  virtual int OpenLockFile(const char* path, int flags, mode_t mode);
  /// An open-file-description lock of `type` (F_WRLCK, F_RDLCK) on the whole
  /// file, without waiting: 0, or -1 with errno (EAGAIN while another holds it).
  virtual int SetLock(int fd, short type);
  virtual int CloseLockFile(int fd);
  virtual int FstatLockFile(int fd, struct stat* info);
  virtual int LstatLockFile(const char* path, struct stat* info);
  virtual int UnlinkLockFile(const char* path);
  virtual int FchownLockFile(int fd, uid_t owner, gid_t group);
  virtual int FchmodLockFile(int fd, mode_t mode);
  /// Replaces the lock file's text: 0, or -1 with errno.
  virtual int WriteLockFile(int fd, std::string_view text);
  /// Up to `size` bytes from the start of the lock file.
  virtual ssize_t ReadLockFile(int fd, char* buffer, size_t size);
  /// Whether this process may reach the data file in `mode`, by its effective
  /// ids: the lock's question whether this copy may write it.
  virtual int AccessForLock(const char* path, int mode);
  /// Random bytes, for names nobody can foresee: how many, or -1 with errno.
  virtual ssize_t Random(void* buffer, size_t size);

  /// The process's real system calls.
  static SysCalls& Real();
};

/// A file's bytes, handed out a block at a time so that no reader needs the
/// whole file in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Up to `size` bytes into `buffer`; 0 at the end of the bytes, and after a
  /// failure, which whoever made the source reports.
  virtual std::size_t Next(char* buffer, std::size_t size) = 0;
};

/// The bytes of a string as a ByteSource.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Next(char* buffer, std::size_t size) override;

 private:
  std::string_view bytes_;
};

class FileSystem {
 public:
  explicit FileSystem(std::string directory = ".", SysCalls& sys = SysCalls::Real())
      : directory_(std::move(directory)), sys_(sys) {}

  /// Opens the file without waiting on it and hands its bytes to `parse`,
  /// whose code is the result unless reading fails. Anything but a regular
  /// file (a FIFO, a terminal, a socket, a device, a directory) is refused
  /// with kAccessDenied before a byte is read, and a file of more than
  /// `max_bytes` with kInvalidFormat. When the name is missing and one other
  /// file matches it ignoring case, that file is read.
  ResultCode ReadStream(std::string_view name, std::size_t max_bytes,
                        const std::function<ResultCode(ByteSource&)>& parse);
  /// Reads the whole file, by ReadStream.
  Result<std::string> ReadFile(std::string_view name, std::size_t max_bytes = SIZE_MAX);
  /// How WriteFile treats a file that is already at the name.
  enum class Replacing {
    /// The new file keeps the old one's owner, group and mode: a save.
    kAsTheOldFile,
    /// Likewise, but a regular file or FIFO of another user in a directory
    /// that others may write gives way to a file of this user's with the
    /// umask's mode, where this user may write it and the directory lets
    /// the rename replace it: an output whose bytes must not go to whoever
    /// planted the name.
    kByAnOutput,
  };
  /// Replaces the file with the bytes, or leaves it as it was: the bytes go to
  /// a new file in the same directory, flushed to disk, then renamed over it.
  /// A symbolic link is followed and stays: its target is replaced; but in a
  /// directory that another user may write (sticky or not, a group's or
  /// everyone's), only a link of this user's or root's is followed, any
  /// other is refused with kAccessDenied. A file the user cannot write, or
  /// that is not a regular file, is refused with kAccessDenied. The new file
  /// keeps the old one's owner where the process may set it, its group where
  /// the process may set that (a member of the group may), and its mode;
  /// where the group cannot be kept and the mode gives the group other rights
  /// than everyone else, the save is refused with kAccessDenied rather than
  /// hand those rights to another group. The new file's temporary name is
  /// random. Temporary files of earlier saves of the file whose process is
  /// gone are removed.
  /// Where given, `before_rename` runs once the new file is complete and on
  /// disk, just before the rename that puts it in place; a code of its other
  /// than kOk is the result, and the file stays as it was.
  ResultCode WriteFile(std::string_view name, std::string_view bytes,
                       const std::function<ResultCode()>& before_rename = {});
  /// WriteFile, replacing the old file as `replacing` says.
  ResultCode WriteFile(std::string_view name, std::string_view bytes, Replacing replacing);
  /// A regular file of the directory, known by its device and inode, whose
  /// owner, group and mode a new file takes: the old data file that a backup
  /// moved away, so that the save after it keeps what a save over it keeps.
  struct Model {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
  };
  /// WriteFile; where the name is not there, the new file takes the owner,
  /// group and mode of `model` by the same rules as of an old file, while the
  /// model is still that file (otherwise it is written as any new file).
  ResultCode WriteFile(std::string_view name, std::string_view bytes, const Model& model,
                       const std::function<ResultCode()>& before_rename = {});
  /// Creates a new file with mode 0600 that must not exist yet
  /// (kAlreadyExists where it does); a link among its directories is
  /// followed only where WriteFile would follow it.
  ResultCode CreateNewFile(std::string_view name, std::string_view bytes);
  /// Renames within the directory, replacing the target in one step.
  ResultCode Rename(std::string_view from, std::string_view to);
  /// Moves the data file to the backup name, replacing an older backup in one
  /// step; neither may be a file the user cannot write. Where either name is a
  /// symbolic link, the data file's bytes (at most `max_bytes`) are copied to
  /// the backup through its link instead, and both links stay; a link that
  /// WriteFile would not follow is refused with kAccessDenied, either side.
  /// With `keep_data` the data file stays where it is: the backup becomes a
  /// second name of it (a hard link, renamed over the old backup in one
  /// step), or a copy with its owner, group and mode where the file system
  /// makes no such link.
  ResultCode Backup(std::string_view from, std::string_view to, std::size_t max_bytes, bool keep_data = false);
  ResultCode Remove(std::string_view name);
  bool Exists(std::string_view name);
  /// When the directory has no entry of this exact name, the one entry that
  /// equals it ignoring ASCII case; nothing when there is none or several.
  std::optional<std::string> FindIgnoringCase(std::string_view name);

  const std::string& directory() const { return directory_; }
  SysCalls& sys() { return sys_; }
  /// The path of a name in the directory.
  std::string PathOf(std::string_view name) const;

  /// The file a name stands for, after its symbolic links.
  struct Target {
    std::string path;
    bool exists = false;
    struct stat info {};
    /// info is a model's, for a file that does not exist yet.
    bool modelled = false;
    /// Whether the new file takes the owner, group and mode of info.
    bool Keeps() const { return exists || modelled; }
  };
  /// Where the name leads, its links followed only where WriteFile would
  /// follow them (kAccessDenied for any other).
  Result<Target> Find(std::string_view name) { return Resolve(PathOf(name)); }
  /// Whether the file is another user's regular file or FIFO in a directory
  /// that others may write: one whose bytes WriteFile's kByAnOutput does not
  /// keep, and that an output never writes into.
  bool PlantedByAnother(const Target& target);

 private:
  ResultCode Write(Target target, std::string_view bytes, Replacing replacing,
                   const std::function<ResultCode()>& before_rename);
  Result<Target> Resolve(std::string path);
  /// Whether a user other than this one (root aside) may write the directory.
  ResultCode OthersMayWrite(const std::string& directory, bool& shared);
  /// kOk when a save may follow the link at `path` (with `info` its lstat).
  ResultCode CheckFollowable(const std::string& path, const struct stat& info);
  /// The path with the links among its directories followed, each only where
  /// CheckFollowable lets it; `links` counts the links followed.
  ResultCode FollowDirectories(std::string& path, int& links);
  Result<std::string> ReadLink(const std::string& path);
  ResultCode CheckReplaceable(const Target& target);
  ResultCode Replace(const Target& target, std::string_view bytes,
                     const std::function<ResultCode()>& before_rename = {});
  ResultCode Fill(int fd, const Target& target, std::string_view bytes);
  /// The unnamed file under a temporary name, which is the value.
  Result<std::string> LinkIn(int fd, const std::string& path);
  ResultCode Finish(ResultCode code, const std::string& temp, const std::string& path,
                    const std::function<ResultCode()>& before_rename);
  /// The backup `to` as a second name of the data file `from` (lstat `data`).
  ResultCode LinkBackup(const Target& data, const std::string& to, std::string_view from, std::size_t max_bytes);
  void RemoveLeftovers(const std::string& path);
  ResultCode WriteAll(int fd, std::string_view bytes);
  void SyncDirectory(const std::string& directory);
  /// A temporary name for a save of the file at `path`: the pid, then random letters.
  std::string TempName(const std::string& path);

  std::string directory_;
  SysCalls& sys_;
};

}  // namespace korveda
