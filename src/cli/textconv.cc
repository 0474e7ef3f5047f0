/*
 * Lays a table out as lines of text and prints it for git to compare. RunDiff reads the file,
 * finds its profile from the path and bytes, parses it and passes the contents to TableText. When
 * no profile fits or parsing fails, the raw bytes are printed after the reason instead.
 */
#include "cli/textconv.h"

#include <cstdio>

#include "cli/data_files.h"
#include "cli/table.h"
#include "files/file_system.h"
#include "files/io_result.h"

namespace korveda::cli {

namespace {

constexpr std::string_view kBetween = " | ";

}  // namespace

std::string TableText(const AppProfile& profile, const FileContents& contents) {
  const std::vector<Column> columns = TableColumns(profile);
  std::string out = std::string(profile.title) + " " + Escaped(Trimmed(contents.file_ref)) + ": row";
  for (const Column& column : columns) {
    if (column.kind == Column::Kind::Cell) {
      // Cells come last in TableColumns, so one "grid" can stand for them all and the loop can
      // stop.
      out += std::string(kBetween) + "grid";
      break;
    }
    out += std::string(kBetween) + column.key;
  }
  out += "\n";
  int number = 0;
  for (const Row& row : contents.rows) {
    char label[16];
    // Right-aligned to four places, so the separators of rows 1 to 9999 line up.
    std::snprintf(label, sizeof label, "%4d", ++number);
    out += label;
    bool grid = false;
    for (const Column& column : columns) {
      if (column.kind == Column::Kind::Amount) {
        out += std::string(kBetween) + FieldText(row, column);
        continue;
      }
      const auto plain = PlainValue(FieldText(row, column));
      if (column.kind == Column::Kind::Text) {
        out += std::string(kBetween) + (plain ? Escaped(*plain) : std::string());
        continue;
      }
      // A grid of 36 cells, mostly empty: only the cells that hold a code, by their column.
      if (!grid) out += kBetween;
      if (!plain) continue;
      out += std::string(grid ? " " : "") + column.key + "=" + Escaped(*plain);
      grid = true;
    }
    out += "\n";
  }
  out += "description: " + Escaped(contents.description) + "\n";
  out += "updated: " + IsoDate(contents.date) + "\n";
  for (std::size_t k = 0; k < contents.key_texts.size(); ++k) {
    const auto plain = PlainValue(contents.key_texts[k]);
    // Numbered from 1. A key without a value leaves "key 1: ", which the loop below cuts to "key
    // 1:".
    out += "key " + std::to_string(k + 1) + ": " + (plain ? Escaped(*plain) : std::string()) + "\n";
  }
  // No blanks at a line's end, which a diff marks as an error.
  std::string trimmed;
  for (const char c : out) {
    // The search stops at the previous newline, so just this line's blanks go. If there is nothing
    // but blanks, npos + 1 wraps to 0 and erases them all.
    if (c == '\n') trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    trimmed += c;
  }
  return trimmed;
}

int RunDiff(const Options& options) {
  const std::string& path = options.operands[0];
  const Location where = Locate(path);
  FileSystem files(where.directory);
  // The profile is known only once the bytes are read, so the limit is the one for the largest
  // data file.
  const Result<std::string> read = files.ReadFile(where.name, LargestDataFileLimit());
  if (!read.ok()) {
    Complain("diff: " + path + ": " + std::string(IoResultText(read.code())));
    return 1;
  }
  const std::string& bytes = *read;
  if (bytes.empty()) return 0;
  std::string problem;
  const AppProfile* profile = TableProfile({path}, {bytes}, problem);
  std::optional<FileContents> contents;
  if (profile != nullptr) contents = ParseTable(*profile, bytes, problem);
  // Either step above may have filled in the problem. The result is still 0 once the text is
  // written, because git gives up on a diff whose textconv fails.
  const std::string text = contents ? TableText(*profile, *contents) : "(" + problem + ")\n" + bytes;
  return WriteOutput("", text) ? 0 : 1;
}

}  // namespace korveda::cli
