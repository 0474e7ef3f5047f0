/*
 * Starts the built program for tests in two ways, and gives them the means to drive it, watch it
 * and learn how it ended. StartWithoutControllingTerminal and StartAsForegroundJob fork it onto a
 * bare pseudo-terminal, whose output PtyScreen reads and draws into a terminal model. ProgramPane
 * runs it from a shell script in a private tmux server: keys go in through Tmux, screens come back
 * as captured text, and the script leaves the exit code in a file. Waiting is by polling through
 * WaitUntil, so a test waits for the screen it expects before sending the next key.
 */
#include "real_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/suite_apps.h"
#include "table/data_file.h"

namespace korveda::testing {

::testing::AssertionResult HoldsRescuedRow(const std::string& bytes) {
  FileContents contents;
  if (!ReadDataFile(DecisionProfile(), bytes, contents)) return ::testing::AssertionFailure() << "not a data file";
  // The count is checked before rows[1], the second row, is touched; any other count fails here
  // with the number found.
  if (contents.row_count != 2) return ::testing::AssertionFailure() << contents.row_count << " rows";
  const std::string ref = Chomp(contents.rows[1].text[0]), task = Chomp(contents.rows[1].text[1]);
  if (ref != "R2" || task != "Rescued task")
    return ::testing::AssertionFailure() << "row 2 is \"" << ref << "\", \"" << task << "\"";
  return ::testing::AssertionSuccess();
}

// Wraps text in single quotes for sh, which takes everything inside them literally. A quote in the
// text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Returns what the command writes to standard output. Its input is /dev/null, so it cannot wait
// for or swallow the test's own input. The status is the raw value from pclose, to be taken apart
// with WIFEXITED and the like, and is left untouched when popen fails.
std::string Shell(const std::string& command, int* status) {
  std::string out;
  if (FILE* pipe = popen((command + " </dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
  }
  return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file. ParentOf relies
// on that for a process that has just gone.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The list is separated by semicolons and whole names are compared, so a tool whose name merely
// contains another's does not match.
bool ToolLeftOut(const std::string& tool) {
  std::istringstream missing(KORVEDA_MISSING_TOOLS);
  for (std::string name; std::getline(missing, name, ';');)
    if (name == tool) return true;
  return false;
}

std::string DebianTool(const std::string& command, const std::string& package) {
  // Tests never install anything: the README's test command does, and a missing
  // tool fails the test that needs it with the package to install.
  const std::string found = Chomp(Shell("command -v " + Quote(command) + " 2>/dev/null"));
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with an empty
  // path.
  if (found.empty()) ADD_FAILURE() << command << " is not installed; the tests need it: apt-get install " << package;
  return found;
}

const std::string& TmuxPath() {
  // A static local is set once per process: the lookup runs at the first call, and a missing tmux
  // is reported there and not again.
  static const std::string path = DebianTool("tmux", "tmux");
  return path;
}

// The condition is tried before the clock is read, so a timeout of zero still gives it one try.
// The time spent inside done() is not cut short, and a slow condition can overrun the timeout.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// The parent of a process, from field 4 of /proc/<pid>/stat; 0 when it is gone.
pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name in field 2 stands in parentheses and may itself hold spaces or parentheses,
  // so parsing starts after the last one. From "42 (a) b) S 7" the rest is " S 7": state S, parent
  // 7.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

// Walks up the parents from pid. A process counts as its own descendant, which the ProgramPane
// destructor uses to ask after one known pid. The walk ends at pid 1, or at the 0 ParentOf gives
// for a process that is gone.
bool Descends(pid_t pid, pid_t ancestor) {
  for (pid_t at = pid; at > 1; at = ParentOf(at))
    if (at == ancestor) return true;
  return false;
}

}  // namespace

std::optional<pid_t> FindProgram(const std::string& dir, std::optional<pid_t> ancestor) {
  char binary[PATH_MAX];
  // The links in /proc hold resolved paths, so the binary's path is resolved before comparing. For
  // the same reason dir must be given without symbolic links in it.
  if (!realpath(KORVEDA_BINARY, binary)) return std::nullopt;
  std::optional<pid_t> found;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      const std::string name = entry->d_name;
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // readlink writes no terminating zero; the zeroed buffers and the size less one supply it. A
      // link that cannot be read, as when the process has just ended, skips that process.
      char exe[PATH_MAX] = {}, cwd[PATH_MAX] = {};
      const std::string base = "/proc/" + name;
      if (readlink((base + "/exe").c_str(), exe, sizeof exe - 1) <= 0) continue;
      if (readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1) <= 0) continue;
      // A rebuild while the test runs leaves the running program's file "(deleted)".
      const std::string path = exe;
      if ((path == binary || path == std::string(binary) + " (deleted)") && std::string(cwd) == dir &&
          (!ancestor || Descends(std::stoi(name), *ancestor)))
        found = std::stoi(name);
    }
    closedir(proc);
  }
  return found;
}

