// A command's output written: to standard output, to a device or a pipe as it
// is, or to a file replaced in one step, never over a file of the suite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "apps/suite_apps.h"
#include "cli/data_files.h"
#include "files/file_lock.h"
#include "files/file_system.h"
#include "files/io_result.h"

namespace korveda::cli {

namespace {

// A name the suite keeps a table, a backup or a rescue file under, in any
// case, ".save" included: -o is for exports, never for these.
bool IsSuiteFileName(std::string_view name) {
  const std::size_t digits = name.find_last_not_of("0123456789");
  if (digits != std::string_view::npos && digits + 1 < name.size() && name[digits] == '.') {
    if (EndsWithIgnoringCase(name.substr(0, digits), ".save")) name = name.substr(0, digits - 5);
  } else if (EndsWithIgnoringCase(name, ".save")) {
    name.remove_suffix(5);
  }
  for (const SuiteApp& app : kSuiteApps)
    if (EndsWithIgnoringCase(name, app.profile().data_extension) ||
        EndsWithIgnoringCase(name, app.profile().backup_extension))
      return true;
  return false;
}

// Nothing is written over a table or a lock file: by its name, by the name a
// link leads to, or while another copy holds the lock of what it leads to
// (held in `lock` for the write). `target` is where the name leads.
bool OutputAllowed(const std::string& out, FileSystem& files, const FileSystem::Target& target, FileLock& lock) {
  for (const std::string& path : {out, target.path}) {
    const std::string name = Locate(path).name;
    const bool lock_file = IsLockFileName(name);
    if (!lock_file && !IsSuiteFileName(name)) continue;
    Complain(out + (path == out ? std::string() : ": leads to " + path) +
             (lock_file ? ": a lock file of the suite" : ": a data, backup or rescue file of the suite") +
             ", which -o never replaces; nothing written");
    return false;
  }
  const Location where = Locate(target.path);
  FileSystem there(where.directory, files.sys());
  if (lock.TakeIfLocked(there, where.name) == kAccessDenied) {
    Complain(out + ": " + std::string(IoResultText(kAccessDenied)) +
             " (another copy of the program holds it); nothing written");
    return false;
  }
  return true;
}

// A device or a pipe of this user's or in a directory nobody else may write
// (/dev/null, /dev/full, a FIFO) is written as a shell's redirection writes
// it: opened as it is, nothing renamed over it. The file opened must be the
// one looked at, or a neighbour could swap in a FIFO of their own.
bool WriteToDevice(const std::string& out, SysCalls& sys, const FileSystem::Target& target, std::string_view bytes) {
  const int fd = sys.Open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    Complain(out + ": " + std::strerror(err));
    return false;
  }
  struct stat opened {};
  if (sys.Fstat(fd, &opened) != 0 || opened.st_dev != target.info.st_dev || opened.st_ino != target.info.st_ino) {
    sys.Close(fd);
    Complain(out + ": " + std::string(IoResultText(kAccessDenied)) +
             " (it changed while it was opened); nothing written");
    return false;
  }
  std::string shown;
  if (isatty(fd)) {
    shown = ForTerminal(bytes);
    bytes = shown;
  }
  while (!bytes.empty()) {
    const ssize_t wrote = sys.Write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int err = wrote < 0 ? errno : ENOSPC;
      sys.Close(fd);
      Complain(out + ": disk write error (" + std::strerror(err) + ")");
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (sys.Close(fd) != 0 && errno != EINTR) {
    Complain(out + ": disk write error");
    return false;
  }
  return true;
}

}  // namespace

bool WriteOutput(const std::string& out, std::string_view bytes, SysCalls& sys) {
  if (out.empty() || out == "-") {
    std::string shown;
    if (isatty(STDOUT_FILENO)) {
      // A terminal acts on control bytes; a field of a file must not drive it.
      shown = ForTerminal(bytes);
      bytes = shown;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (std::fflush(stdout) != 0 || !written) {
      Complain("standard output: disk write error");
      return false;
    }
    return true;
  }
  const Location where = Locate(out);
  FileSystem files(where.directory, sys);
  // The causes a user can act on, in their own words rather than the file layer's.
  struct stat info {};
  if (sys.Stat(where.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Complain(out + ": no such directory: " + where.directory + "; nothing written");
    return false;
  }
  const Result<FileSystem::Target> found = files.Find(where.name);
  if (!found.ok()) {
    Complain(out + ": " + std::string(IoResultText(found.code())) + "; nothing written");
    return false;
  }
  const FileSystem::Target& target = *found;
  FileLock lock;
  if (!OutputAllowed(out, files, target, lock)) return false;
  const mode_t type = target.info.st_mode & S_IFMT;
  if (target.exists && (type == S_IFCHR || type == S_IFIFO) && !files.PlantedByAnother(target))
    return WriteToDevice(out, sys, target, bytes);
  const ResultCode code = files.WriteFile(where.name, bytes, FileSystem::Replacing::kByAnOutput);
  if (code != kOk) {
    Complain(out + ": " + std::string(IoResultText(code)));
    return false;
  }
  return true;
}

}  // namespace korveda::cli
