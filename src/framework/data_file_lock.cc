// Which data file this run holds the lock of: taken by a load, restore,
// backup or save, kept while the table belongs to that file.
#include "framework/application.h"

namespace korveda {

int Application::LockDataFile(std::string_view data_name, FileLock& fresh) {
  if (lock_.Holds(files(), data_name)) return kOk;
  return fresh.Take(files(), data_name);
}

void Application::KeepLock(std::string_view data_name, FileLock& fresh) {
  if (!lock_.Holds(files(), data_name)) lock_ = std::move(fresh);
}

}  // namespace korveda
