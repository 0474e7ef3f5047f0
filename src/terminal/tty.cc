#include "terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/end_signal.h"
#include "files/crash_rescue.h"

namespace korveda {

namespace {

// What the signal handlers need, in plain storage: they may not allocate.
struct Kept {
  char bytes[512];
  std::size_t length = 0;
  void Set(std::string_view text) {
    length = text.size() < sizeof bytes ? text.size() : 0;
    std::memcpy(bytes, text.data(), length);
  }
};

int g_fd = -1;  // the terminal while it is in the program's mode
// The same terminal opened again without blocking, so that no write can
// hold off an end signal; -1 where it could not be opened, and g_fd is then
// made non-blocking for each write alone (its flags are the shell's too).
int g_write_fd = -1;
// A write gave up because the terminal took nothing more (a reader that
// stopped reading, a stalled link).
volatile std::sig_atomic_t g_stalled = 0;
struct termios g_saved;
struct termios g_raw;
bool g_have_termios = false;
Kept g_enter, g_leave, g_reset;
Tty* g_active = nullptr;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_resumed = 0;

// How long the way out (leave and reset strings) waits for the terminal to
// take more bytes before it gives the rest up: a terminal that takes nothing
// must not keep the program from ending.
constexpr int kLeavePatienceMs = 200;
// The screen's writes wait as long as it takes, unless an end signal comes.
constexpr int kNoLimit = -1;

// Writes the bytes without ever blocking in write(): while the terminal takes
// no more it waits in poll(), beside the signal wake-up. Gives up (false) on
// an error, when an end signal is pending and the terminal takes nothing at
// once, or after `patience_ms` in which it took nothing. Safe in a signal handler.
bool WriteWithoutBlocking(const char* data, std::size_t length, int patience_ms) {
  if (g_fd < 0) return false;
  const int fd = g_write_fd >= 0 ? g_write_fd : g_fd;
  int flags = -1;
  if (g_write_fd < 0) {
    flags = fcntl(g_fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
      fcntl(g_fd, F_SETFL, flags | O_NONBLOCK);
    } else {
      flags = -1;
    }
  }
  bool written = true;
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      written = false;
      break;
    }
    // The terminal takes nothing now.
    if (patience_ms == kNoLimit && PendingEndSignal() != 0) {
      g_stalled = 1;
      written = false;
      break;
    }
    const int wake = SignalWakeFd();
    struct pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    const int ready = poll(fds, wake >= 0 ? 2 : 1, patience_ms);
    if (ready == 0) {
      g_stalled = 1;
      written = false;
      break;
    }
    if (ready > 0 && wake >= 0 && (fds[1].revents & POLLIN)) DrainSignalWake();
  }
  if (flags >= 0) fcntl(g_fd, F_SETFL, flags);
  // The wake-up was taken here: whoever waits next must still see an end signal.
  if (PendingEndSignal() != 0) WakeSignalWaiters();
  return written;
}

// Safe in a signal handler.
bool WriteKept(const Kept& kept) { return WriteWithoutBlocking(kept.bytes, kept.length, kLeavePatienceMs); }

// How the settings are put back: after the output so far has gone, unless the
// terminal takes no output or the program is ending, when waiting could hang.
int RestoreWhen() { return g_stalled != 0 || PendingEndSignal() != 0 ? TCSANOW : TCSADRAIN; }

extern "C" void OnResize(int) {
  g_resized = 1;
  WakeSignalWaiters();
}

extern "C" void OnStop(int);

void Catch(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

// Ctrl-Z: the terminal goes back to the shell as it was, the process stops
// as the signal's own action would stop it, and on its return the terminal
// is taken again and drawn afresh.
extern "C" void OnStop(int) {
  const int saved_errno = errno;
  if (g_fd >= 0) {
    WriteKept(g_leave);
    if (g_have_termios) tcsetattr(g_fd, RestoreWhen(), &g_saved);
  }
  Catch(SIGTSTP, SIG_DFL, 0);
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, &before);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigprocmask(SIG_SETMASK, &before, nullptr);
  Catch(SIGTSTP, OnStop, SA_RESTART);
  if (g_fd >= 0) {
    if (g_have_termios) tcsetattr(g_fd, TCSADRAIN, &g_raw);
    WriteKept(g_enter);
  }
  g_resumed = 1;
  g_resized = 1;  // the window may have changed while stopped
  WakeSignalWaiters();
  errno = saved_errno;
}

