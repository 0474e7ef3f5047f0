// import: a data file made from a CSV or JSON export. Everything is read and
// checked before anything is written; a refusal names the line (and for CSV
// the column) and leaves every file as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "console/clock.h"
#include "framework/data_file.h"

namespace korveda::cli {

struct ImportSettings {
  /// Cut a field that is too long, as the screens do, instead of refusing it.
  bool cut = false;
  /// --ref and --description: they take the place of what the export holds.
  std::optional<std::string> reference;
  std::optional<std::string> description;
  /// A CSV export's reference (the target file's name without its extension) and date.
  std::string default_reference;
  Date today;
};

/// The rows of a CSV export; the reference, description and date from the settings.
bool ImportCsv(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
               FileContents& contents, std::string& error);

/// Everything from a JSON export.
bool ImportJson(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
                FileContents& contents, std::string& error);

int RunImport(const Options& options);

}  // namespace korveda::cli
