// Helpers for tests of the real program: shell commands, tmux, waiting, the
// program's process, and a pseudo-terminal of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/vt_screen.h"
#include "harness.h"
#include "text.h"

namespace korveda::testing {

/// The text quoted for the shell.
std::string Quote(std::string_view text);
/// Runs a shell command (no standard input) and returns its standard output;
/// the exit status goes to *status when asked for.
std::string Shell(const std::string& command, int* status = nullptr);
std::string ReadFile(const std::string& path);
/// The path of a command; empty, with a test failure naming its Debian
/// package, when it is not installed.
std::string DebianTool(const std::string& command, const std::string& package);
/// tmux, as DebianTool finds it.
const std::string& TmuxPath();
/// Whether the build was configured without `tool` (and without asking for
/// every test), so that the tests needing it are left out.
bool ToolLeftOut(const std::string& tool);

/// Ends the test here when `tool` is missing: skipped, saying so, where the
/// build left its tests out; failed, naming the package, otherwise.
#define KORVEDA_NEEDS_TOOL(tool, package)                                                               \
  do {                                                                                                  \
    if (::korveda::testing::ToolLeftOut(tool))                                                          \
      GTEST_SKIP() << tool << " is missing (apt-get install " << package << "): this test is left out"; \
    ASSERT_FALSE(::korveda::testing::DebianTool(tool, package).empty());                                \
  } while (false)
/// Polls until done() or the timeout; false on timeout.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
/// The process that runs the program's binary with `dir` as its working
/// directory (and, when given, descends from `ancestor`).
std::optional<pid_t> FindProgram(const std::string& dir, std::optional<pid_t> ancestor = std::nullopt);

/// The program's side of a terminal of the test's own: what it sends is read
/// into a terminal model (the bytes alone may reach a line in pieces, a run
/// of blanks skipped by a move) and kept as bytes since the last Clear.
class PtyScreen {
 public:
  explicit PtyScreen(int master) : master_(master) {}
  /// With a terminal model of its own: fewer lines, another character set.
  PtyScreen(int master, bench::VtScreen terminal) : master_(master), terminal_(std::move(terminal)) {}
  /// Reads what has come, until nothing more comes for `quiet_ms`.
  void Drain(int quiet_ms = 50);
  /// True when a line of the screen holds the text.
  bool Shows(std::string_view text) const;
  /// Drains until a line holds the text.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  /// Writes the bytes as typed keys; false when they could not all be written.
  bool Send(std::string_view bytes);
  void Clear() { bytes_.clear(); }
  const std::string& bytes() const { return bytes_; }
  /// All 25 lines, for a failure message.
  std::string Text() const;
  const bench::VtScreen& terminal() const { return terminal_; }

 private:
  int master_;
  std::string bytes_;
  bench::VtScreen terminal_;
};

struct PtyProgram {
  int master = -1;
  pid_t pid = -1;
  /// The process to reap when it is not the program itself; -1 when it is.
  pid_t keeper = -1;
};

/// The terminal a program is started on: its size (0x0 where it says none,
/// as a serial line) and the program's whole environment.
struct PtySetup {
  int columns = 80;
  int rows = 25;
  std::vector<std::string> environment = {"TERM=xterm", "LC_ALL=C.UTF-8"};
  /// A command the program is started by, its path the command's last argument.
  std::vector<std::string> wrapper = {};
};

/// Runs the program in `dir` on a new 80x25 pseudo-terminal that is not its
/// controlling terminal, so that closing the terminal sends it no hang-up.
/// master is -1 when the terminal could not be made.
PtyProgram StartWithoutControllingTerminal(const std::string& dir, const PtySetup& setup = {});

/// Runs the program in `dir` as the foreground job on a new 80x25
/// pseudo-terminal that is its controlling terminal, under a parent that
/// leads the session as a shell with job control would: a stop signal stops
/// it. `keeper` ends with the program's exit code.
PtyProgram StartAsForegroundJob(const std::string& dir);

/// Types DECISION's U)pdate A)dd of row 2 (R2, "Rescued task", MN, OP) from
/// its main menu, into any pane with Keys (send-keys) and Type (literal text).
template <class Pane>
void TypeRescuedRow(Pane& pane) {
  pane.Keys("u a");
  pane.Type("2");
  pane.Keys("Enter");
  for (const char* field : {"R2", "Rescued task", "MN", "OP"}) {
    pane.Type(field);
    pane.Keys("Enter");
  }
}

/// Whether the bytes are a DECISION data file of two rows whose second is
/// the row TypeRescuedRow types.
::testing::AssertionResult HoldsRescuedRow(const std::string& bytes);

class ProgramPane;
/// From the suite's title screen to DECISION's main menu, past its help page.
::testing::AssertionResult EnterDecision(ProgramPane& pane);
/// From an application's last screen (a key goes on) through the suite's
/// Q)uit to the program's end, with exit code 0.
::testing::AssertionResult LeaveTheSuite(ProgramPane& pane);

/// The real program in an 80x25 pane of a tmux server of its own. A second
/// directory holds the pane's script and what it records when the program
/// ends: the exit code, the terminal settings left behind and, when asked
/// for, the program's standard error. The pane stays open after the end.
class ProgramPane {
 public:
  using Lines = std::vector<std::string>;
  struct Options {
    /// Put before the program on its command line: assignments, an env(1)
    /// call, or shell commands ending in either ("trap '' QUIT; LC_ALL=C.UTF-8").
    /// TMUX is unset; `TMUX=$pane_tmux` gives the program the pane's own.
    std::string environment = "LC_ALL=C.UTF-8";
    /// The program's working directory; empty for the pane's own data().
    std::string directory;
    /// The program's standard error goes to Stderr() instead of the pane.
    bool capture_stderr = false;
    /// After the program on its command line, quoted for the shell ("edit JB1.ACT").
    std::string arguments;

