// What the commands share: which application a file belongs to, reading it
// through the program's own data-file reader, and writing results.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/data_file.h"
#include "framework/profile.h"

namespace korveda::cli {

enum class FileKind { Data, Backup, Rescue };

struct Classified {
  const AppProfile* profile = nullptr;
  FileKind kind = FileKind::Data;
};

/// The application and kind of a file from its name: the data or backup
/// extension in any case, looked through a rescue file's ".save" (".save.1" ...).
std::optional<Classified> Classify(std::string_view name);

std::string_view KindName(FileKind kind);

/// True when the text ends with `end`, ignoring the case of ASCII letters.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end);

/// A path split into its directory ("." when it has none) and its file name.
struct Location {
  std::string directory;
  std::string name;
};
Location Locate(std::string_view path);

/// Reads the file at the path as a data file of the application its name
/// gives. On failure says why on standard error and returns nothing.
std::optional<FileContents> ReadTable(std::string_view path, Classified& classified);

/// The bytes to standard output (OUT empty or "-"), or into OUT through the
/// file layer, which replaces it in one step. False after a message on standard error.
bool WriteOutput(const std::string& out, std::string_view bytes);

/// "korveda: " and the message on standard error.
void Complain(std::string_view message);

/// The text as valid UTF-8: every byte that is not part of a valid character
/// becomes U+FFFD; `replaced` counts them.
std::string ValidUtf8(std::string_view text, int& replaced);

/// The date as YYYY-MM-DD.
std::string IsoDate(const Date& date);

}  // namespace korveda::cli
