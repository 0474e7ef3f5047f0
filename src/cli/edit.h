// edit: the table in the user's editor as CSV or JSON, imported back over
// the file when the editor is done, as `crontab -e` edits a crontab.
#pragma once

#include "cli/options.h"

namespace korveda::cli {

int RunEdit(const Options& options);

}  // namespace korveda::cli
