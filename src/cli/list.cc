/*
 * Lists the table files of the current directory, as aligned text or as JSON. RunList reads them,
 * Gather turns each readable one into a Listed entry, and JsonList or TextTable renders the
 * entries into one string that is written in a single call. Both renderers test not_a_table first,
 * because such an entry has no contents to show. A file that could not be read gets a message and
 * sets the exit code instead of an entry.
 */
#include "cli/list.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/utf8.h"
#include "cli/data_files.h"
#include "table/texts.h"

namespace korveda::cli {

namespace {

struct Listed {
  std::string application;
  std::string file;
  FileKind kind;
  FileContents contents;
  /// For a file that is no table of its application: why, from its first wrong line.
  std::string not_a_table;
};

// Width counts characters, not bytes, so accented names still line up. A longer text comes back
// whole, and the comparison keeps the unsigned subtraction from wrapping: "REF" at width 4 gains
// one space, "APPLICATION" at 11 none.
std::string Padded(std::string_view text, std::size_t width) {
  const std::size_t have = utf8::CharCount(text);
  return std::string(text) + std::string(have < width ? width - have : 0, ' ');
}

// The files here, each as a table or as no table; a file that cannot be read is
// complained of and sets `code`.
std::vector<Listed> Gather(std::vector<DirectoryFile>& files, int& code) {
  std::vector<Listed> listed;
  for (DirectoryFile& file : files) {
    const std::string application(file.classified.profile->title);
    if (file.read.not_a_table) {
      // Listed as what it is, not as a table of nothing, with the line that is wrong.
      listed.push_back({application, file.name, file.classified.kind, {}, file.read.detail});
      continue;
    }
    if (!file.read.contents) {
      Complain(file.read.problem);
      code = 1;
      continue;
    }
    // Moves the contents out of the caller's vector, so files must not be used for its tables
    // afterwards.
    listed.push_back({application, file.name, file.classified.kind, std::move(*file.read.contents), {}});
  }
  return listed;
}

std::string JsonList(const std::vector<Listed>& listed) {
  // One counter runs through the whole list, so the message below gives a total rather than one
  // line per field.
  int replaced = 0;
  // ordered_json keeps the keys in the order written here; array() makes an empty list print as []
  // instead of null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Listed& item : listed) {
    if (!item.not_a_table.empty()) {
      list.push_back({{"application", item.application},
                      {"file", ValidUtf8(item.file, replaced)},
                      {"kind", std::string(KindName(item.kind))},
                      {"table", false},
                      {"problem", ValidUtf8(item.not_a_table, replaced)}});
      continue;
    }
    list.push_back({{"application", item.application},
                    {"file", ValidUtf8(item.file, replaced)},
                    {"kind", std::string(KindName(item.kind))},
                    {"reference", ValidUtf8(item.contents.file_ref, replaced)},
                    {"rows", item.contents.row_count},
                    {"description", ValidUtf8(item.contents.description, replaced)},
                    {"updated", IsoDate(item.contents.date)}});
  }
  // The replace handler keeps dump from throwing on a bad byte in a string that did not pass
  // through ValidUtf8, such as the application.
  std::string out = JsonForTerminals(list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) + "\n";
  if (replaced > 0)
    Complain(std::to_string(replaced) +
             " byte(s) that are no UTF-8 character listed as U+FFFD (JSON holds only UTF-8)");
  return out;
}

// Names and descriptions come from other people's files: shown escaped, as ls shows names on a terminal.
std::string TextTable(const std::vector<Listed>& listed) {
  std::string out;
  std::size_t file_width = 4;
  // Measured on the escaped name, since escaping can lengthen it; the starting 4 is the width of
  // the heading FILE.
  for (const Listed& item : listed) file_width = std::max(file_width, utf8::CharCount(Escaped(item.file)));
  auto line = [&](std::string_view application, std::string_view file, std::string_view reference,
                  std::string_view rows, std::string_view description, std::string_view updated) {
    out += Padded(application, 11) + "  " + Padded(file, file_width) + "  " + Padded(reference, 4) + "  " +
           RightAligned(rows, 4) + "  " + Padded(description, 30) + "  " + std::string(updated) + "\n";
  };
  line("APPLICATION", "FILE", "REF", "ROWS", "DESCRIPTION", "UPDATED");
  for (const Listed& item : listed) {
    if (!item.not_a_table.empty()) {
      out += Padded(item.application, 11) + "  " + Padded(Escaped(item.file), file_width) +
             "  NOT A TABLE: " + Escaped(item.not_a_table) + "\n";
      continue;
    }
    line(item.application, Escaped(item.file), Escaped(item.contents.file_ref), std::to_string(item.contents.row_count),
         Escaped(item.contents.description), IsoDate(item.contents.date));
  }
  return out;
}

}  // namespace

int RunList(const Options& options) {
  auto files = ReadDirectoryFiles(".");
  if (!files) {
    Complain("the current directory cannot be read");
    return 1;
  }
  int code = 0;
  const std::vector<Listed> listed = Gather(*files, code);
  // Entries that were gathered are still printed when another file failed; the code from Gather is
  // returned after that.
  if (!WriteOutput("", options.json ? JsonList(listed) : TextTable(listed))) return 1;
  return code;
}

}  // namespace korveda::cli
