/*
 * Stands between the program and the real system calls, so that a test can make a chosen call fail
 * or fall short. Each override first passes through Enter, which counts the call by kind, looks
 * for an armed fault with that number and logs the call with its path. If a fault comes back, the
 * override sets errno and returns -1 or cuts the transfer; otherwise it hands the call on to
 * SysCalls. Calls on a descriptor take their path from a table that Open fills and Close empties.
 */
#include "fault_sys.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace korveda::testing {

// The switch has no default, so a compiler that checks switches over enums can point out an Op
// added without a name.
const char* OpName(Op op) {
  switch (op) {
    case Op::Open:
      return "open";
    case Op::Read:
      return "read";
    case Op::Write:
      return "write";
    case Op::Fsync:
      return "fsync";
    case Op::Rename:
      return "rename";
    case Op::Close:
      return "close";
    case Op::Unlink:
      return "unlink";
    case Op::Stat:
      return "stat";
    case Op::Lstat:
      return "lstat";
    case Op::Fstat:
      return "fstat";
    case Op::Fcntl:
      return "fcntl";
    case Op::Readlink:
      return "readlink";
    case Op::Access:
      return "access";
    case Op::Linkat:
      return "linkat";
    case Op::Fchmod:
      return "fchmod";
    case Op::Fchown:
      return "fchown";
    case Op::Kill:
      return "kill";
    case Op::ListDirectory:
      return "list directory";
    case Op::Random:
      return "random";
  }
  return "?";
}

// Clears the log along with the counts, so a test must take calls() or Hits() before it disarms.
// The table of open descriptors stays: a file opened before arming is still logged under its path.
void FaultSys::Arm(std::vector<Fault> faults) {
  faults_ = std::move(faults);
  counts_.clear();
  calls_.clear();
}

// A kind not called since the last Arm has no entry and counts as 0.
int FaultSys::Count(Op op) const {
  const auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

// Returns copies, which stay valid after Arm clears the log.
std::vector<Call> FaultSys::Hits() const {
  std::vector<Call> hits;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(hits),
               [](const Call& c) { return c.fault.has_value(); });
  return hits;
}

// The returned pointer leads into faults_ and holds only until the next Arm.
const Fault* FaultSys::Enter(Op op, const std::string& path, bool writes, bool directory, const std::string& to) {
  // Counts before comparing, because nth is 1-based. With Short armed for write 3 and Fail for
  // write 4, the third write is cut and the next one fails.
  const int n = ++counts_[op];
  const Fault* hit = nullptr;
  // If two faults name the same call, the later one in the list wins.
  for (const Fault& fault : faults_)
    if (fault.op == op && fault.nth == n) hit = &fault;
  calls_.push_back({op, path, to, writes, directory, hit ? std::optional<Fault>(*hit) : std::nullopt});
  return hit;
}

FaultSys::Open_ FaultSys::Describe(int fd) const {
  const auto it = open_.find(fd);
  return it == open_.end() ? Open_{"<fd " + std::to_string(fd) + ">"} : it->second;
}

int FaultSys::Open(const char* path, int flags, mode_t mode) {
  // O_CREAT counts as writing even with O_RDONLY, since the open may create the file.
  const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT);
  // An unnamed file is opened on its directory; it is a file all the same.
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  // On Linux O_TMPFILE contains the O_DIRECTORY bit, hence the comparison with the whole mask
  // above and the exclusion here.
  const bool directory = (flags & O_DIRECTORY) && !unnamed;
  const std::string name = unnamed ? std::string(path) + " (unnamed file)" : std::string(path);
  if (const Fault* f = Enter(Op::Open, name, writes, directory); f && f->kind == Fault::Kind::Fail) {
    errno = f->err;
    return -1;
  }
  // Comes after Enter, so the refused open is counted and logged but carries no fault and does not
  // appear in Hits.
  if (unnamed && refuse_unnamed_) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = SysCalls::Open(path, flags, mode);
  if (fd >= 0) open_[fd] = {name, writes, directory};
  return fd;
}

ssize_t FaultSys::Read(int fd, void* buffer, size_t size) {
  const Open_ file = Describe(fd);
  if (const Fault* f = Enter(Op::Read, file.path, false, file.directory)) {
    if (f->kind == Fault::Kind::Fail) {
      errno = f->err;
      return -1;
    }
    // A short read of 10 bytes asks for 5, and one of 1 byte still asks for 1, since a result of 0
    // would look like the end of the file.
    size = std::max<size_t>(1, size / 2);
  }
  return SysCalls::Read(fd, buffer, size);
}