// Reads until the terminal has been silent for quiet_ms; each chunk starts that wait anew. The raw
// bytes are kept in bytes_ and the same bytes fed to terminal_, so both always cover the same
// output. A read that fails or finds the end also stops it.
void PtyScreen::Drain(int quiet_ms) {
  struct pollfd p {
    master_, POLLIN, 0
  };
  char buffer[4096];
  while (poll(&p, 1, quiet_ms) > 0) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes_.append(buffer, static_cast<std::size_t>(n));
    terminal_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

// The text must lie within one row; text that wraps onto the next is not found.
bool PtyScreen::Shows(std::string_view text) const {
  for (int row = 1; row <= 25; ++row)
    if (terminal_.Line(row).find(text) != std::string::npos) return true;
  return false;
}

bool PtyScreen::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        Drain();
        return Shows(text);
      },
      timeout);
}

// A short write counts as failure, and the bytes already written are not taken back.
bool PtyScreen::Send(std::string_view bytes) {
  return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string PtyScreen::Text() const {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += terminal_.Line(row) + "\n";
  return text;
}

namespace {

// A new pseudo-terminal of 80x25; -1 when none could be made.
int OpenPty(std::string& slave) {
  // O_NOCTTY keeps the test process from acquiring the terminal as its own, and O_CLOEXEC keeps
  // the master out of the program that is executed.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return -1;
  }
  slave = ptsname(master);
  return master;
}

// In a child: the program on the terminal `fd`, in `dir`.
// The environment as execve takes it, made before the fork: a child of a
// process with threads may not allocate.
std::vector<char*> Environment(const PtySetup& setup) {
  // The pointers lead into setup's own strings, so setup must stay alive and unchanged until
  // execve. The null pointer ends the list.
  std::vector<char*> envp;
  for (const std::string& variable : setup.environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  return envp;
}

[[noreturn]] void ExecProgram(int fd, const std::string& dir, const PtySetup& setup, char** envp) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(setup.rows);
  size.ws_col = static_cast<unsigned short>(setup.columns);
  const std::string binary = KORVEDA_BINARY;
  char* argv[16] = {};
  std::size_t arguments = 0;
  // The wrapper's words come before the binary, and the first of them is then what execve runs, by
  // path and without a PATH search. The bound leaves two of the 16 slots free, one for the binary
  // and one for the closing null, so at most 14 words are taken.
  for (const std::string& word : setup.wrapper)
    if (arguments + 2 < std::size(argv)) argv[arguments++] = const_cast<char*>(word.c_str());
  argv[arguments] = const_cast<char*>(binary.c_str());
  if (chdir(dir.c_str()) != 0) _exit(98);
  // The size is set before the program starts, so its first query already sees it.
  ioctl(fd, TIOCSWINSZ, &size);
  dup2(fd, 0);
  dup2(fd, 1);
  dup2(fd, 2);
  execve(argv[0], argv, envp);
  // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
  // the test process; 99 means the program could not be executed, 98 a directory or terminal that
  // could not be used.
  _exit(99);
}

}  // namespace

PtyProgram StartWithoutControllingTerminal(const std::string& dir, const PtySetup& setup) {
  PtyProgram program;
  std::string slave;
  const int master = OpenPty(slave);
  if (master < 0) return program;
  std::vector<char*> envp = Environment(setup);
  const pid_t child = fork();
  if (child == 0) {
    // A new session has no controlling terminal, and O_NOCTTY on the open below keeps the slave
    // from becoming one.
    setsid();
    const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) _exit(98);
    ExecProgram(fd, dir, setup, envp.data());
  }
  program.master = master;
  program.pid = child;
  return program;
}

