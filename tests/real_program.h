// Helpers for tests of the real program: shell commands, tmux, waiting, the
// program's process, and a pseudo-terminal of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace korveda::testing {

/// The text quoted for the shell.
std::string Quote(std::string_view text);
/// Runs a shell command (no standard input) and returns its standard output;
/// the exit status goes to *status when asked for.
std::string Shell(const std::string& command, int* status = nullptr);
/// The text without trailing line ends and blanks.
std::string Chomp(std::string text);
std::string ReadFile(const std::string& path);
/// tmux, installed when missing and packages may be installed here; empty when it cannot be had.
const std::string& TmuxPath();
/// Polls until done() or the timeout; false on timeout.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
/// The process that runs the program's binary with `dir` as its working directory.
std::optional<pid_t> FindProgram(const std::string& dir);

/// A tmux server of its own running the program at 80x25 in a directory for
/// its files, and a second directory for the pane's script and what it
/// records: the exit code, the terminal settings left behind and, when asked
/// for, the program's standard error.
class Pane {
 public:
  struct Options {
    /// Assignments put before the program on its command line ("HOME=/x").
    std::string environment;
    /// The program's standard error goes to stderr() instead of the pane.
    bool capture_stderr = false;
    /// The program's working directory, when not the pane's own data().
    std::string directory;
  };
  Pane() : Pane(Options{}) {}
  explicit Pane(const Options& options);
  ~Pane();
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  std::string Run(const std::string& args);
  void Keys(const std::string& keys);
  void Type(const std::string& text);
  std::vector<std::string> Screen();
  bool WaitForLine(int row, const std::string& start);
  std::optional<int> ExitCode();
  std::string Stty() { return meta_.Get("stty"); }
  std::string Stderr() { return meta_.Get("stderr"); }
  std::string Show(const std::string& format);

  ScratchDir& data() { return data_; }

 private:
  ScratchDir data_;
  ScratchDir meta_;
  std::string socket_;
};

struct PtyProgram {
  int master = -1;
  pid_t pid = -1;
};

/// Runs the program in `dir` on a new 80x25 pseudo-terminal that is not its
/// controlling terminal, so that closing the terminal sends it no hang-up.
/// master is -1 when the terminal could not be made.
PtyProgram StartWithoutControllingTerminal(const std::string& dir);

}  // namespace korveda::testing
