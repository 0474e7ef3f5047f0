#include "files/file_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "base/utf8.h"

namespace korveda {

namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Tries at a name whose file keeps being removed or replaced under it.
constexpr int kMostTries = 20;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Only a plain file of one name is a lock file: a FIFO or a device would be
// written to, and a second name would make the holder line land in a file
// somewhere else.
bool IsLockFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

// A user as the holder line names one: the account's name, else "uid N".
std::string UserName(uid_t uid) {
  if (const passwd* entry = getpwuid(uid); entry && entry->pw_name && entry->pw_name[0]) return entry->pw_name;
  return "uid " + std::to_string(uid);
}

// The holder line: user, host, process and since when, in UTC.
std::string HolderLine() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) std::snprintf(host, sizeof host, "%s", "this host");
  char since[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc)) std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return UserName(geteuid()) + " on " + host + " (pid " + std::to_string(getpid()) + ") since " + since + "\n";
}

// Who holds the lock, to show the copy that is refused: the lock file's
// owner as the file system has it, and the host and process its first line
// names only where that line is the owner's own (anyone who may write the
// file could write any name into it). No time, and every control character
// a blank, so a neighbour's file cannot drive the terminal.
std::string HolderReason(SysCalls& sys, int fd) {
  struct stat info {};
  if (sys.FstatLockFile(fd, &info) != 0) return {};
  const std::string owner = UserName(info.st_uid);
  char buffer[512];
  const ssize_t got = sys.ReadLockFile(fd, buffer, sizeof buffer);
  std::string_view line(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  line = line.substr(0, line.find('\n'));
  if (const std::size_t since = line.rfind(" since "); since != std::string_view::npos) line = line.substr(0, since);
  const std::string claimed = owner + " on ";
  if (line.substr(0, claimed.size()) != claimed) return utf8::BlankControls("held by " + owner);
  std::string shown = utf8::BlankControls(line);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return "held by " + shown;
}

}  // namespace

/// One open lock file with its lock; the last holder removes the file's name,
/// then closes it, which ends the lock.
struct FileLock::Held {
  Held(SysCalls* calls, int descriptor, std::string name, const struct stat& info)
      : sys(calls), fd(descriptor), path(std::move(name)), file(info) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    // Still locked, so no other copy can be holding the name meanwhile; one
    // that opened the file before it went finds it gone once it has the lock.
    struct stat now {};
    if (sys->LstatLockFile(path.c_str(), &now) == 0 && SameFile(now, file)) sys->UnlinkLockFile(path.c_str());
    sys->CloseLockFile(fd);
  }
  SysCalls* sys;
  int fd;
  std::string path;
  struct stat file;
};

namespace {

// The locks this process holds, by lock file path: a second lock of the same
// file in this process shares the first, where a second open file of its own
// would be refused by the first.
std::mutex g_mutex;
std::map<std::string, std::weak_ptr<FileLock::Held>>& HeldLocks() {
  static std::map<std::string, std::weak_ptr<FileLock::Held>> held;
  return held;
}

// The errors of a directory that takes no new file.
bool NoNewFile(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ENOSPC || err == EDQUOT; }

enum class Cleared { Gone, Held, Kept };

// A lock file this user may not write (one that an earlier copy of another
// user left, made by its umask): it is removed when no copy holds it and the
// directory lets this user remove it, so that the next try makes a new one.
Cleared ClearAway(SysCalls& sys, const std::string& path, std::string& holder) {
  const int fd = sys.OpenLockFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT ? Cleared::Gone : Cleared::Kept;
  Cleared result = Cleared::Kept;
  struct stat info {
  }, now{};
  if (sys.FstatLockFile(fd, &info) == 0 && IsLockFile(info)) {
    // A read lock keeps out any copy that would lock it while it goes.
    if (sys.SetLock(fd, F_RDLCK) != 0) {
      if (errno == EAGAIN || errno == EACCES) {
        holder = HolderReason(sys, fd);
        result = Cleared::Held;
      }
    } else if (sys.LstatLockFile(path.c_str(), &now) != 0) {
      result = Cleared::Gone;
    } else if (SameFile(now, info) && sys.UnlinkLockFile(path.c_str()) == 0) {
      result = Cleared::Gone;
    }
  }
  sys.CloseLockFile(fd);
  return result;
}

}  // namespace

