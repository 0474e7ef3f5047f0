// Unsaved work written to a new file when a run is ended from outside.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "framework/application.h"
#include "framework/data_file.h"

namespace korveda {

namespace {

// The directory as an absolute path, for telling the user where a file went.
std::string AbsoluteDirectory(const std::string& directory) {
  std::string path = directory;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof cwd)) {
      // A working directory that was deleted: the kernel still names it, as "/path (deleted)".
      const ssize_t n = readlink("/proc/self/cwd", cwd, sizeof cwd - 1);
      if (n <= 0) return path;
      cwd[n] = '\0';
    }
    const std::string base = cwd;
    path = path.empty() || path == "." ? base : (base == "/" ? base : base + "/") + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> FallbackRescueDirectories() {
  std::vector<std::string> directories;
  if (const char* home = std::getenv("HOME"); home && *home) directories.emplace_back(home);
  const char* temporary = std::getenv("TMPDIR");
  directories.emplace_back(temporary && *temporary ? temporary : "/tmp");
  return directories;
}

std::string Application::RescueSave() {
  const auto name = DataFileName(data_.file_ref, profile_.data_extension);
  const std::string base = name ? *name : std::string("None") + std::string(profile_.data_extension);
  const std::string bytes = WriteDataFile(profile_, data_);
  const std::string what = "unsaved " + std::string(profile_.title) + " data ";
  // Beside the data file first; a full disk, a read-only or deleted
  // directory sends the work on to the user's own directories.
  std::vector<std::string> directories{files().directory()};
  directories.insert(directories.end(), platform_.rescue_directories.begin(), platform_.rescue_directories.end());
  std::vector<std::string> tried;
  for (const std::string& directory : directories) {
    const std::string where = AbsoluteDirectory(directory);
    if (std::find(tried.begin(), tried.end(), where) != tried.end()) continue;
    tried.push_back(where);
    FileSystem there(directory, files().sys());
    for (int n = 0; n < 1000; ++n) {
      const std::string candidate = base + ".save" + (n == 0 ? std::string() : "." + std::to_string(n));
      const int code = there.CreateNewFile(candidate, bytes);
      if (code == kOk) {
        const std::string path = (where == "/" ? where : where + "/") + candidate;
        platform_.notes.push_back(what + "written to " + path);
        return path;
      }
      if (code != -EEXIST) break;
    }
  }
  std::string places;
  for (const std::string& where : tried) places += (places.empty() ? "" : ", ") + where;
  platform_.notes.push_back(what + "could not be written anywhere (tried " + places + ")");
  return {};
}

}  // namespace korveda
