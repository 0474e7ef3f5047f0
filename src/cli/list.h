// list: the data, backup and rescue files of the current directory.
#pragma once

#include "cli/options.h"

namespace korveda::cli {

/// One line per file (application, file, reference, rows, description,
/// updated date), or with --json the same as a JSON list. A file the program
/// would not load is named on standard error and makes the exit code 1.
int RunList(const Options& options);

}  // namespace korveda::cli