extern "C" void OnCrash(int signal) {
  if (g_fd >= 0) {
    WriteKept(g_reset);
    WriteKept(g_leave);
    if (g_have_termios) tcsetattr(g_fd, TCSANOW, &g_saved);
  }
  // After the terminal is back, so that its note stands on the shell's screen.
  WriteCrashRescue();
  // The handler was reset on entry: raising again ends the process as the signal would have.
  std::raise(signal);
}

extern "C" void LeaveAtExit() {
  if (g_active) g_active->Leave();
}

// A crash handler's own stack: a crash of a stack that ran over has none left.
void UseCrashStack() {
  static bool done = false;
  if (done) return;
  alignas(16) static char stack[256 * 1024];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  done = sigaltstack(&alternate, nullptr) == 0;
}

bool SameDevice(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev && S_ISCHR(first.st_mode) &&
         S_ISCHR(second.st_mode);
}

// The terminal `fd` opened once more, non-blocking and for writing only:
// a description of its own, so that the shell's stays as it was. -1 when it
// cannot be opened.
int OpenWithoutBlocking(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (const char* name : {static_cast<const char*>(ttyname(fd)), self.c_str()}) {
    if (name == nullptr) continue;
    const int again = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (again < 0) continue;
    if (SameDevice(again, fd)) return again;
    close(again);
  }
  return -1;
}

// A terminal that took no output on the way out takes no notes on standard
// error either: where that is the same terminal it is made non-blocking (on
// a description of its own), so that the notes are lost, not the exit.
void KeepNotesFromBlocking(int terminal) {
  if (!isatty(STDERR_FILENO) || !SameDevice(STDERR_FILENO, terminal)) return;
  const int again = OpenWithoutBlocking(STDERR_FILENO);
  if (again < 0) return;
  dup2(again, STDERR_FILENO);
  close(again);
}

}  // namespace

Tty::Tty() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    in_ = STDIN_FILENO;
    out_ = STDOUT_FILENO;
  } else {
    in_ = out_ = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (in_ < 0) throw std::runtime_error("no terminal to run on");
    own_fd_ = true;
  }
}

Tty::~Tty() {
  Leave();
  if (own_fd_) close(in_);
}

void Tty::Enter(const TtyModeStrings& strings) {
  if (entered_) return;
  g_enter.Set(strings.enter);
  g_leave.Set(strings.leave);
  g_reset.Set(strings.reset);
  g_have_termios = tcgetattr(in_, &g_saved) == 0;
  if (g_have_termios) {
    // What curses' cbreak, noecho and nonl gave: a key at a time, no echo, no
    // translation of carriage return and line feed, Ctrl-C and Ctrl-Z kept.
    g_raw = g_saved;
    g_raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    g_raw.c_lflag |= ISIG;
    // Output flow control off as well: Ctrl-S is a key like any other, and
    // cannot stop the screen (nor, with it, the way out).
    g_raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    g_raw.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSADRAIN, &g_raw);
  }
  g_write_fd = OpenWithoutBlocking(out_);
  g_stalled = 0;
  g_fd = out_;
  entered_ = true;
  g_active = this;

  InstallEndSignalHandlers();
  Catch(SIGWINCH, OnResize, SA_RESTART);
  UseCrashStack();
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
    Catch(signal, OnCrash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  // As curses did: a shell without job control has SIGTSTP ignored, and it stays so.
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) Catch(SIGTSTP, OnStop, SA_RESTART);
  std::signal(SIGPIPE, SIG_IGN);
  static bool registered = false;
  if (!registered) registered = std::atexit(LeaveAtExit) == 0;

  Write(strings.enter);
}

void Tty::Leave() {
  if (g_active == this) g_active = nullptr;
  if (!entered_) return;
  entered_ = false;
  // Stops and crashes from here on find nothing to give back.
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == OnStop) Catch(SIGTSTP, SIG_DFL, 0);
  WriteKept(g_leave);
  if (g_have_termios) tcsetattr(in_, RestoreWhen(), &g_saved);
  if (g_stalled != 0) KeepNotesFromBlocking(out_);
  g_fd = -1;
  if (g_write_fd >= 0) close(g_write_fd);
  g_write_fd = -1;
}

bool Tty::Write(std::string_view bytes) {
  if (!entered_) return false;
  return WriteWithoutBlocking(bytes.data(), bytes.size(), kNoLimit);
}

Tty::Size Tty::WindowSize() const {
  struct winsize size {};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) return {size.ws_col, size.ws_row};
  return {};
}

bool Tty::TakeResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool Tty::TakeResumed() {
  if (g_resumed == 0) return false;
  g_resumed = 0;
  return true;
}

}  // namespace korveda
