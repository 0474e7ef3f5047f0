// A command's output written: to standard output, to a device or a pipe as it
// is, or to a file replaced in one step, never over a file of the suite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// Where a symbolic link at the path leads, link after link, as far as there
// are links: a name that is not there yet is the name the write would make.
std::string Followed(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) break;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : Locate(path).directory + "/" + target;
  }
  return path;
}

// Nothing is written over a table: by its name, by the name a link leads to,
// or while another copy holds the lock of what it leads to (held in `lock`
// for the write).
bool OutputAllowed(const std::string& out, FileLock& lock) {
  const std::string followed = Followed(out);
  for (const std::string& path : {out, followed}) {
    if (!IsSuiteFileName(Locate(path).name)) continue;
    Complain(out + (path == out ? std::string() : ": leads to " + path) +
             ": a data, backup or rescue file of the suite, which -o never replaces; nothing written");
    return false;
  }
  const Location where = Locate(followed);
  FileSystem files(where.directory);
  if (lock.TakeIfLocked(files, where.name) == kAccessDenied) {
    Complain(out + ": " + std::string(IoResultText(kAccessDenied)) +
             " (another copy of the program holds it); nothing written");
    return false;
  }
  return true;
}

// A device or a pipe (/dev/null, /dev/full, a FIFO) is written as a shell's
// redirection writes it: opened as it is, nothing renamed over it.
bool WriteToDevice(const std::string& out, std::string_view bytes) {
  const int fd = open(out.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    Complain(out + ": " + std::strerror(err));
    return false;
  }
  std::string shown;
  if (isatty(fd)) {
    shown = ForTerminal(bytes);
    bytes = shown;
  }
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int err = wrote < 0 ? errno : ENOSPC;
      close(fd);
      Complain(out + ": disk write error (" + std::strerror(err) + ")");
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (close(fd) != 0 && errno != EINTR) {
    Complain(out + ": disk write error");
    return false;
  }
  return true;
}

}  // namespace

bool WriteOutput(const std::string& out, std::string_view bytes) {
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
  FileLock lock;
  if (!OutputAllowed(out, lock)) return false;
  const Location where = Locate(out);
  // The causes a user can act on, in their own words rather than the file layer's.
  struct stat info {};
  if (stat(where.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Complain(out + ": no such directory: " + where.directory + "; nothing written");
    return false;
  }
  if (stat(out.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))
    return WriteToDevice(out, bytes);
  FileSystem files(where.directory);
  const int code = files.WriteFile(where.name, bytes);
  if (code != kOk) {
    Complain(out + ": " + std::string(IoResultText(code)));
    return false;
  }
  return true;
}

}  // namespace korveda::cli
