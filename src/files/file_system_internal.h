// What the file system's own files share, for them alone: the result code of
// a failed call, and the directory of a path.
#pragma once

#include <cerrno>
#include <string>

#include "files/file_system.h"

namespace korveda {

// An open or a rename that fails with EIO failed at the disk: the table's
// read or write error says so. Other errors not in the table stay unexpected.
inline ResultCode CodeOfFailedCall(int err, ResultCode disk_error) {
  return err == EIO ? disk_error : CodeFromErrno(err);
}

inline std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace korveda
