// The symbolic links a save follows, link after link, and the rule for links
// in a directory that other users may write.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "files/file_system_internal.h"

namespace korveda {

namespace {

constexpr int kMostLinks = 40;

}  // namespace

Result<std::string> FileSystem::ReadLink(const std::string& path) {
  char buffer[4096];
  const ssize_t got = sys_.Readlink(path.c_str(), buffer, sizeof buffer);
  if (got < 0) return CodeOfFailedCall(errno, kDiskWriteError);
  if (static_cast<std::size_t>(got) == sizeof buffer) return CodeFromErrno(ENAMETOOLONG);
  return std::string(buffer, static_cast<std::size_t>(got));
}

ResultCode FileSystem::FollowDirectories(std::string& path, int& links) {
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
    if (const ResultCode code = CheckFollowable(next, info); code != kOk) return code;
    if (++links > kMostLinks) return CodeFromErrno(ELOOP);
    const Result<std::string> read = ReadLink(next);
    if (!read.ok()) return read.code();
    const std::string& link = *read;
    std::string rest;
    for (std::size_t j = i + 1; j < parts.size(); ++j) rest = join(rest, parts[j]);
    path = join(!link.empty() && link.front() == '/' ? link : join(prefix.empty() ? "." : prefix, link), rest);
    return FollowDirectories(path, links);
  }
  return kOk;
}

Result<FileSystem::Target> FileSystem::Resolve(std::string path) {
  int links = 0;
  for (;;) {
    if (const ResultCode code = FollowDirectories(path, links); code != kOk) return code;
    struct stat info {};
    if (sys_.Lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return CodeOfFailedCall(errno, kDiskWriteError);
      // A name that does not exist yet (a link may point at one): a new file.
      return Target{path, false, {}};
    }
    if (!S_ISLNK(info.st_mode)) return Target{path, true, info};
    if (const ResultCode code = CheckFollowable(path, info); code != kOk) return code;
    if (++links > kMostLinks) return CodeFromErrno(ELOOP);
    const Result<std::string> read = ReadLink(path);
    if (!read.ok()) return read.code();
    const std::string& link = *read;
    path = !link.empty() && link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
  }
}

ResultCode FileSystem::OthersMayWrite(const std::string& directory, bool& shared) {
  // "dir/." is the directory itself even when its own name is a link.
  struct stat info {};
  if (sys_.Lstat((directory + "/.").c_str(), &info) != 0) return CodeOfFailedCall(errno, kDiskWriteError);
  // Root may write anywhere and is trusted anyway; any other owner than
  // this user, the group (whoever is in it) and everyone else are others.
  const bool by_owner = (info.st_mode & S_IWUSR) && info.st_uid != geteuid() && info.st_uid != 0;
  shared = by_owner || (info.st_mode & (S_IWGRP | S_IWOTH));
  return kOk;
}

ResultCode FileSystem::CheckFollowable(const std::string& path, const struct stat& info) {
  // Where another user may put a file, a link from that user would make this
  // process write where that user chose: sticky or not, for a group or for
  // all, and for root too. Only this user's and root's links are followed
  // there.
  if (info.st_uid == geteuid() || info.st_uid == 0) return kOk;
  bool shared = false;
  if (const ResultCode code = OthersMayWrite(DirectoryOf(path), shared); code != kOk) return code;
  return shared ? kAccessDenied : kOk;
}

}  // namespace korveda
