// log and show: a table's history in git, with no git knowledge needed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace korveda::cli {

struct VersionName {
  std::string path;
  std::string revision;
};

/// FILE@REV split at the first '@' before which the text names a file of
/// the suite (a revision such as HEAD@{2} holds '@' too); nothing when none does.
std::optional<VersionName> SplitVersion(std::string_view operand);

/// The commits that changed FILE, newest first: commit, date, author, subject
/// and the rows each added, deleted and changed ("+3 -1 ~2").
int RunLog(const Options& options);

/// FILE as it was at REV, as export prints it.
int RunShow(const Options& options);

}  // namespace korveda::cli
