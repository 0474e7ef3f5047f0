// What the running program reaches the outside world through.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "files/file_system.h"
#include "printing/printer.h"

namespace korveda {

struct Platform {
  Console& console;
  Printer& printer;
  FileSystem& files;
  /// Lines for standard error, written once the terminal is given back: where
  /// the unsaved work of a run that was ended went.
  std::vector<std::string> notes{};
  /// Where unsaved work goes, in turn, when the data directory cannot take
  /// it; the program's are FallbackRescueDirectories().
  std::vector<std::string> rescue_directories{};
};

}  // namespace korveda
