// What the running program reaches the outside world through.
#pragma once

#include "console/console.h"
#include "console/printer.h"
#include "framework/file_system.h"

namespace korveda {

struct Platform {
  Console& console;
  Printer& printer;
  FileSystem& files;
};

}  // namespace korveda
