// System calls that fail when a test says so, in the manner of a
// fault-injecting environment: the Nth call of a kind (open, read, write,
// flush, rename, close, unlink, the looks at a file, link, owner and mode
// changes, the directory listing, the random bytes of a temporary name...) from the moment a fault is armed fails
// with a chosen errno, or (read and write) moves fewer bytes than asked. Every call is
// logged with the path it concerns, so a test can tell the data file from its
// temporary file or the directory.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace korveda::testing {

enum class Op {
  Open,
  Read,
  Write,
  Fsync,
  Rename,
  Close,
  Unlink,
  Stat,
  Lstat,
  Fstat,
  Fcntl,
  Readlink,
  Access,
  Linkat,
  Fchmod,
  Fchown,
  Kill,
  ListDirectory,
  Random,
};

const char* OpName(Op op);

struct Fault {
  enum class Kind {
    Fail,   // the call does nothing and returns -1 with `err`
    Short,  // a read or write moves at most half the bytes asked (at least one)
  };
  Op op = Op::Write;
  /// 1-based count of calls of `op` since the fault was armed.
  int nth = 1;
  Kind kind = Kind::Fail;
  int err = 0;
};

struct Call {
  Op op;
  /// The path the call concerns: the opened file for calls on a descriptor.
  std::string path;
  /// For Rename, the target.
  std::string to;
  /// True for a descriptor opened for writing (or a path created or changed).
  bool writes = false;
  /// True for a descriptor on a directory.
  bool directory = false;
  /// The fault that hit this call, if any.
  std::optional<Fault> fault;
};

class FaultSys : public SysCalls {
 public:
  /// Arms faults; the call counts start again from zero.
  void Arm(std::vector<Fault> faults);
  void Disarm() { Arm({}); }
  /// Calls made since the last Arm, in order.
  const std::vector<Call>& calls() const { return calls_; }
  /// How many calls of the kind were made since the last Arm.
  int Count(Op op) const;
  /// The calls that were hit by a fault.
  std::vector<Call> Hits() const;
  /// Makes every open of an unnamed file fail as on a file system without
  /// them (EOPNOTSUPP), outside the faults; the call is still logged.
  void RefuseUnnamedFiles(bool refuse) { refuse_unnamed_ = refuse; }

  int Open(const char* path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t Write(int fd, const void* buffer, size_t size) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int Rename(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int Stat(const char* path, struct stat* info) override;
  int Lstat(const char* path, struct stat* info) override;
  int Fstat(int fd, struct stat* info) override;
  int Fcntl(int fd, int command, int argument) override;
  ssize_t Readlink(const char* path, char* buffer, size_t size) override;
  int Access(const char* path, int mode) override;
  int Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int Kill(pid_t pid, int signal) override;
  int ListDirectory(const char* path, std::vector<std::string>& names) override;
  ssize_t Random(void* buffer, size_t size) override;

 private:
  struct Open_ {
    std::string path;
    bool writes = false;
    bool directory = false;
  };
  /// Counts and logs the call; the fault that hits it, if one does.
  const Fault* Enter(Op op, const std::string& path, bool writes, bool directory, const std::string& to = {});
  Open_ Describe(int fd) const;

  std::vector<Fault> faults_;
  std::map<Op, int> counts_;
  std::vector<Call> calls_;
  std::map<int, Open_> open_;
  bool refuse_unnamed_ = false;
};

}  // namespace korveda::testing