std::string LockFileName(std::string_view data_name) { return "." + std::string(data_name) + std::string(kLockSuffix); }

bool IsLockFileName(std::string_view name) {
  return name.size() > 1 + kLockSuffix.size() && name.front() == '.' &&
         name.substr(name.size() - kLockSuffix.size()) == kLockSuffix;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    held_ = std::move(other.held_);
    directory_ = std::move(other.directory_);
    data_name_ = std::move(other.data_name_);
    holder_ = std::move(other.holder_);
  }
  return *this;
}

namespace {

// The data file as its lock sees it.
struct DataFileState {
  bool exists = false;
  struct stat info {};
  /// A copy that may only read the data file cannot save over it: it keeps
  /// nobody out (a file without any write permission is kept from root too).
  bool read_only = false;
};

DataFileState LookAtDataFile(SysCalls& sys, const std::string& data_path) {
  DataFileState data;
  data.exists = sys.Stat(data_path.c_str(), &data.info) == 0 && S_ISREG(data.info.st_mode);
  data.read_only = data.exists && ((data.info.st_mode & 0222) == 0 || sys.AccessForLock(data_path.c_str(), W_OK) != 0);
  return data;
}

// What one try at the lock file came to: the lock, another try, or the code to return.
struct Attempt {
  enum class Step { Held, Again, Done } step = Step::Done;
  ResultCode code = kOk;
  std::shared_ptr<FileLock::Held> held;
};

Attempt Done(ResultCode code) { return {Attempt::Step::Done, code, nullptr}; }
Attempt Again() { return {Attempt::Step::Again, kOk, nullptr}; }

// The lock file at the path opened, made new where there is none: its
// descriptor, or what came of the try instead.
struct OpenedLockFile {
  int fd = -1;
  bool created = true;
  Attempt instead;
};

OpenedLockFile OpenLockFileAt(SysCalls& sys, const std::string& path, std::string& holder) {
  OpenedLockFile opened;
  // A new file takes the umask's mode until it is locked; the data file's group and mode follow.
  opened.fd = sys.OpenLockFile(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
  int err = opened.fd < 0 ? errno : 0;
  if (opened.fd < 0 && err != EEXIST && NoNewFile(err)) {
    // Nothing at the name, and none can be put there: no lock to be had.
    // Some file systems say so of a name that is there all the same.
    struct stat there {};
    if (sys.LstatLockFile(path.c_str(), &there) != 0) return {-1, false, Done(kOk)};
    err = EEXIST;
  }
  if (opened.fd < 0 && err == EEXIST) {
    opened.created = false;
    opened.fd = sys.OpenLockFile(path.c_str(), kOpenFlags, 0);
    err = opened.fd < 0 ? errno : 0;
    if (opened.fd < 0 && err == ENOENT) return {-1, false, Again()};
    if (opened.fd < 0 && (err == EACCES || err == EPERM))
      return {-1, false, ClearAway(sys, path, holder) == Cleared::Gone ? Again() : Done(kAccessDenied)};
    // A read-only file system, where nobody writes the data file either.
    if (opened.fd < 0 && err == EROFS) return {-1, false, Done(kOk)};
  }
  // A link (ELOOP), a directory (EISDIR), a socket (ENXIO) at the name.
  if (opened.fd < 0) return {-1, false, Done(CodeFromErrno(err, kAccessDenied))};
  return opened;
}

// The opened file locked, checked to be the one at the name still, and made
// the data file's: the lock, or what came of the try instead.
Attempt LockOpenedFile(SysCalls& sys, const std::string& path, const OpenedLockFile& opened, const DataFileState& data,
                       std::string& holder) {
  const int fd = opened.fd;
  struct stat info {};
  if (sys.FstatLockFile(fd, &info) != 0 || !IsLockFile(info)) {
    // A file this copy made a moment ago goes again with its refusal.
    if (opened.created) sys.UnlinkLockFile(path.c_str());
    sys.CloseLockFile(fd);
    return Done(kAccessDenied);
  }
  if (sys.SetLock(fd, F_WRLCK) != 0) {
    const int err = errno;
    if (err == EAGAIN || err == EACCES) holder = HolderReason(sys, fd);
    // A file system without locks keeps no file of a lock it cannot hold.
    if (opened.created && err != EAGAIN && err != EACCES) sys.UnlinkLockFile(path.c_str());
    sys.CloseLockFile(fd);
    return Done(err == EAGAIN || err == EACCES ? kAccessDenied : kOk);
  }
  // The copy that held it may have removed the name before this lock
  // was had, and another copy made a new file there: lock that one.
  struct stat now {};
  if (sys.LstatLockFile(path.c_str(), &now) != 0 || !SameFile(now, info)) {
    sys.CloseLockFile(fd);
    return Again();
  }
  // Another user's file that nobody holds (its copy was killed): a new one
  // of this user's where the directory lets this user remove it, as a
  // refused copy is told the lock file's owner.
  if (!opened.created && info.st_uid != geteuid() && sys.UnlinkLockFile(path.c_str()) == 0) {
    sys.CloseLockFile(fd);
    return Again();
  }
  if (opened.created && data.exists) {
    // Whoever may write the data file may lock it, whatever the umask.
    sys.FchownLockFile(fd, static_cast<uid_t>(-1), data.info.st_gid);
    sys.FchmodLockFile(fd, (data.info.st_mode & 0666) | 0600);
  }
  // Who holds it, for the copy that is refused; the lock holds without it.
  sys.WriteLockFile(fd, HolderLine());
  return {Attempt::Step::Held, kOk, std::make_shared<FileLock::Held>(&sys, fd, path, info)};
}

// The lock of the path taken anew, trying again while its file keeps being
// removed or replaced: the lock, or nothing with the code to return.
Attempt TakeNewLock(SysCalls& sys, const std::string& path, const DataFileState& data, std::string& holder) {
  for (int tries = 0; tries < kMostTries; ++tries) {
    const OpenedLockFile opened = OpenLockFileAt(sys, path, holder);
    const Attempt attempt = opened.fd < 0 ? opened.instead : LockOpenedFile(sys, path, opened, data, holder);
    if (attempt.step != Attempt::Step::Again) return attempt;
  }
  return Done(kAccessDenied);
}

// This process's lock of the path, when it holds one, taken out of the list to be put back.
std::shared_ptr<FileLock::Held> SharedLock(const std::string& path) {
  auto& locks = HeldLocks();
  std::erase_if(locks, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<FileLock::Held> held = locks[path].lock();
  locks.erase(path);
  return held;
}

}  // namespace

ResultCode FileLock::TakeIfLocked(FileSystem& files, std::string_view data_name) {
  struct stat info {};
  if (files.sys().LstatLockFile(files.PathOf(LockFileName(data_name)).c_str(), &info) != 0) return kOk;
  return Take(files, data_name);
}

ResultCode FileLock::Take(FileSystem& files, std::string_view data_name) {
  Release();
  holder_.clear();
  const std::string path = files.PathOf(LockFileName(data_name));
  std::lock_guard guard(g_mutex);
  std::shared_ptr<Held> held = SharedLock(path);
  if (!held) {
    const DataFileState data = LookAtDataFile(files.sys(), files.PathOf(data_name));
    if (data.read_only) return kOk;
    Attempt attempt = TakeNewLock(files.sys(), path, data, holder_);
    if (attempt.step != Attempt::Step::Held) return attempt.code;
    held = std::move(attempt.held);
  }
  HeldLocks()[path] = held;
  held_ = std::move(held);
  directory_ = files.directory();
  data_name_ = std::string(data_name);
  return kOk;
}

bool FileLock::Holds(const FileSystem& files, std::string_view data_name) const {
  return held_ && directory_ == files.directory() && data_name_ == data_name;
}

void FileLock::Release() {
  if (!held_) return;
  // Under the mutex: the last holder's removal and close must be done before
  // this process locks the file anew.
  std::lock_guard guard(g_mutex);
  held_.reset();
  data_name_.clear();
}

}  // namespace korveda
