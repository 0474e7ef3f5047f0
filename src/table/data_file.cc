#include "table/data_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

#include "base/utf8.h"
#include "table/texts.h"

namespace korveda {

Row PlaceholderRow(const TableSchema& profile) {
  Row row;
  row.text.assign(profile.text_widths.size(), std::string(kEmptyField));
  row.amount.assign(static_cast<std::size_t>(profile.amount_count), 0.0);
  row.grid.assign(static_cast<std::size_t>(profile.cell_count), std::string(profile.cell_placeholder));
  return row;
}

namespace {

constexpr std::size_t kBlock = 65536;
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

bool Blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes before the first line end (LF or CR) or byte 26, or all of them.
std::size_t LineLength(const char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size && bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != '\x1a') ++i;
  return i;
}

}  // namespace

LineReader::LineReader(ByteSource& source) : source_(source), buffer_(new char[kBlock]) {}

void LineReader::Want(std::size_t n) {
  while (end_ - pos_ < n && !drained_) {
    if (pos_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    const std::size_t got = source_.Next(buffer_.get() + end_, kBlock - end_);
    if (got == 0) drained_ = true;
    end_ += got;
  }
}

int LineReader::Peek() {
  if (started_ && !ended_ && pos_ < end_ && buffer_[pos_] != '\x1a') return static_cast<unsigned char>(buffer_[pos_]);
  if (!started_) {
    started_ = true;
    // Every mark: an editor that adds one to a file that has one already
    // would otherwise start the reference with it, and a save then writes a
    // file whose reference the next load reads otherwise.
    for (Want(kByteOrderMark.size());
         std::string_view(buffer_.get() + pos_, end_ - pos_).substr(0, kByteOrderMark.size()) == kByteOrderMark;
         Want(kByteOrderMark.size()))
      pos_ += kByteOrderMark.size();
  }
  if (ended_) return -1;
  Want(1);
  if (pos_ == end_ || buffer_[pos_] == '\x1a') {
    ended_ = true;
    return -1;
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool LineReader::AtEnd() { return Peek() < 0; }

void LineReader::SkipLineEnd() {
  const char end = buffer_[pos_];
  if (end == '\x1a') return;  // stays, to end the file
  ++pos_;
  // CR LF is one line end, a CR alone (an old Mac editor's) another.
  if (end == '\r') {
    Want(1);
    if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
  }
}

std::string LineReader::Text(int width) {
  std::string line;
  TextInto(line, width);
  return line;
}

void LineReader::TextInto(std::string& line, int width) {
  // Enough of the line for `width` characters of up to four bytes each, and
  // for telling where the last of them ends; the rest is skipped as it is read.
  const auto characters = static_cast<std::size_t>(std::max(width, 0));
  const std::size_t keep = 4 * characters + 4;
  line.clear();
  line_nul_ = false;
  line_cut_ = false;
  // The line is taken a buffer at a time, up to its line end or byte 26.
  while (Peek() >= 0) {
    const char* begin = buffer_.get() + pos_;
    const std::size_t available = end_ - pos_;
    const std::size_t length = LineLength(begin, available);
    const std::size_t room = keep - line.size();
    line.append(begin, std::min(length, room));
    if (length > room) line_cut_ = true;
    if (std::memchr(begin, '\0', length) != nullptr) line_nul_ = true;
    pos_ += length;
    if (length < available) {
      SkipLineEnd();
      break;
    }
  }
  const std::size_t kept = line.size();
  utf8::Keep(line, characters);
  if (line.size() < kept) line_cut_ = true;
}

std::string LineReader::NumberToken() {
  while (Peek() >= 0 && Blank(buffer_[pos_])) ++pos_;
  std::string token;
  // The token and then the rest of its line, a buffer at a time, as far as byte 26.
  bool in_token = true;
  while (Peek() >= 0) {
    const char* begin = buffer_.get() + pos_;
    const std::size_t available = end_ - pos_;
    std::size_t length = 0;
    if (in_token) {
      while (length < available && !Blank(begin[length]) && begin[length] != '\x1a') ++length;
      const std::size_t room = kLongestNumber - token.size();
      token.append(begin, std::min(length, room));
      if (length > room) overlong_ = true;
      pos_ += length;
      if (length < available) in_token = false;
      continue;
    }
    length = LineLength(begin, available);
    pos_ += length;
    if (length < available) {
      SkipLineEnd();
      break;
    }
  }
  return token;
}

bool LineReader::WholeNumber(long& value) {
  const std::string token = NumberToken();
  if (token.empty()) {
    value = 0;
    return true;
  }
  return ParseWholeNumber(token, value);
}

bool ParseWholeNumber(std::string_view text, long& value) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos >= text.size()) return false;
  long result = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return false;
    if (result > (LONG_MAX - (c - '0')) / 10) return false;
    result = result * 10 + (c - '0');
  }
  value = negative ? -result : result;
  return true;
}

std::optional<std::string> DataFileName(std::string_view reference, std::string_view extension) {
  while (!reference.empty() && reference.front() == ' ') reference.remove_prefix(1);
  while (!reference.empty() && reference.back() == ' ') reference.remove_suffix(1);
  // Nothing left, ".", ".." or a hidden file: no name the user would see in a listing.
  if (reference.empty() || reference.front() == '.') return std::nullopt;
  for (const char c : reference) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 32 || u == 127) return std::nullopt;
  }
  return std::string(reference) + std::string(extension);
}