// Two processes are made: the keeper, which leads the session, and its child, the program, in a
// process group of its own in the foreground. The keeper sends the program's pid back through a
// pipe and then waits for it, passing its end on as its own exit status.
PtyProgram StartAsForegroundJob(const std::string& dir) {
  PtyProgram program;
  const PtySetup setup;
  std::vector<char*> envp = Environment(setup);
  std::string slave;
  const int master = OpenPty(slave);
  if (master < 0) return program;
  int report[2];
  if (pipe(report) != 0) {
    close(master);
    return program;
  }
  const pid_t keeper = fork();
  if (keeper == 0) {
    // The session's leader, as a shell with job control would be: the
    // program's group has a parent in the session and may be stopped.
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    if (fd < 0) _exit(98);
    const pid_t job = fork();
    if (job == 0) {
      // Both the child and the keeper set the group, since either may run first; the group must
      // exist before tcsetpgrp names it.
      setpgid(0, 0);
      // A background group that calls tcsetpgrp is sent SIGTTOU, which would stop it, so the
      // signal is ignored for that call. The default is restored because an ignored signal stays
      // ignored across execve.
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(fd, getpid());
      signal(SIGTTOU, SIG_DFL);
      ExecProgram(fd, dir, setup, envp.data());
    }
    setpgid(job, job);
    [[maybe_unused]] const ssize_t n = write(report[1], &job, sizeof job);
    int status = 0;
    // Without WUNTRACED, waitpid does not return when the program is merely stopped, so the keeper
    // stays until it has really ended.
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    // Same convention as a shell: a program killed by SIGTERM, 15, gives 143.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  // With this copy of the write end closed, a keeper that exits before it reports gives end of
  // file, and the read below fails instead of blocking.
  close(report[1]);
  pid_t job = -1;
  if (keeper < 0 || read(report[0], &job, sizeof job) != static_cast<ssize_t>(sizeof job)) job = -1;
  close(report[0]);
  program.master = master;
  program.pid = job;
  program.keeper = keeper;
  return program;
}

// The script writes the exit code to code.tmp, saves the terminal settings, and only then renames
// the file to code, so once code exists both are complete. The final sleep keeps the pane and its
// last screen there to be captured. The environment and arguments are inserted unquoted as shell
// text, and can use pane_tmux although TMUX itself is unset.
ProgramPane::ProgramPane(Options options) : dir_(std::move(options.directory)) {
  if (dir_.empty()) dir_ = data_.path();
  socket_ = meta_.path() + "/tmux.socket";  // a server of its own, gone with the directory
  // A status line would take one of the 25 rows from the program.
  meta_.Put("tmux.conf", "set -g status off\nset -g default-terminal tmux-256color\n");
  const std::string meta = meta_.path() + "/";
  const std::string errors = options.capture_stderr ? " 2> " + Quote(meta + "stderr") : std::string();
  // Ctrl-C must reach the program only, not the shell that records how it ended.
  meta_.Put("run.sh", "trap '' INT\ncd " + Quote(dir_) + " || exit 99\npane_tmux=$TMUX\nunset TMUX\n" +
                          options.environment + " " + Quote(KORVEDA_BINARY) +
                          (options.arguments.empty() ? "" : " " + options.arguments) + errors + "\necho $? > " +
                          Quote(meta + "code.tmp") + "\nstty -a > " + Quote(meta + "stty") + " 2>&1\nmv " +
                          Quote(meta + "code.tmp") + " " + Quote(meta + "code") + "\nexec sleep 600\n");
  Tmux("new-session -d -s k -x 80 -y 25 " + Quote("sh " + Quote(meta + "run.sh")));
}

ProgramPane::~ProgramPane() {
  // The program is asked to end and given up to five seconds before its terminal is taken away.
  // data_ and meta_ are destroyed after this body, so its directory is still there while it ends.
  if (const std::optional<pid_t> program = Program(std::chrono::milliseconds(0))) {
    kill(*program, SIGTERM);
    WaitUntil([&] { return !FindProgram(dir_, *program); }, std::chrono::milliseconds(5000));
  }
  Tmux("kill-server >/dev/null 2>&1");
}

// Clearing TMUX and naming the socket and configuration keep a developer's own tmux session out of
// it. The arguments are shell text, so callers quote what must stay whole.
std::string ProgramPane::Tmux(const std::string& args) {
  return Shell("TMUX= " + Quote(TmuxPath()) + " -S " + Quote(socket_) + " -f " + Quote(meta_.path() + "/tmux.conf") +
               " " + args);
}

// Unquoted on purpose of splitting: "p t" is two keys, and a word tmux knows as a key name is sent
// as that key. Type sends its text literally instead.
void ProgramPane::Keys(const std::string& keys) { Tmux("send-keys -t k " + keys); }

void ProgramPane::Type(const std::string& text) { Tmux("send-keys -t k -l " + Quote(text)); }

void ProgramPane::Paste(const std::string& text) {
  meta_.Put("paste.buffer", text);
  Tmux("load-buffer " + Quote(meta_.path() + "/paste.buffer"));
  // With -p tmux adds the bracketed-paste marks if the program has asked for them.
  Tmux("paste-buffer -p -t k");
}

std::string ProgramPane::Show(const std::string& format) { return Chomp(Tmux("display -p -t k " + Quote(format))); }

ProgramPane::Lines ProgramPane::Screen(bool with_attributes) {
  std::istringstream in(Tmux(std::string("capture-pane -p") + (with_attributes ? " -e" : "") + " -t k"));
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(Chomp(line));
  return lines;
}

// Column and row count from 1 and the column in bytes: column 5, length 4 of "    MAIN MENU" is
// "MAIN". The size check matters because substr throws when it starts beyond the end.
std::string ProgramPane::At(const Lines& lines, int column, int row, std::size_t length) {
  if (row < 1 || row > static_cast<int>(lines.size())) return "";
  const std::string& line = lines[static_cast<std::size_t>(row - 1)];
  if (line.size() < static_cast<std::size_t>(column - 1)) return "";
  return line.substr(static_cast<std::size_t>(column - 1), length);
}

bool ProgramPane::WaitFor(const std::function<bool(const Lines&)>& seen, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return seen(Screen()); }, timeout);
}

