// What the commands share: which application a file belongs to, reading it
// through the program's own data-file reader, and writing results.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "framework/profile.h"
#include "table/data_file.h"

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

/// The application of a table: by the first of the names that names a file
/// of the suite, else the one application that reads all the versions' bytes
/// (an empty version fits any). Nothing, with the problem, when none or more
/// than one fits.
const AppProfile* TableProfile(const std::vector<std::string_view>& names,
                               const std::vector<std::string_view>& versions, std::string& problem);

/// The largest DataFileLimit of the suite's applications.
std::size_t LargestDataFileLimit();

/// True when the text ends with `end`, ignoring the case of ASCII letters.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end);

/// A path split into its directory ("." when it has none) and its file name.
struct Location {
  std::string directory;
  std::string name;
};
Location Locate(std::string_view path);

/// The bytes read strictly (ReadMode::Strict) as a data file of the
/// application, or nothing with "not a DECISION data file: line N: ..." in `problem`.
std::optional<FileContents> ParseTable(const AppProfile& profile, std::string_view bytes, std::string& problem);
/// Every text field of every row padded to its width, as the page pads the
/// fields it shows: versions of a row that differ only in those blanks (one
/// saved before it was shown, one after, one imported) are then the same row.
void PadRows(const AppProfile& profile, FileContents& contents);

/// A file read for a command: its contents, or why not.
struct TableRead {
  std::optional<FileContents> contents;
  /// "BAD.REG: File not found" ..., for the user.
  std::string problem;
  /// The file is there and readable, but no table of its application: why, without the file's name.
  bool not_a_table = false;
  std::string detail;
};

/// Reads the file at the path as a data file of the application its name
/// gives, strictly (ReadMode::Strict), and says nothing.
TableRead ReadTableQuietly(std::string_view path, Classified& classified);

/// A file of the directory named as the suite names its files, read.
struct DirectoryFile {
  /// The name in the directory.
  std::string name;
  Classified classified;
  TableRead read;
};

/// The path of a file of the directory: its name alone in ".".
std::string FilePath(const std::string& directory, const std::string& name);

/// Every regular file of the directory whose name the suite keeps a table,
/// a backup or a rescue file under, sorted by name, each read as
/// ReadTableQuietly reads it at its FilePath; nothing when the directory cannot be read.
std::optional<std::vector<DirectoryFile>> ReadDirectoryFiles(const std::string& directory);

/// ReadTableQuietly, saying why on standard error on failure.
std::optional<FileContents> ReadTable(std::string_view path, Classified& classified);

/// The bytes to standard output (OUT empty or "-"; ForTerminal when it is a
/// terminal), or into OUT through the file layer (its system calls `sys`),
/// which replaces it in one step. OUT is refused when it is a data, backup,
/// rescue or lock file of the suite by its name (or by the name a symbolic
/// link at OUT leads to), when a link on its way is one a save would not
/// follow, or when another copy of the program holds its lock. Another
/// user's file or FIFO in a directory others may write is never written
/// into: a file of this user's takes its name where it may, or OUT is
/// refused. False after a message on standard error.
bool WriteOutput(const std::string& out, std::string_view bytes, SysCalls& sys = SysCalls::Real());

/// "korveda: " and the message on standard error, Escaped: a message quotes
/// file names and fields, and those come from other people's files.
void Complain(std::string_view message);

/// The text with nothing in it that could drive a terminal, in GNU ls's
/// escape quoting style (`ls -b`): \a \b \t \n \v \f \r as such, every other
/// control character (DEL and the C1 controls U+0080 to U+009F too) and every
/// byte that is no UTF-8 character as \ooo in octal, a backslash as \\.
/// Unlike `ls -b`, a blank stays a blank: these texts are read, not pasted.
std::string Escaped(std::string_view text);

/// Bytes for a terminal: Escaped, but line ends (line feed, CR LF) and
/// backslashes kept, so that text without control characters (a JSON
/// document, the list) comes through unchanged.
std::string ForTerminal(std::string_view bytes);

/// A JSON document with DEL and the C1 controls written as \u escapes too
/// (the library writes only C0 controls so), so that no byte of it drives a
/// terminal; the same values.
std::string JsonForTerminals(std::string dumped);

/// The text as valid UTF-8: every byte that is not part of a valid character
/// becomes U+FFFD; `replaced` counts them.
std::string ValidUtf8(std::string_view text, int& replaced);

/// The date as YYYY-MM-DD.
std::string IsoDate(const Date& date);

}  // namespace korveda::cli
