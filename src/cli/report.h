// report: one self-contained web page of every table of a directory, for
// the people who read a project's status in a browser or on paper.
#pragma once

#include <string>

#include "cli/options.h"

namespace korveda::cli {

/// The page for the data files of the directory: false when the directory
/// cannot be read. Backups and rescue files are left out; a data file that
/// is no table of its application is named under "Not read" with why.
bool ReportPage(const std::string& directory, std::string& page);

int RunReport(const Options& options);

}  // namespace korveda::cli