ssize_t FaultSys::Write(int fd, const void* buffer, size_t size) {
  const Open_ file = Describe(fd);
  if (const Fault* f = Enter(Op::Write, file.path, true, file.directory)) {
    if (f->kind == Fault::Kind::Fail) {
      errno = f->err;
      return -1;
    }
    size = std::max<size_t>(1, size / 2);
  }
  return SysCalls::Write(fd, buffer, size);
}

int FaultSys::Fsync(int fd) {
  const Open_ file = Describe(fd);
  if (const Fault* f = Enter(Op::Fsync, file.path, file.writes, file.directory)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Fsync(fd);
}

int FaultSys::Close(int fd) {
  const Open_ file = Describe(fd);
  const Fault* f = Enter(Op::Close, file.path, file.writes, file.directory);
  // The system may give the same number to the next file opened, so the old entry must go even
  // when a fault is reported.
  open_.erase(fd);
  // A close that reports an error has still released the descriptor, as on Linux.
  const int result = SysCalls::Close(fd);
  // Set after the real close, which could otherwise overwrite errno.
  if (f) {
    errno = f->err;
    return -1;
  }
  return result;
}

int FaultSys::Rename(const char* from, const char* to) {
  if (const Fault* f = Enter(Op::Rename, from, true, false, to)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Rename(from, to);
}

int FaultSys::Unlink(const char* path) {
  if (const Fault* f = Enter(Op::Unlink, path, true, false)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Unlink(path);
}

int FaultSys::Stat(const char* path, struct stat* info) {
  if (const Fault* f = Enter(Op::Stat, path, false, false)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Stat(path, info);
}

// The looks at a name, the link and the changes of owner and mode concern a
// file about to be replaced or moved: they count as the writing side.
int FaultSys::Lstat(const char* path, struct stat* info) {
  if (const Fault* f = Enter(Op::Lstat, path, true, false)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Lstat(path, info);
}

int FaultSys::Fstat(int fd, struct stat* info) {
  const Open_ file = Describe(fd);
  if (const Fault* f = Enter(Op::Fstat, file.path, file.writes, file.directory)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Fstat(fd, info);
}

int FaultSys::Fcntl(int fd, int command, int argument) {
  const Open_ file = Describe(fd);
  if (const Fault* f = Enter(Op::Fcntl, file.path, file.writes, file.directory)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Fcntl(fd, command, argument);
}

ssize_t FaultSys::Readlink(const char* path, char* buffer, size_t size) {
  if (const Fault* f = Enter(Op::Readlink, path, true, false)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Readlink(path, buffer, size);
}

int FaultSys::Access(const char* path, int mode) {
  if (const Fault* f = Enter(Op::Access, path, true, false)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Access(path, mode);
}

// With AT_EMPTY_PATH the source is the descriptor itself, so the log takes the name recorded when
// it was opened.
int FaultSys::Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  const std::string source = (flags & AT_EMPTY_PATH) ? Describe(from_dir).path : std::string(from);
  if (const Fault* f = Enter(Op::Linkat, source, true, false, to)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Linkat(from_dir, from, to_dir, to, flags);
}

// Logged as writing however the descriptor was opened, unlike Fstat, which follows the open flags.
int FaultSys::Fchmod(int fd, mode_t mode) {
  const Open_ file = Describe(fd);
  if (const Fault* f = Enter(Op::Fchmod, file.path, true, file.directory)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Fchmod(fd, mode);
}

int FaultSys::Fchown(int fd, uid_t owner, gid_t group) {
  const Open_ file = Describe(fd);
  if (const Fault* f = Enter(Op::Fchown, file.path, true, file.directory)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Fchown(fd, owner, group);
}

int FaultSys::Kill(pid_t pid, int signal) {
  if (const Fault* f = Enter(Op::Kill, "<process " + std::to_string(pid) + ">", false, false)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Kill(pid, signal);
}

// On a fault, names is left as the caller passed it.
int FaultSys::ListDirectory(const char* path, std::vector<std::string>& names) {
  if (const Fault* f = Enter(Op::ListDirectory, path, false, true)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::ListDirectory(path, names);
}

ssize_t FaultSys::Random(void* buffer, size_t size) {
  if (const Fault* f = Enter(Op::Random, "<random bytes>", false, false)) {
    errno = f->err;
    return -1;
  }
  return SysCalls::Random(buffer, size);
}

}  // namespace korveda::testing
