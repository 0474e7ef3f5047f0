// The text file an application keeps its table in: the reference, the row
// count, the rows field by field, the description and the date, one value a
// line, each line ended by CR LF.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "table/dataset.h"

namespace korveda {

/// Reads a data file line by line as it comes from its source, holding no
/// more of it than one block and the part of a line a field keeps. Lines end
/// with CR LF, LF or CR alone; byte 26 ends the file, and UTF-8 byte-order
/// marks before the first line are skipped. Past the end, texts read empty
/// and numbers 0.
class LineReader {
 public:
  explicit LineReader(ByteSource& source);
  /// The first `width` characters of the next line; the rest of the line is skipped.
  std::string Text(int width);
  /// Text, into `line` (what it held is replaced).
  void TextInto(std::string& line, int width);
  /// A number: blanks and line ends before it are skipped, it runs to the next
  /// blank or line end, and the rest of its line is skipped. Empty at the end.
  std::string NumberToken();
  /// A whole number; false when the token is not one. 0 at the end of the file.
  bool WholeNumber(long& value);
  bool AtEnd();
  /// True once a number ran past kLongestNumber bytes: no file the program
  /// writes holds one, and the token it gave was cut.
  bool Overlong() const { return overlong_; }
  /// Whether the last line Text read held a NUL byte anywhere in it.
  bool LineHadNul() const { return line_nul_; }
  /// Whether the last line Text read held more than its width's characters.
  bool LineCut() const { return line_cut_; }

  static constexpr std::size_t kLongestNumber = 1024;

 private:
  /// The next byte, or -1 at the end.
  int Peek();
  /// At least n bytes ahead in the buffer where the source still has them.
  void Want(std::size_t n);
  /// Steps over the line end at the position (CR LF as one); byte 26 stays.
  void SkipLineEnd();

  ByteSource& source_;
  // Filled by reads only: not cleared first.
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool drained_ = false;
  bool ended_ = false;
  bool started_ = false;
  bool overlong_ = false;
  bool line_nul_ = false;
  bool line_cut_ = false;
};

/// Parses a whole number that may have a sign; false for anything else.
bool ParseWholeNumber(std::string_view text, long& value);

/// The file name for a reference: blanks around it are left out. Empty when
/// the reference must not reach the disk: it holds '/' or a control
/// character, is empty, or starts with '.' (".", ".." or a hidden file).
std::optional<std::string> DataFileName(std::string_view reference, std::string_view extension);

/// What a data file holds, read and checked before the data set changes.
struct FileContents {
  std::string file_ref;
  int row_count = 0;
  std::vector<Row> rows;  // rows 1 to row_count, index 0 is row 1
  std::string description;
  Date date;
  std::vector<std::string> key_texts;
  bool operator==(const FileContents&) const = default;
};

/// The data set a file's contents make, with slots for its rows only: enough for the writer.
DataSet ToDataSet(const TableSchema& profile, const FileContents& contents);

/// The file's bytes for the data set.
std::string WriteDataFile(const TableSchema& profile, const DataSet& data);

/// How a data file is read. Lenient is a load's: it takes what it can, and a
/// file that ends early reads its missing texts as empty and its numbers as 0.
/// Strict is the commands': every line of the skeleton (the reference, the row
/// count, each row's lines, the description, the date, the key texts) must be
/// there, a number line must hold a number in range and nothing else, and the
/// first two lines must hold no NUL byte, as a text or a program does.
enum class ReadMode { Lenient, Strict };

/// Reads and checks a whole file into `contents`: what is wrong with it, or
/// empty when it is a file of this application. Strict names the first line
/// that is not what goes there ("line 2: the file ends where the row count
/// goes"); a file refused otherwise is IoResultText(kInvalidFormat). The one
/// reader of data files, for a file on disk and for bytes in memory alike.
std::string DataFileProblem(const TableSchema& profile, ByteSource& source, ReadMode mode, FileContents& contents);
std::string DataFileProblem(const TableSchema& profile, std::string_view bytes, ReadMode mode, FileContents& contents);

/// DataFileProblem, leniently: false when the file is not one of this application.
bool ReadDataFile(const TableSchema& profile, ByteSource& source, FileContents& contents);
bool ReadDataFile(const TableSchema& profile, std::string_view bytes, FileContents& contents);

/// The most bytes a data file of the application can hold as the program
/// writes it: every row slot filled and every line at its widest (a text
/// character takes up to four bytes, an amount up to the largest double's
/// 309 digits and a sign), each with its CR LF.
std::size_t LargestDataFile(const TableSchema& profile);
/// A file larger than this is none of the application's: twice the largest,
/// rounded up to a whole MiB.
std::size_t DataFileLimit(const TableSchema& profile);
/// Reads the named file of the directory as a data file of this application,
/// as a load does: its contents, or the result code the load reports
/// (kInvalidFormat for a file the application does not accept). Every reader
/// of data files comes here.
Result<FileContents> LoadDataFile(FileSystem& files, const TableSchema& profile, std::string_view name);

/// What tells one version of a file from another without reading it.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t seconds = 0;
  long nanoseconds = 0;  // of the modification time
  bool operator==(const FileIdentity&) const = default;
  /// The same file on disk, whatever its contents.
  bool SameFile(const FileIdentity& other) const {
    return exists && other.exists && device == other.device && inode == other.inode;
  }
};

/// The identity of the named file of the directory, after its symbolic links
/// (a missing file has exists false); nothing when it cannot be told.
std::optional<FileIdentity> IdentifyFile(FileSystem& files, std::string_view name);

/// The names a backup step used.
struct BackupNames {
  std::string data;    // the data file moved (or copied through its link)
  std::string backup;  // the backup it became
  /// Backups of the same name in other letters, which were left as they
  /// were: each belongs to another table where the letters tell names apart.
  std::vector<std::string> left_alone;
};

/// The backup step: moves reference + DataExtension to reference +
/// BackupExtension, replacing the old backup; the rename's result code. A
/// data file whose name differs from the reference only in case is the one
/// moved, and the backup takes the data file's own letters: it never
/// replaces a file of another name. With `keep_data` the data file stays too
/// (FileSystem::Backup), for a write that replaces it next. `names`, when
/// given, says which were used.
ResultCode MoveToBackup(FileSystem& files, const TableSchema& profile, std::string_view reference,
                        bool keep_data = false, BackupNames* names = nullptr);

}  // namespace korveda
