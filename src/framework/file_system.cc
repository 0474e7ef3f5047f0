#include "framework/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korveda {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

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
int SysCalls::Lstat(const char* path, struct stat* info) { return ::lstat(path, info); }
int SysCalls::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int SysCalls::Fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
ssize_t SysCalls::Readlink(const char* path, char* buffer, size_t size) { return ::readlink(path, buffer, size); }
int SysCalls::Access(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }
int SysCalls::Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  return ::linkat(from_dir, from, to_dir, to, flags);
}
int SysCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysCalls::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SysCalls::Kill(pid_t pid, int signal) { return ::kill(pid, signal); }

int SysCalls::ListDirectory(const char* path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path);
  if (!dir) return -1;
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  errno = err;
  return err == 0 ? 0 : -1;
}

int SysCalls::OpenLockFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SysCalls::CloseLockFile(int fd) { return ::close(fd); }
int SysCalls::FstatLockFile(int fd, struct stat* info) { return ::fstat(fd, info); }
int SysCalls::LstatLockFile(const char* path, struct stat* info) { return ::lstat(path, info); }
int SysCalls::UnlinkLockFile(const char* path) { return ::unlink(path); }
int SysCalls::FchownLockFile(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SysCalls::FchmodLockFile(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int SysCalls::AccessForLock(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }
ssize_t SysCalls::Random(void* buffer, size_t size) { return ::getrandom(buffer, size, GRND_NONBLOCK); }

int SysCalls::WriteLockFile(int fd, std::string_view text) {
  if (::ftruncate(fd, 0) != 0) return -1;
  const ssize_t put = ::pwrite(fd, text.data(), text.size(), 0);
  if (put < 0) return -1;
  if (static_cast<std::size_t>(put) != text.size()) {
    errno = ENOSPC;
    return -1;
  }
  return 0;
}

ssize_t SysCalls::ReadLockFile(int fd, char* buffer, size_t size) { return ::pread(fd, buffer, size, 0); }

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
  int code() const { return code_; }

 private:
  SysCalls& sys_;
  int fd_;
  std::size_t left_;
  int code_ = kOk;
  bool ended_ = false;
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The process id in a temporary name of the file's saves, or 0 for any other
// name: ".<file>.tmp<pid>.<letters and digits>".
pid_t TempOwner(std::string_view name, std::string_view base) {
  const std::string prefix = "." + std::string(base) + ".tmp";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 9 || dot + 1 == name.size()) return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i < dot && (name[i] < '0' || name[i] > '9')) return 0;
    if (i > dot && !IsAlphanumeric(name[i])) return 0;
    if (i < dot) pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// Where the system gives no random bytes: the clock and a count, mixed, which
// a neighbour can still not read off the directory beforehand.
std::uint64_t FallbackRandom() {
  static std::uint64_t count = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                    (++count * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(getpid()) << 48);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// File systems and kernels without unnamed files say so with one of these.
bool UnnamedFilesRefused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// An unnamed file that cannot be given a name (no /proc, no privilege for
// the descriptor itself) is written again under a temporary name.
bool LinkRefused(int err) { return err == ENOENT || err == EPERM || err == EOPNOTSUPP || err == EINVAL; }

constexpr int kFallBack = -1;
constexpr int kMostLinks = 40;

}  // namespace

// The temporary name of a save of the file: the process's id in it tells a
// later save whether the process that left it still runs, and the random
// letters after it that no other user can choose the name beforehand and
// block the save with a file or a directory of their own.
std::string FileSystem::TempName(const std::string& path) {
  static constexpr char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[12];
  if (sys_.Random(bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) {
    for (std::size_t i = 0; i < sizeof bytes; i += 6) {
      const std::uint64_t x = FallbackRandom();
      for (std::size_t j = 0; j < 6 && i + j < sizeof bytes; ++j)
        bytes[i + j] = static_cast<unsigned char>(x >> (8 * j));
    }
  }
  std::string letters;
  for (const unsigned char b : bytes) letters += kLetters[b % 62];
  return DirectoryOf(path) + "/." + BaseOf(path) + ".tmp" + std::to_string(getpid()) + "." + letters;
}

std::string FileSystem::PathOf(std::string_view name) const {
  std::string path = directory_;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

int FileSystem::ReadStream(std::string_view name, std::size_t max_bytes, const std::function<int(ByteSource&)>& parse) {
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
  int code = kOk;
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

int FileSystem::ReadFile(std::string_view name, std::string& bytes, std::size_t max_bytes) {
  bytes.clear();
  const int code = ReadStream(name, max_bytes, [&](ByteSource& source) {
    char buffer[65536];
    while (const std::size_t got = source.Next(buffer, sizeof buffer)) bytes.append(buffer, got);
    return kOk;
  });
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

void FileSystem::SyncDirectory(const std::string& directory) {
  const int fd = sys_.Open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  sys_.Fsync(fd);
  sys_.Close(fd);
}

int FileSystem::ReadLink(const std::string& path, std::string& link) {
  char buffer[4096];
  const ssize_t got = sys_.Readlink(path.c_str(), buffer, sizeof buffer);
  if (got < 0) return CodeOfFailedCall(errno, kDiskWriteError);
  if (static_cast<std::size_t>(got) == sizeof buffer) return CodeFromErrno(ENAMETOOLONG, 0);
  link.assign(buffer, static_cast<std::size_t>(got));
  return kOk;
}

int FileSystem::FollowDirectories(std::string& path, int& links) {
  // The kernel would follow every link among the directories of the path
  // itself; each one is judged here by the same rule first.
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  auto join = [](const std::string& a, const std::string& b) {
    return a.empty() ? b : a.back() == '/' ? a + b : a + "/" + b;
  };
  std::string prefix = !path.empty() && path.front() == '/' ? "/" : "";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string next = join(prefix, parts[i]);
    if (parts[i] == "." || parts[i] == "..") {
      prefix = next;
      continue;
    }
    struct stat info {};
    if (sys_.Lstat(next.c_str(), &info) != 0) {
      // A directory that is not there: the file's own look reports it.
      if (errno == ENOENT || errno == ENOTDIR) return kOk;
      return CodeOfFailedCall(errno, kDiskWriteError);
    }
    if (!S_ISLNK(info.st_mode)) {
      prefix = next;
      continue;
    }
    if (const int code = CheckFollowable(next, info); code != kOk) return code;
    if (++links > kMostLinks) return CodeFromErrno(ELOOP, 0);
    std::string link;
    if (const int code = ReadLink(next, link); code != kOk) return code;
    std::string rest;
    for (std::size_t j = i + 1; j < parts.size(); ++j) rest = join(rest, parts[j]);
    path = join(!link.empty() && link.front() == '/' ? link : join(prefix.empty() ? "." : prefix, link), rest);
    return FollowDirectories(path, links);
  }
  return kOk;
}

int FileSystem::Resolve(std::string path, Target& target) {
  int links = 0;
  for (;;) {
    if (const int code = FollowDirectories(path, links); code != kOk) return code;
    struct stat info {};
    if (sys_.Lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return CodeOfFailedCall(errno, kDiskWriteError);
      // A name that does not exist yet (a link may point at one): a new file.
      target = {path, false, {}};
      return kOk;
    }
    if (!S_ISLNK(info.st_mode)) {
      target = {path, true, info};
      return kOk;
    }
    if (const int code = CheckFollowable(path, info); code != kOk) return code;
    if (++links > kMostLinks) return CodeFromErrno(ELOOP, 0);
    std::string link;
    if (const int code = ReadLink(path, link); code != kOk) return code;
    path = !link.empty() && link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
  }
}

int FileSystem::CheckFollowable(const std::string& path, const struct stat& info) {
  // The kernel's rule for links in sticky directories, applied whether or not
  // the system has it on, and to root too: in a directory where anyone may
  // put a file, a link from another user would make this process write where
  // that user chose. "dir/." is the directory itself even when its own name
  // is a link.
  struct stat directory {};
  if (sys_.Lstat((DirectoryOf(path) + "/.").c_str(), &directory) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  if (shared && info.st_uid != geteuid() && info.st_uid != directory.st_uid) return kAccessDenied;
  return kOk;
}

int FileSystem::CheckReplaceable(const Target& target) {
  // Only a regular file is replaced: a FIFO, a device or a directory under
  // the name stays what it is. A file without any write permission is the
  // user's "keep this", which root is held to as well, as editors hold it
  // without being told to force; otherwise the system decides who may write.
  if (!S_ISREG(target.info.st_mode) || (target.info.st_mode & 0222) == 0) return kAccessDenied;
  if (sys_.Access(target.path.c_str(), W_OK) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  return kOk;
}

int FileSystem::Fill(int fd, const Target& target, std::string_view bytes) {
  if (target.exists) {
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
  int code = WriteAll(fd, bytes);
  if (code == kOk && sys_.Fsync(fd) != 0) code = CodeFromErrno(errno, kDiskWriteError);
  return code;
}

int FileSystem::LinkIn(int fd, const std::string& path, std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = TempName(path);
    if (sys_.Linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return kOk;
    // Without /proc, the descriptor itself (which takes a privilege).
    if (errno == ENOENT && sys_.Linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return kOk;
    // A name that is taken (by chance, or by a neighbour who guessed): another.
    if (errno == EEXIST) continue;
    const int err = errno;
    temp.clear();
    return LinkRefused(err) ? kFallBack : CodeOfFailedCall(err, kDiskWriteError);
  }
  temp.clear();
  return kUnexpectedError;
}

int FileSystem::Finish(int code, const std::string& temp, const std::string& path) {
  if (code == kOk && sys_.Rename(temp.c_str(), path.c_str()) != 0) code = CodeOfFailedCall(errno, kDiskWriteError);
  if (code != kOk) {
    if (!temp.empty()) sys_.Unlink(temp.c_str());
    return code;
  }
  SyncDirectory(DirectoryOf(path));
  return kOk;
}

int FileSystem::Replace(const Target& target, std::string_view bytes) {
  const std::string directory = DirectoryOf(target.path);
  const mode_t mode = target.exists ? target.info.st_mode & 07777 : 0666;
  // A file without a name, which the kernel removes if the process dies
  // before it is linked in just ahead of the rename.
  int fd = sys_.Open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0 && !UnnamedFilesRefused(errno)) return CodeOfFailedCall(errno, kDiskWriteError);
  if (fd >= 0) {
    std::string temp;
    int code = Fill(fd, target, bytes);
    if (code == kOk) code = LinkIn(fd, target.path, temp);
    if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = CodeFromErrno(errno, kDiskWriteError);
    if (code != kFallBack) return Finish(code, temp, target.path);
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
  int code = Fill(fd, target, bytes);
  if (sys_.Close(fd) != 0 && code == kOk && errno != EINTR) code = CodeFromErrno(errno, kDiskWriteError);
  return Finish(code, temp, target.path);
}

void FileSystem::RemoveLeftovers(const std::string& path) {
  const std::string directory = DirectoryOf(path), base = BaseOf(path);
  std::vector<std::string> names;
  if (sys_.ListDirectory(directory.c_str(), names) != 0) return;
  for (const std::string& name : names) {
    const pid_t owner = TempOwner(name, base);
    if (owner <= 0) continue;
    // This process saves one file at a time, so its own names are left
    // overs too; another process that still runs (EPERM: one of another
    // user) may be in the middle of its save.
    if (owner != getpid() && (sys_.Kill(owner, 0) == 0 || errno != ESRCH)) continue;
    sys_.Unlink((directory + "/" + name).c_str());
  }
}

int FileSystem::WriteFile(std::string_view name, std::string_view bytes) {
  Target target;
  if (const int code = Resolve(PathOf(name), target); code != kOk) return code;
  if (target.exists)
    if (const int code = CheckReplaceable(target); code != kOk) return code;
  RemoveLeftovers(target.path);
  return Replace(target, bytes);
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
  SyncDirectory(DirectoryOf(path));
  return kOk;
}

int FileSystem::Rename(std::string_view from, std::string_view to) {
  const std::string a = PathOf(from), b = PathOf(to);
  if (sys_.Rename(a.c_str(), b.c_str()) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  SyncDirectory(DirectoryOf(b));
  return kOk;
}

int FileSystem::Backup(std::string_view from, std::string_view to, std::size_t max_bytes) {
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
    Target source;
    if (S_ISLNK(data.info.st_mode))
      if (const int code = Resolve(a, source); code != kOk) return code;
    std::string bytes;
    if (const int code = ReadFile(from, bytes, max_bytes); code != kOk) return code;
    return WriteFile(to, bytes);
  }
  // The data file is moved away only where it could be replaced.
  if (const int code = CheckReplaceable(data); code != kOk) return code;
  if (backup.exists)
    if (const int code = CheckReplaceable(backup); code != kOk) return code;
  if (sys_.Rename(a.c_str(), b.c_str()) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  SyncDirectory(DirectoryOf(b));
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
