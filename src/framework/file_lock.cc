#include "framework/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace korveda {

namespace {

constexpr std::string_view kLockSuffix = ".lock";

}  // namespace

/// One open lock file with its lock; closing it ends the lock.
struct FileLock::Held {
  Held(SysCalls* calls, int descriptor) : sys(calls), fd(descriptor) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { sys->CloseLockFile(fd); }
  SysCalls* sys;
  int fd;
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
  }
  return *this;
}

int FileLock::Take(FileSystem& files, std::string_view data_name) {
  Release();
  const std::string path = files.PathOf(LockFileName(data_name));
  std::lock_guard guard(g_mutex);
  auto& locks = HeldLocks();
  std::erase_if(locks, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<Held> held = locks[path].lock();
  if (!held) {
    SysCalls& sys = files.sys();
    // The lock file takes the data file's permissions, so that whoever may
    // write the data file may also lock it.
    mode_t mode = 0644;
    struct stat data {};
    const std::string data_path = files.PathOf(data_name);
    if (sys.Stat(data_path.c_str(), &data) == 0 && S_ISREG(data.st_mode)) mode = (data.st_mode & 0666) | 0600;
    short type = F_WRLCK;
    int fd = sys.OpenLockFile(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0 && errno == EACCES) {
      // Another user's lock file that this user may only read: a read lock
      // still keeps out, and is kept out by, a copy that holds the lock.
      fd = sys.OpenLockFile(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
      type = F_RDLCK;
    }
    if (fd < 0) {
      locks.erase(path);
      return kOk;
    }
    if (sys.SetLock(fd, type) != 0) {
      const int err = errno;
      sys.CloseLockFile(fd);
      locks.erase(path);
      return err == EAGAIN || err == EACCES ? kAccessDenied : kOk;
    }
    held = std::make_shared<Held>(&sys, fd);
    locks[path] = held;
  }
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
  // Under the mutex: the last holder's close must be done before this
  // process locks the file anew.
  std::lock_guard guard(g_mutex);
  held_.reset();
  data_name_.clear();
}

}  // namespace korveda
