#include "cli/data_files.h"

#include <cstdio>

#include "console/utf8.h"
#include "framework/file_system.h"
#include "framework/io_result.h"
#include "shell/suite.h"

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
  std::fprintf(stderr, "korveda: %.*s\n", static_cast<int>(message.size()), message.data());
}

std::optional<FileContents> ReadTable(std::string_view path, Classified& classified) {
  const Location where = Locate(path);
  const auto found = Classify(where.name);
  if (!found) {
    Complain(std::string(path) +
             ": not a file of the suite (a data or backup file: .BUD .BXD .SHD .SXD .REG .RXG .ACT .AXT, "
             "or a rescue file of one)");
    return std::nullopt;
  }
  classified = *found;
  FileSystem files(where.directory);
  FileContents contents;
  // The reader a load uses, with its checks and its messages.
  const int code = LoadDataFile(files, *classified.profile, where.name, contents);
  if (code != kOk) {
    Complain(std::string(path) + ": " + std::string(IoResultText(code)));
    return std::nullopt;
  }
  return contents;
}

bool WriteOutput(const std::string& out, std::string_view bytes) {
  if (out.empty() || out == "-") {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (std::fflush(stdout) != 0 || !written) {
      Complain("standard output: disk write error");
      return false;
    }
    return true;
  }
  const Location where = Locate(out);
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
