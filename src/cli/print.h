// print: the bytes the P)rint menu hands to the spooler, on standard output.
#pragma once

#include "cli/options.h"

namespace korveda::cli {

/// The print job of T)his (with --full, SCHEDULE's F)ull) for the table in
/// the file, made by the application's own print menu.
int RunPrint(const Options& options);

}  // namespace korveda::cli
