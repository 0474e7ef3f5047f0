/*
 * Prepares a directory in two stages: first the line lists built from kSuiteApps are merged into
 * two git files, then the driver settings are either printed or set through git config. Existing
 * text is kept, and a file that has the lines already is not written, so the command can be run
 * again. ProgramWord and ShellWord build the command text that git later hands to sh, which is why
 * quoting matters here although RunGit itself uses no shell.
 */
#include "cli/git_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "apps/suite_apps.h"
#include "cli/data_files.h"
#include "cli/git_process.h"
#include "files/file_system.h"
#include "files/io_result.h"

namespace korveda::cli {

namespace {

constexpr std::string_view kDriver = "korveda";

// A word for sh: as it is where it holds nothing sh would take apart, else in single quotes.
std::string ShellWord(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "/._-+:=,%") == std::string::npos)
    return text;
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// How git should run this program: `korveda` where that finds this very
// program on PATH, else its own path.
std::string ProgramWord() {
  char self[PATH_MAX];
  // readlink writes no ending zero, so one byte of the buffer is kept back for it.
  const ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
  if (size <= 0) return "korveda";
  self[size] = '\0';
  struct stat mine {};
  if (stat(self, &mine) != 0) return "korveda";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    struct stat found {};
    // The first korveda on PATH decides, as it would for a shell. Device and inode are compared,
    // not names, so a link to this program counts as the program; a different file of that name
    // leads to the full path instead.
    if (!dir.empty() && stat((dir + "/korveda").c_str(), &found) == 0)
      return found.st_dev == mine.st_dev && found.st_ino == mine.st_ino ? "korveda" : ShellWord(self);
  }
  return ShellWord(self);
}

// Adds the lines to the file of the directory; false after a message.
bool AddLines(FileSystem& files, const std::string& shown, const std::string& name,
              const std::vector<std::string>& lines) {
  const Result<std::string> read = files.ReadFile(name, 1 << 20);
  // A missing file is no failure: the run goes on and writes the lines.
  if (read.code() != kOk && read.code() != kFileNotFound) {
    Complain("git-setup: " + shown + ": " + std::string(IoResultText(read.code())));
    return false;
  }
  const std::string& text = *read;
  const std::string added = WithLines(text, lines);
  if (added == text) {
    std::printf("%s has the lines already\n", Escaped(shown).c_str());
    return true;
  }
  const ResultCode wrote = files.WriteFile(name, added);
  if (wrote != kOk) {
    Complain("git-setup: " + shown + ": " + std::string(IoResultText(wrote)));
    return false;
  }
  std::printf("%s: lines added\n", Escaped(shown).c_str());
  return true;
}

}  // namespace

std::vector<std::string> AttributeLines() {
  std::vector<std::string> lines{"# KORVEDA tables: merged row by row, shown one row a line"};
  const std::string attributes = " merge=" + std::string(kDriver) + " diff=" + std::string(kDriver);
  for (const SuiteApp& app : kSuiteApps) {
    lines.push_back("*" + std::string(app.profile().data_extension) + attributes);
    lines.push_back("*" + std::string(app.profile().backup_extension) + attributes);
  }
  return lines;
}

std::vector<std::string> IgnoreLines() {
  std::vector<std::string> lines{"# KORVEDA backups, rescue files and lock files"};
  for (const SuiteApp& app : kSuiteApps) {
    const std::string data(app.profile().data_extension);
    lines.push_back("*" + std::string(app.profile().backup_extension));
    lines.push_back("*" + data + ".save");
    lines.push_back("*" + data + ".save.*");
    // The lock file's name has a dot in front as well: for an extension .BUD the pattern is
    // .*.BUD.lock, which fits .HOME.BUD.lock.
    lines.push_back(".*" + data + ".lock");
  }
  return lines;
}

std::string WithLines(const std::string& text, const std::vector<std::string>& lines) {
  std::vector<std::string> held;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The CR is dropped for the comparison alone, so a file with CR LF ends is not given the same
    // lines twice; out keeps its bytes.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    held.push_back(line);
  }
  std::string out = text;
  for (const std::string& line : lines) {
    if (std::find(held.begin(), held.end(), line) != held.end()) continue;
    // With the text "a" and the lines a and b, a is skipped, the open last line is ended and the
    // result is "a\nb\n".
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += line + "\n";
    held.push_back(line);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> GitSettings(const std::string& program) {
  const std::string driver(kDriver);
  // "--": the paths git fills in are never taken for options.
  return {{"merge." + driver + ".driver", program + " merge -- %O %A %B %P"},
          {"diff." + driver + ".textconv", program + " diff --"}};
}

int RunGitSetup(const Options& options) {
  const std::string directory = options.operands.empty() ? "." : options.operands[0];
  FileSystem files(directory);
  const std::string prefix = directory == "." ? "" : directory + "/";
  if (!AddLines(files, prefix + ".gitattributes", ".gitattributes", AttributeLines()) ||
      !AddLines(files, prefix + ".gitignore", ".gitignore", IgnoreLines()))
    return 1;
  const auto settings = GitSettings(ProgramWord());
  if (!options.apply) {
    std::printf("Run these in the repository (git-setup --apply does):\n");
    for (const auto& [name, value] : settings)
      std::printf("git config %s %s\n", name.c_str(), Escaped(ShellWord(value)).c_str());
    return 0;
  }
  std::string problem;
  // Checked after the two files are written: only setting the config needs a repository, so a
  // failure here leaves the added lines in place.
  if (!InsideRepository(directory, problem)) {
    Complain("git-setup: " + problem);
    return 1;
  }
  for (const auto& [name, value] : settings) {
    const GitRun run = RunGit({"-C", directory, "config", "--local", name, value});
    if (run.status != 0) {
      Complain("git-setup: git config " + name + ": " + FirstLine(run.err));
      return 1;
    }
    std::printf("git config %s %s: set\n", name.c_str(), Escaped(ShellWord(value)).c_str());
  }
  return 0;
}

}  // namespace korveda::cli
