#include "console/tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "console/end_signal.h"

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
struct termios g_saved;
struct termios g_raw;
bool g_have_termios = false;
Kept g_enter, g_leave, g_reset;
Tty* g_active = nullptr;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_resumed = 0;

// Safe in a signal handler.
void WriteKept(const Kept& kept) {
  std::size_t done = 0;
  while (done < kept.length) {
    const ssize_t n = write(g_fd, kept.bytes + done, kept.length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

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
    if (g_have_termios) tcsetattr(g_fd, TCSADRAIN, &g_saved);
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
  // The handler was reset on entry: raising again ends the process as the signal would have.
  std::raise(signal);
}

extern "C" void LeaveAtExit() {
  if (g_active) g_active->Leave();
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
    g_raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    g_raw.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    g_raw.c_cc[VMIN] = 1;
    g_raw.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSADRAIN, &g_raw);
  }
  g_fd = out_;
  entered_ = true;
  g_active = this;

  InstallEndSignalHandlers();
  Catch(SIGWINCH, OnResize, SA_RESTART);
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) Catch(signal, OnCrash, SA_RESETHAND | SA_NODEFER);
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
  if (g_have_termios) tcsetattr(in_, TCSADRAIN, &g_saved);
  g_fd = -1;
}

bool Tty::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(out_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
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