namespace {

void Put(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

}  // namespace

DataSet ToDataSet(const TableSchema& profile, const FileContents& contents) {
  DataSet data;
  data.rows.assign(static_cast<std::size_t>(contents.row_count) + 1, PlaceholderRow(profile));
  data.file_ref = contents.file_ref;
  data.description = contents.description;
  data.update_date = contents.date;
  data.row_count = contents.row_count;
  for (int r = 1; r <= contents.row_count; ++r)
    data.rows[static_cast<std::size_t>(r)] = contents.rows[static_cast<std::size_t>(r - 1)];
  data.key_texts = contents.key_texts;
  return data;
}

std::string WriteDataFile(const TableSchema& profile, const DataSet& data) {
  std::string out;
  Put(out, RightAligned(data.file_ref, 4));
  Put(out, RightAligned(std::to_string(data.row_count), 3));
  for (int r = 1; r <= data.row_count; ++r) {
    const Row& row = data.rows[static_cast<std::size_t>(r)];
    for (const std::string& field : row.text) Put(out, field);
    for (const std::string& cell : row.grid) Put(out, cell);
    if (profile.write_amounts) profile.write_amounts(row, out);
  }
  Put(out, data.description);
  Put(out, std::to_string(data.update_date.day));
  Put(out, std::to_string(data.update_date.month));
  Put(out, std::to_string(data.update_date.year));
  for (const std::string& text : data.key_texts) Put(out, text);
  return out;
}

bool ReadDataFile(const TableSchema& profile, std::string_view bytes, FileContents& contents) {
  return DataFileProblem(profile, bytes, ReadMode::Lenient, contents).empty();
}

bool ReadDataFile(const TableSchema& profile, ByteSource& source, FileContents& contents) {
  return DataFileProblem(profile, source, ReadMode::Lenient, contents).empty();
}

std::size_t LargestDataFile(const TableSchema& profile) {
  // A line of n characters takes at most 4n bytes, and its CR LF.
  auto text = [](int width) { return 4 * static_cast<std::size_t>(width) + 2; };
  // A day, a month or a year: up to five digits; the row count: the capacity's digits.
  constexpr std::size_t kNumber = 5 + 2;
  const std::size_t count = std::max<std::size_t>(3, std::to_string(profile.capacity).size()) + 2;
  // The largest double written whole: its digits and a sign.
  constexpr std::size_t kAmount = std::numeric_limits<double>::max_exponent10 + 2 + 2;
  std::size_t row = 0;
  for (const int width : profile.text_widths) row += text(width);
  row += static_cast<std::size_t>(profile.cell_count) * text(2);
  row += static_cast<std::size_t>(profile.amount_count) * kAmount;
  return text(4) + count + static_cast<std::size_t>(profile.capacity) * row + text(30) + 3 * kNumber +
         static_cast<std::size_t>(profile.key_texts.count) * text(profile.key_texts.width);
}

std::size_t DataFileLimit(const TableSchema& profile) {
  constexpr std::size_t kMiB = 1024 * 1024;
  return (2 * LargestDataFile(profile) + kMiB - 1) / kMiB * kMiB;
}

Result<FileContents> LoadDataFile(FileSystem& files, const TableSchema& profile, std::string_view name) {
  // The whole file is read and checked before anything in the table changes.
  FileContents contents;
  const ResultCode code = files.ReadStream(name, DataFileLimit(profile), [&](ByteSource& source) {
    return ReadDataFile(profile, source, contents) ? kOk : kInvalidFormat;
  });
  if (code != kOk) return code;
  return contents;
}

std::optional<FileIdentity> IdentifyFile(FileSystem& files, std::string_view name) {
  struct stat info {};
  if (files.sys().Stat(files.PathOf(name).c_str(), &info) != 0)
    return errno == ENOENT ? std::optional<FileIdentity>(FileIdentity{}) : std::nullopt;
  return FileIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

ResultCode MoveToBackup(FileSystem& files, const TableSchema& profile, std::string_view reference, bool keep_data,
                        BackupNames* names) {
  const auto data_name = DataFileName(reference, profile.data_extension);
  const auto backup_name = DataFileName(reference, profile.backup_extension);
  if (!data_name || !backup_name) return kPathNotFound;
  std::string from = *data_name;
  std::string to = *backup_name;
  if (const auto other = files.FindIgnoringCase(from)) {
    from = *other;
    to = from.substr(0, from.size() - profile.data_extension.size()) + std::string(profile.backup_extension);
  }
  if (names) {
    // A backup in other letters is another table's where the letters tell
    // names apart (job1.AXT beside JOB1.ACT): it stays, and the new one is made beside it.
    *names = BackupNames{from, to, {}};
    std::vector<std::string> entries;
    const std::string directory = files.directory().empty() ? "." : files.directory();
    if (files.sys().ListDirectory(directory.c_str(), entries) == 0)
      for (const std::string& entry : entries)
        if (entry != to && SameIgnoringCase(entry, to)) names->left_alone.push_back(entry);
    std::sort(names->left_alone.begin(), names->left_alone.end());
  }
  // One rename replaces the old backup, so a missing data file leaves it in place.
  return files.Backup(from, to, DataFileLimit(profile), keep_data);
}

}  // namespace korveda
