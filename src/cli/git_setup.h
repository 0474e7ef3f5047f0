// git-setup: a directory made ready to keep its tables in git, with the
// suite's merge driver and textconv.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace korveda::cli {

/// The .gitattributes lines: every data and backup extension to the merge driver and the textconv.
std::vector<std::string> AttributeLines();
/// The .gitignore lines: backups, rescue files and lock files.
std::vector<std::string> IgnoreLines();

/// The text with each line that it does not hold yet added at its end (after
/// a line end, where its last line has none); what it holds stays as it is.
std::string WithLines(const std::string& text, const std::vector<std::string>& lines);

/// The git config settings as (name, value): the merge driver and the
/// textconv, running the program as `program` (a shell word).
std::vector<std::pair<std::string, std::string>> GitSettings(const std::string& program);

/// Adds the lines to DIR's .gitattributes and .gitignore, prints the git
/// config lines and, with --apply, sets them in the repository's own config.
int RunGitSetup(const Options& options);

}  // namespace korveda::cli
