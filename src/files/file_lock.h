// The lock that keeps a second running copy of the program off a data file
// and its backup. It is a kernel lock (an open-file-description lock, which
// NFS carries to the server as an ordinary record lock) on a small file
// beside the data file, ".JOB1.ACT.lock" for JOB1.ACT and JOB1.AXT: the lock
// ends with the process that holds it, however that process ends, so it is
// never left stale. The file holds one line that names its holder, for the
// copy that is refused; the holder removes it when it lets go, while it still
// holds the lock, and a copy that locks a file checks that the name still
// leads to it. Within one process the lock of a file is shared: the process
// is one copy.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace korveda {

/// The name of the lock file for a data file name.
std::string LockFileName(std::string_view data_name);
/// True for a name that LockFileName gives.
bool IsLockFileName(std::string_view name);

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept = default;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  /// Takes the lock of the data file `data_name` in the directory of `files`,
  /// releasing any lock this object held. A copy that may write the data file
  /// gets the lock, or kAccessDenied: while another copy holds it (Holder()
  /// then says who), and where something other than a lock file this user
  /// may write is at its name (a link, a directory, a FIFO, another user's
  /// file that cannot be cleared away). kOk without a lock for a copy that
  /// may only read the data file (it cannot save over it), and where no lock
  /// can be had at all (a directory that takes no new file, a file system
  /// without locks): the file operation then goes on unguarded and reports
  /// its own failure.
  ResultCode Take(FileSystem& files, std::string_view data_name);
  /// The lock of a name some copy has locked, before a file that is no table
  /// (an export's output) is written under it: Take's result where a lock
  /// file is there, kOk with no lock taken where none is, so that no lock
  /// file is left beside any other output.
  ResultCode TakeIfLocked(FileSystem& files, std::string_view data_name);
  /// True while this object holds the lock of that data file in that directory.
  bool Holds(const FileSystem& files, std::string_view data_name) const;
  void Release();
  /// After a Take refused because another copy holds the lock: "held by
  /// root on host1 (pid 4711)", the lock file's owner by its uid with the
  /// host and process of its line only where the line names that owner,
  /// control characters made blanks.
  const std::string& Holder() const { return holder_; }

  /// An open lock file with its lock, shared by the holders in this process.
  struct Held;

 private:
  std::shared_ptr<Held> held_;
  std::string directory_;
  std::string data_name_;
  std::string holder_;
};

}  // namespace korveda
