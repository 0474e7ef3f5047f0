#include "cli/import.h"

#include <cstdio>
#include <optional>

#include "base/utf8.h"
#include "cli/data_files.h"
#include "cli/import_fields.h"
#include "files/io_result.h"

namespace korveda::cli {

namespace {

std::string TooLarge(const std::string& name) {
  return name + ": more than the " + std::to_string(kImportLimit) +
         " bytes an import reads (no export of a table comes near it); nothing written";
}

// At most kImportLimit bytes: what does not fit is not read at all.
bool ReadInput(const std::string& path, std::string& bytes) {
  if (path == "-") {
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      if (got > kImportLimit - bytes.size()) {
        Complain(TooLarge("standard input"));
        return false;
      }
      bytes.append(buffer, got);
    }
    if (std::ferror(stdin)) {
      Complain("standard input: disk read error");
      return false;
    }
    return true;
  }
  const Location where = Locate(path);
  FileSystem files(where.directory);
  Result<std::string> read = files.ReadFile(where.name, kImportLimit);
  bytes = std::move(*read);
  const ResultCode code = read.code();
  if (code == kInvalidFormat) {
    // The one refusal of ReadFile's own: a file larger than its limit.
    Complain(TooLarge(path));
    return false;
  }
  if (code != kOk) {
    Complain(path + ": " + std::string(IoResultText(code)));
    return false;
  }
  return true;
}

bool LooksLikeJson(const std::string& path, std::string_view bytes) {
  if (EndsWithIgnoringCase(path, ".json")) return true;
  if (EndsWithIgnoringCase(path, ".csv")) return false;
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (bytes[first] == '{' || bytes[first] == '[');
}

// CSV carries the rows only: a table it replaces keeps what CSV has no place
// for (its description, unless --description gives one; its date; SCHEDULE's
// key texts). A replaced file that is no table leaves them as a new table has them.
void KeepReplacedValues(const std::string& path, const ImportSettings& settings, FileContents& contents) {
  auto classified = Classify(Locate(path).name);
  if (!classified) return;
  const TableRead replaced = ReadTableQuietly(path, *classified);
  if (!replaced.contents) return;
  if (!settings.description) contents.description = replaced.contents->description;
  contents.date = replaced.contents->date;
  contents.key_texts = replaced.contents->key_texts;
}

}  // namespace

int RunImport(const Options& options) {
  const std::string& in = options.operands[0];
  const Location target = Locate(options.to);
  const auto classified = Classify(target.name);
  if (!classified || classified->kind != FileKind::Data) {
    Complain(options.to + ": --to names a data file (.BUD, .SHD, .REG or .ACT)");
    return 1;
  }
  const AppProfile& profile = *classified->profile;
  const std::string reference = target.name.substr(0, target.name.size() - profile.data_extension.size());
  if (utf8::CharCount(reference) > 4) {
    // The File menu takes a reference of 4 characters: a longer name could never be loaded or saved.
    Complain(options.to + ": the reference " + Quoted(reference) + " has " +
             std::to_string(utf8::CharCount(reference)) + " characters where a reference holds 4; nothing written");
    return 1;
  }
  std::string bytes;
  if (!ReadInput(in, bytes)) return 1;

  ImportSettings settings;
  settings.cut = options.cut;
  settings.reference = options.reference;
  settings.description = options.description;
  settings.default_reference = reference;
  if (!options.separator.empty()) settings.separator = CsvSeparator(options.separator);
  SystemClock clock;
  settings.today = clock.Today();
  FileContents contents;
  std::string error;
  const bool json = LooksLikeJson(in, bytes);
  if (!(json ? ImportJson(profile, bytes, settings, contents, error)
             : ImportCsv(profile, bytes, settings, contents, error))) {
    Complain((in == "-" ? std::string("standard input") : in) + ": " + error + "; nothing written");
    return 1;
  }

  FileSystem files(target.directory);
  TableStore store(files, profile);
  // A running copy that holds the table would otherwise save over the import, or the import over its work.
  if (const ResultCode code = store.Lock(target.name); code != kOk) {
    Complain(options.to + ": " + LockRefusal(store, code) + "; nothing written");
    return 1;
  }
  std::optional<std::string> existing;
  if (files.Exists(target.name)) {
    existing = target.name;
  } else {
    existing = files.FindIgnoringCase(target.name);
  }
  if (existing && !options.force) {
    Complain(options.to + ": " + *existing +
             " is there already; nothing written (--force makes it the backup and writes the new file)");
    return 1;
  }
  if (existing && !json) KeepReplacedValues(target.directory + "/" + *existing, settings, contents);
  return WriteOverTable(store, options.to, target.name, settings.default_reference, contents, existing.has_value()) ? 0
                                                                                                                    : 1;
}

std::string LockRefusal(TableStore& store, ResultCode code) {
  // Who holds it, as the lock file says; without a holder, something else is at the lock file's name.
  const std::string holder = store.TakeLockHolder();
  return std::string(IoResultText(code)) + (holder.empty() ? std::string(" (its lock cannot be had)")
                                                           : " (another copy of the program holds it: " + holder + ")");
}

bool WriteOverTable(TableStore& store, const std::string& shown, const std::string& name, const std::string& reference,
                    const FileContents& contents, bool existing) {
  const DataSet table = ToDataSet(store.profile(), contents);
  // The old data file becomes the backup too, replacing the old backup; it
  // stays the data file until the new one takes its place.
  const ResultCode code = store.WriteAs(table, name, existing ? &reference : nullptr);
  if (code != kOk) {
    Complain(shown + ": " + std::string(IoResultText(code)) + (existing ? "; the old file is as it was" : ""));
    return false;
  }
  return true;
}

}  // namespace korveda::cli
