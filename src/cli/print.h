// print: the bytes the P)rint menu hands to the spooler, on standard output
// or, with --lp, handed to the spooler in the same way.
#pragma once

#include "cli/options.h"

namespace korveda::cli {

/// The print job of T)his (with --full, SCHEDULE's F)ull) for the table in
/// the file, made by the application's own print menu; 1 when it could not
/// be printed.
int RunPrint(const Options& options);

}  // namespace korveda::cli