    Options& With(std::string text) {
      environment = std::move(text);
      return *this;
    }
    Options& In(std::string dir) {
      directory = std::move(dir);
      return *this;
    }
    Options& Args(std::string text) {
      arguments = std::move(text);
      return *this;
    }
    Options& CaptureStderr() {
      capture_stderr = true;
      return *this;
    }
  };

  ProgramPane() : ProgramPane(Options{}) {}
  explicit ProgramPane(Options options);
  explicit ProgramPane(const std::string& environment) : ProgramPane(Options().With(environment)) {}
  /// A program still running is ended with SIGTERM before its terminal goes:
  /// the hang-up would race with the leak checker of a sanitizer build.
  ~ProgramPane();
  ProgramPane(const ProgramPane&) = delete;
  ProgramPane& operator=(const ProgramPane&) = delete;

  /// A tmux command on this pane's server; its standard output.
  std::string Tmux(const std::string& args);
  /// send-keys with these arguments ("d", "Enter", "-l text").
  void Keys(const std::string& keys);
  /// The text typed as it is, in one write.
  void Type(const std::string& text);
  /// Pastes the text from a tmux buffer, bracketed when the program asked for it.
  void Paste(const std::string& text);
  /// A tmux format for the pane ("#{alternate_on}").
  std::string Show(const std::string& format);

  /// The pane's lines without trailing blanks; with the escapes of their attributes when asked.
  Lines Screen(bool with_attributes = false);
  /// Characters from 1-based column and row of the lines, "" when off them.
  static std::string At(const Lines& lines, int column, int row, std::size_t length);
  bool WaitFor(const std::function<bool(const Lines&)>& seen,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  /// Waits until the 1-based screen row starts with the text.
  bool WaitForLine(int row, const std::string& start,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  /// The screen as text, for a failure message.
  std::string Dump();

  /// The program's process, waited for until it runs; none on a timeout.
  std::optional<pid_t> Program(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  /// True once the program has ended.
  bool Ended() { return meta_.Has("code"); }
  std::optional<int> ExitCode(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  /// `stty -a` as the program left the terminal.
  std::string Stty() { return meta_.Get("stty"); }
  /// Whether the program gave the terminal back: line editing, echo and line
  /// ends on, the main screen shown. Once it has ended.
  ::testing::AssertionResult TerminalGivenBack();
  std::string Stderr() { return meta_.Get("stderr"); }

  /// The directory the program runs in when the pane made it.
  ScratchDir& data() { return data_; }
  /// The directory the program runs in.
  const std::string& directory() const { return dir_; }

 private:
  ScratchDir data_;
  std::string dir_;
  ScratchDir meta_;
  std::string socket_;
};

}  // namespace korveda::testing
