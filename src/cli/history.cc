/*
 * Reads old versions of a table out of git and shows them, either as row counts for each commit or
 * as a whole table. Both commands go through Track, which refuses a name that is not the suite's
 * before git is asked anything, and then fetch bytes with VersionAt. RunLog parses the two
 * versions around a commit and compares their rows; RunShow parses one and hands it to the export
 * functions.
 */
#include "cli/history.h"

#include <cstdio>
#include <sstream>

#include "cli/data_files.h"
#include "cli/export.h"
#include "cli/git_process.h"
#include "cli/row_diff.h"

namespace korveda::cli {

namespace {

// A table of the suite in a git work tree: where it is and its application.
struct TrackedFile {
  Location where;
  const AppProfile* profile = nullptr;
};

std::optional<TrackedFile> Track(const std::string& command, const std::string& path) {
  TrackedFile file{Locate(path), nullptr};
  const auto classified = Classify(file.where.name);
  if (!classified) {
    Complain(command + ": " + path + ": not a file of the suite (a data or backup file: .BUD .SHD .REG .ACT ...)");
    return std::nullopt;
  }
  file.profile = classified->profile;
  std::string problem;
  if (!InsideRepository(file.where.directory, problem)) {
    Complain(command + ": " + problem);
    return std::nullopt;
  }
  return file;
}

// The file's bytes in the commit: run in its directory, named from there
// ("./"), so that any name stays a name.
GitRun VersionAt(const TrackedFile& file, const std::string& revision) {
  return RunGit({"-C", file.where.directory, "cat-file", "blob", revision + ":./" + file.where.name});
}

// The rows of a version, none where the commit has no such file or it is no table.
std::optional<std::vector<Row>> RowsAt(const TrackedFile& file, const std::string& revision) {
  const GitRun run = VersionAt(file, revision);
  // A failed lookup counts as an empty table, not as an error. The first commit has no parent, so
  // its "before" is empty and all its rows show as added; a commit that deletes the file shows
  // them all as deleted.
  if (run.status != 0) return std::vector<Row>();
  std::string problem;
  auto contents = ParseTable(*file.profile, run.out, problem);
  // Bytes that are there but do not parse give nullopt, which RunLog shows as "(rows ?)" in place
  // of counts.
  if (!contents) return std::nullopt;
  PadRows(*file.profile, *contents);
  return std::move(contents->rows);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

}  // namespace

std::optional<VersionName> SplitVersion(std::string_view operand) {
  for (std::size_t at = operand.find('@'); at != std::string_view::npos; at = operand.find('@', at + 1)) {
    const std::string_view path = operand.substr(0, at);
    if (Classify(Locate(path).name)) return VersionName{std::string(path), std::string(operand.substr(at + 1))};
  }
  return std::nullopt;
}

int RunLog(const Options& options) {
  const std::string& path = options.operands[0];
  const auto file = Track("log", path);
  if (!file) return 1;
  // Fields apart by unit separators, commits by record separators: a subject may hold anything else.
  const GitRun log = RunGit({"-C", file->where.directory, "--literal-pathspecs", "log", "--date=short",
                             "--format=%h%x1f%H%x1f%ad%x1f%an%x1f%s%x1e", "--", "./" + file->where.name});
  if (log.status != 0) {
    Complain("log: " + path + ": " + FirstLine(log.err));
    return 1;
  }
  std::string out;
  for (std::string record : Split(log.out, '\x1e')) {
    // Git ends each record with a line end of its own after the separator, so it turns up at the
    // front of the next piece. The piece after the last commit is then empty and falls out at the
    // field count.
    if (!record.empty() && record.front() == '\n') record.erase(0, 1);
    const std::vector<std::string> fields = Split(record, '\x1f');
    if (fields.size() < 5) continue;
    const auto before = RowsAt(*file, fields[1] + "^");
    const auto after = RowsAt(*file, fields[1]);
    std::string rows = "(rows ?)";
    if (before && after) {
      const RowChanges changes = CountChanges(*before, *after);
      rows = "+" + std::to_string(changes.added) + " -" + std::to_string(changes.deleted) + " ~" +
             std::to_string(changes.changed);
    }
    // Author and subject are free text from the commits, so each field is escaped before it
    // reaches the terminal.
    out += Escaped(fields[0]) + "  " + Escaped(fields[2]) + "  " + Escaped(fields[3]) + "  " + Escaped(fields[4]) +
           "  " + rows + "\n";
  }
  if (out.empty()) out = "(no commit has " + Escaped(path) + ")\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}

int RunShow(const Options& options) {
  const auto version = SplitVersion(options.operands[0]);
  if (!version || version->revision.empty()) {
    Complain("show: '" + options.operands[0] + "' is not FILE@REV (a data file of the suite, '@', a commit)");
    return 1;
  }
  // The revision opens an argument of git cat-file, where a leading dash would make it an option.
  if (version->revision.front() == '-') {
    Complain("show: '" + version->revision + "' is no commit");
    return 1;
  }
  const auto file = Track("show", version->path);
  if (!file) return 1;
  const GitRun run = VersionAt(*file, version->revision);
  if (run.status != 0) {
    Complain("show: " + version->path + " has no version at " + version->revision + ": " + FirstLine(run.err));
    return 1;
  }
  std::string problem;
  const auto contents = ParseTable(*file->profile, run.out, problem);
  if (!contents) {
    Complain("show: " + options.operands[0] + ": " + problem);
    return 1;
  }
  // As export prints it: CSV, and JSON where CSV cannot hold the table.
  if (options.format == "json" || file->profile->key_texts.count > 0) {
    int replaced = 0;
    return WriteOutput(options.output, ExportJson(*file->profile, *contents, replaced, options.headings)) ? 0 : 1;
  }
  return WriteOutput(options.output, ExportCsv(*file->profile, *contents, {options.headings, options.crlf})) ? 0 : 1;
}

}  // namespace korveda::cli
