// Which data file this run holds the lock of: taken by a load, restore,
// backup or save, kept while the table belongs to that file.
#include "framework/application.h"

namespace korveda {

namespace {

// The lock goes with the file's own name: a reference typed in other letters
// finds the same file, so it must find the same lock too.
std::string NameOnDisk(FileSystem& files, std::string_view data_name) {
  return files.FindIgnoringCase(data_name).value_or(std::string(data_name));
}

}  // namespace

int Application::LockDataFile(std::string_view data_name, FileLock& fresh) {
  const std::string name = NameOnDisk(files(), data_name);
  if (lock_.Holds(files(), name)) return kOk;
  return fresh.Take(files(), name);
}

void Application::KeepLock(std::string_view data_name, FileLock& fresh) {
  if (!lock_.Holds(files(), NameOnDisk(files(), data_name))) lock_ = std::move(fresh);
}

}  // namespace korveda
