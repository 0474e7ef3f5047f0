#include "cli/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "apps/suite_apps.h"
#include "console/utf8.h"
#include "framework/amount.h"
#include "framework/file_lock.h"
#include "framework/file_system.h"
#include "framework/io_result.h"

namespace korveda::cli {

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

namespace {

// The name without a rescue file's ".save" or ".save.N"; false when it has none.
bool StripRescueSuffix(std::string_view& name) {
  std::string_view rest = name;
  const std::size_t digits = rest.find_last_not_of("0123456789");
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
      if (found.kind == FileKind::Data) found.kind = FileKind::Backup;
      return found;
    }
  }
  return std::nullopt;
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
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

void Complain(std::string_view message) {
  const std::string text = Escaped(message);
  std::fprintf(stderr, "korveda: %.*s\n", static_cast<int>(text.size()), text.data());
}

namespace {

void Octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// A C1 control: U+0080 to U+009F, two bytes in UTF-8.
bool IsC1(std::string_view c) {
  return c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0;
}

void EscapeInto(std::string& out, std::string_view text, bool backslash) {
  for (std::string_view c : utf8::Chars(text)) {
    const auto first = static_cast<unsigned char>(c[0]);
    if (c.size() == 1 && (first < 0x20 || first >= 0x7F || (backslash && c[0] == '\\'))) {
      static constexpr std::string_view kNamed = "\a\b\t\n\v\f\r";
      static constexpr std::string_view kLetters = "abtnvfr";
      if (const std::size_t named = kNamed.find(c[0]); named != std::string_view::npos) {
        out += '\\';
        out += kLetters[named];
      } else if (c[0] == '\\') {
        out += "\\\\";
      } else {
        Octal(out, first);
      }
    } else if (IsC1(c)) {
      for (const char byte : c) Octal(out, static_cast<unsigned char>(byte));
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  EscapeInto(out, text, true);
  return out;
}

std::string ForTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    const bool crlf = end < bytes.size() && !line.empty() && line.back() == '\r';
    if (crlf) line.remove_suffix(1);
    // Backslashes stay: a JSON document or the list, escaped already, must reach the terminal as it is.
    EscapeInto(out, line, false);
    if (end < bytes.size()) out += crlf ? "\r\n" : "\n";
    pos = end + 1;
  }
  return out;
}

std::string JsonForTerminals(std::string dumped) {
  // In valid UTF-8, 0x7F and the pair C2 80..C2 9F are only ever those
  // characters, and in a dumped document they stand only inside texts.
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(dumped[i]);
    const bool c1 = byte == 0xC2 && i + 1 < dumped.size() && static_cast<unsigned char>(dumped[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(dumped[i + 1]) >= 0x80;
    if (byte != 0x7F && !c1) {
      out += dumped[i];
      continue;
    }
    const unsigned code = c1 ? static_cast<unsigned char>(dumped[++i]) : byte;
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
  }
  return out;
}

std::string SkeletonProblem(const AppProfile& profile, std::string_view bytes) {
  // The program's own line reader, so that lines end where a load ends them.
  MemorySource source(bytes);
  LineReader reader(source);
  int line = 0;
  std::string text;
  std::string problem;
  constexpr int kWholeLine = static_cast<int>(LineReader::kLongestNumber);
  auto next = [&](const std::string& what) {
    if (reader.AtEnd()) {
      problem = "line " + std::to_string(line + 1) + ": the file ends where " + what + " goes";
      return false;
    }
    reader.TextInto(text, kWholeLine);
    ++line;
    if (line <= 2 && text.find('\0') != std::string::npos) {
      problem = "line " + std::to_string(line) + ": a NUL byte, which no data file holds";
      return false;
    }
    return true;
  };
  auto trimmed = [&]() {
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  auto not_a = [&](const std::string& what) {
    problem = "line " + std::to_string(line) + ": \"" + utf8::Take(text, 40) + "\" where " + what + " goes";
    return problem;
  };
  auto whole = [&](const std::string& what, long low, long high, long& value) {
    if (!next(what)) return false;
    if (!ParseWholeNumber(trimmed(), value) || value < low || value > high) {
      not_a(what + " (a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ")");
      return false;
    }
    return true;
  };
  long count = 0, part = 0;
  if (!next("the reference") || !whole("the row count", 0, profile.capacity, count)) return problem;
  for (long r = 1; r <= count; ++r) {
    const std::string row = "row " + std::to_string(r);
    for (std::size_t f = 0; f < profile.text_widths.size() + static_cast<std::size_t>(profile.cell_count); ++f)
      if (!next(row)) return problem;
    for (int a = 0; a < profile.amount_count; ++a) {
      if (!next(row + "'s amounts")) return problem;
      if (!ParseDecimal(trimmed())) return not_a(row + "'s amount (a number)");
    }
  }
  if (!next("the description")) return problem;
  for (const char* what : {"the day of the date", "the month of the date", "the year of the date"})
    if (!whole(what, 0, 65535, part)) return problem;
  for (int i = 1; i <= profile.key_texts.count; ++i)
    if (!next("key text " + std::to_string(i))) return problem;
  return {};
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
  classified = *found;
  const AppProfile& profile = *classified.profile;
  FileSystem files(where.directory);
  std::string bytes;
  // Read as a load reads: no more than a table can hold, and only a regular file.
  const int code = files.ReadFile(where.name, bytes, DataFileLimit(profile));
  if (code != kOk) {
    read.problem = std::string(path) + ": " + std::string(IoResultText(code));
    read.not_a_table = code == kInvalidFormat;
    read.detail = "larger than any table";
    return read;
  }
  std::string problem = SkeletonProblem(profile, bytes);
  FileContents contents;
  if (problem.empty() && !ReadDataFile(profile, bytes, contents)) problem = std::string(IoResultText(kInvalidFormat));
  if (!problem.empty()) {
    read.problem = std::string(path) + ": not a " + std::string(profile.title) + " data file: " + problem;
    read.not_a_table = true;
    read.detail = problem;
    return read;
  }
  read.contents = std::move(contents);
  return read;
}

std::optional<FileContents> ReadTable(std::string_view path, Classified& classified) {
  TableRead read = ReadTableQuietly(path, classified);
  if (!read.contents) Complain(read.problem);
  return std::move(read.contents);
}

namespace {

// A name the suite keeps a table, a backup or a rescue file under, in any
// case, ".save" included: -o is for exports, never for these.
bool IsSuiteFileName(std::string_view name) {
  const std::size_t digits = name.find_last_not_of("0123456789");
  if (digits != std::string_view::npos && digits + 1 < name.size() && name[digits] == '.') {
    if (EndsWithIgnoringCase(name.substr(0, digits), ".save")) name = name.substr(0, digits - 5);
  } else if (EndsWithIgnoringCase(name, ".save")) {
    name.remove_suffix(5);
  }
  for (const SuiteApp& app : kSuiteApps)
    if (EndsWithIgnoringCase(name, app.profile().data_extension) ||
        EndsWithIgnoringCase(name, app.profile().backup_extension))
      return true;
  return false;
}

// Where a symbolic link at the path leads, link after link, as far as there
// are links: a name that is not there yet is the name the write would make.
std::string Followed(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) break;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : Locate(path).directory + "/" + target;
  }
  return path;
}

// Nothing is written over a table: by its name, by the name a link leads to,
// or while another copy holds the lock of what it leads to (held in `lock`
// for the write).
bool OutputAllowed(const std::string& out, FileLock& lock) {
  const std::string followed = Followed(out);
  for (const std::string& path : {out, followed}) {
    if (!IsSuiteFileName(Locate(path).name)) continue;
    Complain(out + (path == out ? std::string() : ": leads to " + path) +
             ": a data, backup or rescue file of the suite, which -o never replaces; nothing written");
    return false;
  }
  const Location where = Locate(followed);
  FileSystem files(where.directory);
  // Only a name some copy has locked has a lock file; taking a lock would leave one beside any output.
  struct stat info {};
  if (lstat(files.PathOf(LockFileName(where.name)).c_str(), &info) != 0) return true;
  if (lock.Take(files, where.name) == kAccessDenied) {
    Complain(out + ": " + std::string(IoResultText(kAccessDenied)) +
             " (another copy of the program holds it); nothing written");
    return false;
  }
  return true;
}

// A device or a pipe (/dev/null, /dev/full, a FIFO) is written as a shell's
// redirection writes it: opened as it is, nothing renamed over it.
bool WriteToDevice(const std::string& out, std::string_view bytes) {
  const int fd = open(out.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    Complain(out + ": " + std::strerror(err));
    return false;
  }
  std::string shown;
  if (isatty(fd)) {
    shown = ForTerminal(bytes);
    bytes = shown;
  }
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int err = wrote < 0 ? errno : ENOSPC;
      close(fd);
      Complain(out + ": disk write error (" + std::strerror(err) + ")");
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (close(fd) != 0 && errno != EINTR) {
    Complain(out + ": disk write error");
    return false;
  }
  return true;
}

}  // namespace

bool WriteOutput(const std::string& out, std::string_view bytes) {
  if (out.empty() || out == "-") {
    std::string shown;
    if (isatty(STDOUT_FILENO)) {
      // A terminal acts on control bytes; a field of a file must not drive it.
      shown = ForTerminal(bytes);
      bytes = shown;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (std::fflush(stdout) != 0 || !written) {
      Complain("standard output: disk write error");
      return false;
    }
    return true;
  }
  FileLock lock;
  if (!OutputAllowed(out, lock)) return false;
  const Location where = Locate(out);
  // The causes a user can act on, in their own words rather than the file layer's.
  struct stat info {};
  if (stat(where.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Complain(out + ": no such directory: " + where.directory + "; nothing written");
    return false;
  }
  if (stat(out.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))
    return WriteToDevice(out, bytes);
  FileSystem files(where.directory);
  const int code = files.WriteFile(where.name, bytes);
  if (code != kOk) {
    Complain(out + ": " + std::string(IoResultText(code)));
    return false;
  }
  return true;
}

std::string ValidUtf8(std::string_view text, int& replaced) {
  std::string out;
  out.reserve(text.size());
  for (std::string_view c : utf8::Chars(text)) {
    if (c.size() == 1 && static_cast<unsigned char>(c[0]) >= 0x80) {
      out += "\xEF\xBF\xBD";
      ++replaced;
    } else {
      out += c;
    }
  }
  return out;
}

std::string IsoDate(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace korveda::cli
