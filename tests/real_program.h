// Helpers for tests of the real program: shell commands, tmux, waiting, the
// program's process, and a pseudo-terminal of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korveda::testing {

/// The text quoted for the shell.
std::string Quote(std::string_view text);
/// Runs a shell command (no standard input) and returns its standard output;
/// the exit status goes to *status when asked for.
std::string Shell(const std::string& command, int* status = nullptr);
/// The text without trailing line ends and blanks.
std::string Chomp(std::string text);
std::string ReadFile(const std::string& path);
/// The path of a command, installed from its Debian package when missing and
/// packages may be installed here; empty when it cannot be had.
std::string DebianTool(const std::string& command, const std::string& package);
/// tmux, installed when missing and packages may be installed here; empty when it cannot be had.
const std::string& TmuxPath();
/// Polls until done() or the timeout; false on timeout.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
/// The process that runs the program's binary with `dir` as its working directory.
std::optional<pid_t> FindProgram(const std::string& dir);

struct PtyProgram {
  int master = -1;
  pid_t pid = -1;
};

/// Runs the program in `dir` on a new 80x25 pseudo-terminal that is not its
/// controlling terminal, so that closing the terminal sends it no hang-up.
/// master is -1 when the terminal could not be made.
PtyProgram StartWithoutControllingTerminal(const std::string& dir);

}  // namespace korveda::testing
