// The git binary as a child process: its argument vector passed as it is,
// with no shell between, its output read back.
#pragma once

#include <string>
#include <vector>

namespace korveda::cli {

struct GitRun {
  /// git's exit status; -1 when git could not be started (not installed).
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs `git ARGS...` (found on PATH) with standard input from /dev/null, no
/// pager, and its standard output and error read whole.
GitRun RunGit(const std::vector<std::string>& args);

/// The directory is inside a git work tree; otherwise false with the message
/// to give (no repository, or git is not installed).
bool InsideRepository(const std::string& directory, std::string& problem);

/// git's first line of complaint, for a message.
std::string FirstLine(const std::string& text);

}  // namespace korveda::cli
