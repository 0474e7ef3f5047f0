// The symbolic links a save follows, link after link, and the rule for links
// in a sticky directory that anyone may write.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "files/file_system_internal.h"

namespace korveda {

namespace {

constexpr int kMostLinks = 40;

}  // namespace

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

}  // namespace korveda
