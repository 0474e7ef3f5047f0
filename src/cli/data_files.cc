/*
 * Turns a path into a parsed table in stages: the path is split into directory and name, the name
 * picks the application and kind, and that application's profile sets both the size limit for the
 * read and the strict parse of the bytes. ReadTableQuietly runs these stages and returns either
 * contents or a problem text. ReadTable adds printing to it, and ReadDirectoryFiles repeats it
 * over a sorted listing. TableProfile can also go the other way, finding the application from the
 * bytes when no name tells.
 */
#include "cli/data_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "files/file_system.h"
#include "files/io_result.h"
#include "table/amount.h"
#include "table/table.h"

namespace korveda::cli {

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  // The size test comes first because the subtraction is unsigned: a text shorter than the end
  // would wrap round and make substr throw.
  return text.size() >= end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

namespace {

// The name without a rescue file's ".save" or ".save.N"; false when it has none.
bool StripRescueSuffix(std::string_view& name) {
  // Works on a copy, so a name that turns out to have no suffix is left as it was. "A.REG.save.12"
  // loses ".12", then ".save", and leaves "A.REG"; "A.REG.5" returns false and keeps its ".5".
  std::string_view rest = name;
  const std::size_t digits = rest.find_last_not_of("0123456789");
  // At least one digit must follow the dot, so "A.REG.save." is no rescue name.
  if (digits != std::string_view::npos && digits + 1 < rest.size() && rest[digits] == '.')
    rest = rest.substr(0, digits);
  if (rest.size() < 5 || rest.substr(rest.size() - 5) != ".save") return false;
  name = rest.substr(0, rest.size() - 5);
  return true;
}

}  // namespace

std::optional<Classified> Classify(std::string_view name) {
  Classified found;
  if (StripRescueSuffix(name)) found.kind = FileKind::Rescue;
  // The suite's own list of its applications.
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile* profile = &app.profile();
    if (EndsWithIgnoringCase(name, profile->data_extension)) {
      found.profile = profile;
      return found;
    }
    if (EndsWithIgnoringCase(name, profile->backup_extension)) {
      found.profile = profile;
      // Rescue wins over Backup: a rescue file of a backup, with the backup extension under its
      // ".save", stays Rescue.
      if (found.kind == FileKind::Data) found.kind = FileKind::Backup;
      return found;
    }
  }
  return std::nullopt;
}

std::size_t LargestDataFileLimit() {
  std::size_t limit = 0;
  for (const SuiteApp& app : kSuiteApps) limit = std::max(limit, DataFileLimit(app.profile()));
  return limit;
}

const AppProfile* TableProfile(const std::vector<std::string_view>& names,
                               const std::vector<std::string_view>& versions, std::string& problem) {
  for (const std::string_view name : names)
    if (const auto classified = Classify(Locate(name).name)) return classified->profile;
  // git's temporary files may have no extension: their shape tells, where only one application reads them all.
  const AppProfile* found = nullptr;
  for (const SuiteApp& app : kSuiteApps) {
    // An empty list of versions, or one with only empty versions, fits every application, so it
    // cannot single one out.
    const bool fits = std::all_of(versions.begin(), versions.end(), [&](std::string_view bytes) {
      FileContents contents;
      return bytes.empty() || DataFileProblem(app.profile(), bytes, ReadMode::Strict, contents).empty();
    });
    if (!fits) continue;
    // A second fit ends the search at once, since a guess between two applications could read the
    // rows under the wrong profile.
    if (found != nullptr) {
      problem = "the file reads as a " + std::string(found->title) + " and as a " + std::string(app.profile().title) +
                " table; give the table's file name";
      return nullptr;
    }
    found = &app.profile();
  }
  if (found == nullptr) problem = "no table of an application of the suite";
  return found;
}

std::string_view KindName(FileKind kind) {
  switch (kind) {
    case FileKind::Data:
      return "data";
    case FileKind::Backup:
      return "backup";
    case FileKind::Rescue:
      return "rescue";
  }
  return "";
}

Location Locate(std::string_view path) {
  // "d/A.REG" gives "d" and "A.REG", and "/A.REG" keeps "/" as its directory rather than an empty
  // one. A path ending in a slash gives an empty name.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

void Complain(std::string_view message) {
  const std::string text = Escaped(message);
  std::fprintf(stderr, "korveda: %.*s\n", static_cast<int>(text.size()), text.data());
}

TableRead ReadTableQuietly(std::string_view path, Classified& classified) {
  TableRead read;
  const Location where = Locate(path);
  const auto found = Classify(where.name);
  if (!found) {
    read.problem = std::string(path) +
                   ": not a file of the suite (a data or backup file: .BUD .BXD .SHD .SXD .REG .RXG .ACT .AXT, "
                   "or a rescue file of one)";
    return read;
  }
  // Set before the read, so the caller knows the application and kind even when reading or parsing
  // then fails.
  classified = *found;
  const AppProfile& profile = *classified.profile;
  FileSystem files(where.directory);
  // Read as a load reads: no more than a table can hold, and only a regular file.
  const Result<std::string> bytes = files.ReadFile(where.name, DataFileLimit(profile));
  const ResultCode code = bytes.code();
  if (code != kOk) {
    read.problem = std::string(path) + ": " + std::string(IoResultText(code));
    // Of the read failures only this code counts as not a table. The detail below is filled in for
    // the others too, so it means something only while not_a_table is true.
    read.not_a_table = code == kInvalidFormat;
    read.detail = "larger than any table";
    return read;
  }
  std::string problem;
  read.contents = ParseTable(profile, *bytes, problem);
  if (!read.contents) {
    read.problem = std::string(path) + ": " + problem;
    read.not_a_table = true;
    read.detail = problem.substr(problem.find(": ") + 2);
  }
  return read;
}

std::optional<FileContents> ParseTable(const AppProfile& profile, std::string_view bytes, std::string& problem) {
  FileContents contents;
  const std::string wrong = DataFileProblem(profile, bytes, ReadMode::Strict, contents);
  if (wrong.empty()) return contents;
  problem = "not a " + std::string(profile.title) + " data file: " + wrong;
  return std::nullopt;
}

void PadRows(const AppProfile& profile, FileContents& contents) {
  for (Row& row : contents.rows) PadFields(profile, row);
}

std::optional<FileContents> ReadTable(std::string_view path, Classified& classified) {
  TableRead read = ReadTableQuietly(path, classified);
  if (!read.contents) Complain(read.problem);
  // The move is spelled out because a member of a local is not moved implicitly on return; after a
  // failure it passes on the empty optional.
  return std::move(read.contents);
}

std::string IsoDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string FilePath(const std::string& directory, const std::string& name) {
  return directory == "." ? name : directory + "/" + name;
}

std::optional<std::vector<DirectoryFile>> ReadDirectoryFiles(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  // readdir gives names in no set order. The sort compares bytes, so capitals come before small
  // letters.
  std::sort(names.begin(), names.end());
  std::vector<DirectoryFile> files;
  for (const std::string& name : names) {
    const auto classified = Classify(name);
    const std::string path = FilePath(directory, name);
    struct stat info {};
    // Only files: a directory or a pipe of such a name is nothing to read.
    if (!classified || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    DirectoryFile file{name, {}, {}};
    // A file that fails to read is still listed, with its reason in read.problem, so one bad table
    // does not hide the rest.
    file.read = ReadTableQuietly(path, file.classified);
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace korveda::cli
