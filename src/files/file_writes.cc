// Writes to the directory: a file replaced in one step (written beside it,
// flushed and renamed over it, through its links), a new file, a rename and
// the backup of a data file.
#include <fcntl.h>
#include <unistd.h>

#include "files/file_system_internal.h"

namespace korveda {

namespace {

// File systems and kernels without unnamed files say so with one of these.
bool UnnamedFilesRefused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// An unnamed file that cannot be given a name (no /proc, no privilege for
// the descriptor itself) is written again under a temporary name.
bool LinkRefused(int err) { return err == ENOENT || err == EPERM || err == EOPNOTSUPP || err == EINVAL; }

// LinkIn's word that the file is to be written again under a temporary
// name: no result of any call.
constexpr auto kFallBack = static_cast<ResultCode>(-1);

}  // namespace

ResultCode FileSystem::WriteAll(int fd, std::string_view bytes) {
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

void FileSystem::SyncDirectory(const std::string& directory) {
  const int fd = sys_.Open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  sys_.Fsync(fd);
  sys_.Close(fd);
}

ResultCode FileSystem::CheckReplaceable(const Target& target) {
  // Only a regular file is replaced: a FIFO, a device or a directory under
  // the name stays what it is. A file without any write permission is the
  // user's "keep this", which root is held to as well, as editors hold it
  // without being told to force; otherwise the system decides who may write.
  if (!S_ISREG(target.info.st_mode) || (target.info.st_mode & 0222) == 0) return kAccessDenied;
  if (sys_.Access(target.path.c_str(), W_OK) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  return kOk;
}

ResultCode FileSystem::Fill(int fd, const Target& target, std::string_view bytes) {
  if (target.Keeps()) {
    // The owner first: a change of owner clears the set-id bits that the mode then puts back.
    if (sys_.Fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
      if (errno != EPERM) return CodeFromErrno(errno, kDiskWriteError);
      // Not the owner: the group at least, which a member of it may give,
      // so that a colleague's shared file stays readable by the group.
      if (sys_.Fchown(fd, static_cast<uid_t>(-1), target.info.st_gid) != 0) {
        if (errno != EPERM) return CodeFromErrno(errno, kDiskWriteError);
        // The new file would have this user's group: with the old mode, that
        // group would get the rights meant for the old one, and the old group
        // would lose them. Only where the group has the rights of everyone
        // else does the group not matter.
        const mode_t mode = target.info.st_mode;
        if (((mode >> 3) & 7) != (mode & 7)) return kAccessDenied;
      }
    }
    if (sys_.Fchmod(fd, target.info.st_mode & 07777) != 0) return CodeFromErrno(errno, kDiskWriteError);
  }
  ResultCode code = WriteAll(fd, bytes);
  if (code == kOk && sys_.Fsync(fd) != 0) code = CodeFromErrno(errno, kDiskWriteError);
  return code;
}

Result<std::string> FileSystem::LinkIn(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TempName(path);
    if (sys_.Linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return temp;
    // Without /proc, the descriptor itself (which takes a privilege).
    if (errno == ENOENT && sys_.Linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return temp;
    // A name that is taken (by chance, or by a neighbour who guessed): another.
    if (errno == EEXIST) continue;
    const int err = errno;
    return LinkRefused(err) ? kFallBack : CodeOfFailedCall(err, kDiskWriteError);
  }
  return kUnexpectedError;
}

ResultCode FileSystem::Finish(ResultCode code, const std::string& temp, const std::string& path,
                              const std::function<ResultCode()>& before_rename) {
  if (code == kOk && before_rename) code = before_rename();
  if (code == kOk && sys_.Rename(temp.c_str(), path.c_str()) != 0) code = CodeOfFailedCall(errno, kDiskWriteError);
  if (code != kOk) {
    if (!temp.empty()) sys_.Unlink(temp.c_str());
    return code;
  }
  SyncDirectory(DirectoryOf(path));
  return kOk;
}

ResultCode FileSystem::Replace(const Target& target, std::string_view bytes,
                               const std::function<ResultCode()>& before_rename) {
  const std::string directory = DirectoryOf(target.path);
  const mode_t mode = target.Keeps() ? target.info.st_mode & 07777 : 0666;
  // A file without a name, which the kernel removes if the process dies
  // before it is linked in just ahead of the rename.
  int fd = sys_.Open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0 && !UnnamedFilesRefused(errno)) return CodeOfFailedCall(errno, kDiskWriteError);
  if (fd >= 0) {
    ResultCode code = Fill(fd, target, bytes);
    Result<std::string> temp = code == kOk ? LinkIn(fd, target.path) : code;
    code = temp.code();
    if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = CodeFromErrno(errno, kDiskWriteError);
    if (code != kFallBack) return Finish(code, *temp, target.path, before_rename);
  }
  // A named temporary file, which a later save removes if this process dies.
  std::string temp;
  fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = TempName(target.path);
    fd = sys_.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return CodeOfFailedCall(errno, kDiskWriteError);
  }
  if (fd < 0) return kUnexpectedError;
  ResultCode code = Fill(fd, target, bytes);
  if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = CodeFromErrno(errno, kDiskWriteError);
  return Finish(code, temp, target.path, before_rename);
}

bool FileSystem::PlantedByAnother(const Target& target) {
  if (!target.exists || !(S_ISREG(target.info.st_mode) || S_ISFIFO(target.info.st_mode))) return false;
  if (target.info.st_uid == geteuid()) return false;
  bool shared = true;  // a directory that cannot be looked at counts as one others may write
  OthersMayWrite(DirectoryOf(target.path), shared);
  return shared;
}

ResultCode FileSystem::WriteFile(std::string_view name, std::string_view bytes,
                                 const std::function<ResultCode()>& before_rename) {
  const Result<Target> target = Resolve(PathOf(name));
  if (!target.ok()) return target.code();
  return Write(*target, bytes, Replacing::kAsTheOldFile, before_rename);
}

ResultCode FileSystem::WriteFile(std::string_view name, std::string_view bytes, Replacing replacing) {
  const Result<Target> target = Resolve(PathOf(name));
  if (!target.ok()) return target.code();
  return Write(*target, bytes, replacing, {});
}

ResultCode FileSystem::WriteFile(std::string_view name, std::string_view bytes, const Model& model,
                                 const std::function<ResultCode()>& before_rename) {
  Result<Target> target = Resolve(PathOf(name));
  if (!target.ok()) return target.code();
  if (!target->exists) {
    // The model's attributes as they are now, and only while it is the file
    // the caller means: another file put at its name passes on nothing.
    struct stat info {};
    if (sys_.Lstat(PathOf(model.name).c_str(), &info) != 0) {
      if (errno != ENOENT) return CodeOfFailedCall(errno, kDiskWriteError);
    } else if (S_ISREG(info.st_mode) && info.st_dev == model.device && info.st_ino == model.inode) {
      target->info = info;
      target->modelled = true;
    }
  }
  return Write(*target, bytes, Replacing::kAsTheOldFile, before_rename);
}

ResultCode FileSystem::Write(Target target, std::string_view bytes, Replacing replacing,
                             const std::function<ResultCode()>& before_rename) {
  if (replacing == Replacing::kByAnOutput && PlantedByAnother(target)) {
    // Whoever planted it may hold it open, or read the FIFO: the bytes go to
    // a new file of this user's, and the rename takes the name from theirs
    // (in a sticky directory, only where this user may remove theirs).
    if ((target.info.st_mode & 0222) == 0 || sys_.Access(target.path.c_str(), W_OK) != 0) return kAccessDenied;
    target = {target.path, false, {}};
  } else if (target.exists) {
    if (const ResultCode code = CheckReplaceable(target); code != kOk) return code;
  }
  RemoveLeftovers(target.path);
  return Replace(target, bytes, before_rename);
}

ResultCode FileSystem::CreateNewFile(std::string_view name, std::string_view bytes) {
  std::string path = PathOf(name);
  int links = 0;
  if (const ResultCode code = FollowDirectories(path, links); code != kOk) return code;
  const int fd = sys_.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno == EEXIST ? kAlreadyExists : CodeOfFailedCall(errno, kDiskWriteError);
  ResultCode code = WriteAll(fd, bytes);
  if (code == kOk && sys_.Fsync(fd) != 0) code = CodeFromErrno(errno, kDiskWriteError);
  if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = kDiskWriteError;
  if (code != kOk) {
    sys_.Unlink(path.c_str());
    return code;
  }
  SyncDirectory(DirectoryOf(path));
  return kOk;
}

ResultCode FileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string a = PathOf(from), b = PathOf(to);
  if (sys_.Rename(a.c_str(), b.c_str()) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  SyncDirectory(DirectoryOf(b));
  return kOk;
}

ResultCode FileSystem::Backup(std::string_view from, std::string_view to, std::size_t max_bytes, bool keep_data) {
  const std::string a = PathOf(from), b = PathOf(to);
  Target data{a, true, {}}, backup{b, true, {}};
  if (sys_.Lstat(a.c_str(), &data.info) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  if (sys_.Lstat(b.c_str(), &backup.info) != 0) {
    if (errno != ENOENT) return CodeOfFailedCall(errno, kDiskWriteError);
    backup.exists = false;
  }
  if (S_ISLNK(data.info.st_mode) || (backup.exists && S_ISLNK(backup.info.st_mode))) {
    // A rename would move a link away from its name, or put a file in the
    // place of the backup's link: the bytes go through the links instead,
    // where a save would follow them (the backup's link is checked by the write).
    if (S_ISLNK(data.info.st_mode))
      if (const Result<Target> source = Resolve(a); !source.ok()) return source.code();
    const Result<std::string> bytes = ReadFile(from, max_bytes);
    if (!bytes.ok()) return bytes.code();
    return WriteFile(to, *bytes);
  }
  // The data file is moved away only where it could be replaced.
  if (const ResultCode code = CheckReplaceable(data); code != kOk) return code;
  if (backup.exists)
    if (const ResultCode code = CheckReplaceable(backup); code != kOk) return code;
  if (keep_data) return LinkBackup(data, b, from, max_bytes);
  if (sys_.Rename(a.c_str(), b.c_str()) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  SyncDirectory(DirectoryOf(b));
  return kOk;
}

ResultCode FileSystem::LinkBackup(const Target& data, const std::string& to, std::string_view from,
                                  std::size_t max_bytes) {
  std::string temp;
  for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
    temp = TempName(to);
    if (sys_.Linkat(AT_FDCWD, data.path.c_str(), AT_FDCWD, temp.c_str(), 0) == 0) break;
    const int err = errno;
    temp.clear();
    if (err == EEXIST) continue;
    // No hard links here (or none of this file for this user): a copy that
    // keeps what the old file had, as the moved file would.
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == EXDEV) {
      const Result<std::string> bytes = ReadFile(from, max_bytes);
      if (!bytes.ok()) return bytes.code();
      return Replace(Target{to, true, data.info}, *bytes);
    }
    return CodeOfFailedCall(err, kDiskWriteError);
  }
  if (temp.empty()) return kUnexpectedError;
  return Finish(kOk, temp, to, {});
}

}  // namespace korveda
