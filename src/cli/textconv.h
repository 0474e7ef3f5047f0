// diff: a table as text for git's textconv, one line a row, so that a diff,
// a log or a blame shows a changed row as one changed line.
#pragma once

#include <string>

#include "cli/options.h"
#include "framework/profile.h"
#include "table/data_file.h"

namespace korveda::cli {

/// A heading line naming the application, the reference and the columns;
/// then each row as its number and its plain values (as an export gives
/// them, escaped as messages are; SCHEDULE's grid as the cells that hold a
/// code); then the description, the updated date and the key texts.
std::string TableText(const AppProfile& profile, const FileContents& contents);

/// The table of FILE as TableText on standard output. A file that is no
/// table comes out as it is, after a line saying why, so that a diff still shows it.
int RunDiff(const Options& options);

}  // namespace korveda::cli
