// import: a data file made from a CSV or JSON export. Everything is read and
// checked before anything is written; a refusal names the line (and for CSV
// the column) and leaves every file as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "cli/options.h"
#include "framework/profile.h"
#include "table/data_file.h"
#include "table/table_store.h"

namespace korveda::cli {

/// The most bytes an import reads, from a file or standard input: about four
/// times the largest export of any table (a full BUDGET of the widest amounts
/// and texts of 4-byte characters as CSV, a full SCHEDULE of control
/// characters as JSON).
inline constexpr std::size_t kImportLimit = 1 << 20;
/// The deepest nesting of lists and objects an export has: the document, its
/// rows, a row.
inline constexpr int kImportDepth = 3;

struct ImportSettings {
  /// Cut a field that is too long, as the screens do, instead of refusing it.
  bool cut = false;
  /// --ref and --description: they take the place of what the export holds.
  std::optional<std::string> reference;
  std::optional<std::string> description;
  /// The reference without --ref (the target file's name without its
  /// extension, for CSV and JSON alike), and a CSV import's date.
  std::string default_reference;
  Date today;
  /// --separator: the CSV field separator; without it a comma, or a
  /// semicolon where the header names the columns only when split at those.
  std::optional<char> separator;
};

/// The separator a --separator argument names: ",", ";", "tab" or a tab.
std::optional<char> CsvSeparator(std::string_view name);

/// The rows of a CSV export; the reference, description and date from the settings.
bool ImportCsv(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
               FileContents& contents, std::string& error);

/// Everything from a JSON export but its reference, which comes from the
/// settings as a CSV import's does.
bool ImportJson(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
                FileContents& contents, std::string& error);

int RunImport(const Options& options);

/// Why the store's Lock refused with `code`: the code's text and who holds the lock.
std::string LockRefusal(TableStore& store, ResultCode code);

/// Writes the contents as the data file `name` of the store's directory;
/// when `existing`, the old file becomes the backup as well, and stays the
/// data file until the new one replaces it in one step. The store holds
/// the table's lock. False after a message on standard error naming `shown`.
bool WriteOverTable(TableStore& store, const std::string& shown, const std::string& name, const std::string& reference,
                    const FileContents& contents, bool existing);

}  // namespace korveda::cli
