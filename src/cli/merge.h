// merge: git's merge driver for the suite's tables (%O %A %B %P).
#pragma once

#include "cli/options.h"

namespace korveda::cli {

/// Merges BASE and THEIRS into OURS, which gets the result in the suite's own
/// data-file form: 0 clean, 1 a conflict (the result is written, both rows
/// kept) or a version that is no table (OURS left as it was).
int RunMerge(const Options& options);

}  // namespace korveda::cli
