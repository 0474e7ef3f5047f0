// Which data file this run holds the lock of: taken by a load, restore,
// backup or save, kept while the table belongs to that file.
#include <algorithm>

#include "framework/application.h"

namespace korveda {

namespace {

// The entry that is the name, or the one entry that equals it ignoring case.
std::optional<std::string> Entry(const std::vector<std::string>& names, std::string_view name) {
  if (std::find(names.begin(), names.end(), name) != names.end()) return std::string(name);
  std::optional<std::string> found;
  for (const std::string& entry : names)
    if (SameIgnoringCase(entry, name)) {
      if (found) return std::nullopt;
      found = entry;
    }
  return found;
}

// The lock goes with the name of the file on disk, not with the letters
// typed: "job1" that finds JOB1.ACT, or only the backup JOB1.AXT once a
// backup has moved the data file away, or only the lock file of a copy that
// has the table in memory, takes JOB1.ACT's lock.
std::string NameOnDisk(FileSystem& files, const AppProfile& profile, std::string_view data_name) {
  std::vector<std::string> names;
  const std::string directory = files.directory().empty() ? "." : files.directory();
  if (files.sys().ListDirectory(directory.c_str(), names) != 0) return std::string(data_name);
  if (const auto found = Entry(names, data_name)) return *found;
  const std::string_view data_extension = profile.data_extension;
  if (data_name.size() < data_extension.size()) return std::string(data_name);
  const std::string_view stem = data_name.substr(0, data_name.size() - data_extension.size());
  const std::string backup = std::string(stem) + std::string(profile.backup_extension);
  if (const auto found = Entry(names, backup))
    return found->substr(0, found->size() - profile.backup_extension.size()) + std::string(data_extension);
  if (const auto found = Entry(names, LockFileName(data_name)))
    return found->substr(1, found->size() - LockFileName("").size());
  return std::string(data_name);
}

}  // namespace

int Application::LockDataFile(std::string_view data_name, FileLock& fresh) {
  const std::string name = NameOnDisk(files(), profile_, data_name);
  if (lock_.Holds(files(), name)) return kOk;
  const int code = fresh.Take(files(), name);
  lock_holder_ = code == kOk ? std::string() : fresh.Holder();
  return code;
}

void Application::KeepLock(std::string_view data_name, FileLock& fresh) {
  if (!lock_.Holds(files(), NameOnDisk(files(), profile_, data_name))) lock_ = std::move(fresh);
}

}  // namespace korveda