// Compares only the start of the row, leading spaces included. A capture with too few lines counts
// as not yet there.
bool ProgramPane::WaitForLine(int row, const std::string& start, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&](const Lines& s) {
        return static_cast<int>(s.size()) >= row &&
               s[static_cast<std::size_t>(row - 1)].compare(0, start.size(), start) == 0;
      },
      timeout);
}

std::string ProgramPane::Dump() {
  std::string out;
  for (const std::string& line : Screen()) out += line + "\n";
  return out;
}

std::optional<pid_t> ProgramPane::Program(std::chrono::milliseconds timeout) {
  // Another pane may run a copy in the same directory: only this pane's shell's descendants count.
  const std::string shell = Show("#{pane_pid}");
  // When tmux gives no pid the answer is not a number, and std::stoi would throw on it.
  if (shell.empty() || shell.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::optional<pid_t> found;
  WaitUntil([&] { return (found = FindProgram(dir_, std::stoi(shell))).has_value(); }, timeout);
  return found;
}

std::optional<int> ProgramPane::ExitCode(std::chrono::milliseconds timeout) {
  // No value means the program had not ended in time, which is distinct from every exit code.
  if (!WaitUntil([&] { return Ended(); }, timeout)) return std::nullopt;
  return std::stoi(meta_.Get("code"));
}

::testing::AssertionResult ProgramPane::TerminalGivenBack() {
  if (!Ended()) return ::testing::AssertionFailure() << "the program still runs";
  std::istringstream words(Stty());
  std::vector<std::string> settings;
  for (std::string word; words >> word;) settings.push_back(word);
  // stty writes a setting that is off with a minus, as in "-echo", so only a whole-word match
  // proves it is on.
  for (const char* setting : {"icanon", "echo", "icrnl", "onlcr"})
    if (std::find(settings.begin(), settings.end(), setting) == settings.end())
      return ::testing::AssertionFailure() << setting << " is off: " << Stty();
  if (Show("#{alternate_on}") != "0") return ::testing::AssertionFailure() << "the full-screen mode was not left";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EnterDecision(ProgramPane& pane) {
  // The title screen's menu is indented by four spaces and the application's is not; as rows are
  // compared from their start, the two cannot be confused.
  if (!pane.WaitForLine(21, "    MAIN MENU")) return ::testing::AssertionFailure() << pane.Dump();
  pane.Keys("d");
  if (!pane.WaitForLine(16, "    Press any key to continue...")) return ::testing::AssertionFailure() << pane.Dump();
  pane.Keys("x");
  if (!pane.WaitForLine(21, "MAIN MENU")) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult LeaveTheSuite(ProgramPane& pane) {
  pane.Keys("x");
  if (!pane.WaitForLine(21, "    MAIN MENU")) return ::testing::AssertionFailure() << pane.Dump();
  pane.Keys("q");
  if (!pane.WaitForLine(24, "    Press any key")) return ::testing::AssertionFailure() << pane.Dump();
  pane.Keys("x");
  // An optional without a value is unequal to 0, so a program that never ends fails here too.
  if (pane.ExitCode() != 0) return ::testing::AssertionFailure() << "exit code not 0\n" << pane.Dump();
  return ::testing::AssertionSuccess();
}

}  // namespace korveda::testing
