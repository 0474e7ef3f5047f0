#include "bench/curses_baseline/curses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>

#include "console/end_signal.h"
#include "console/utf8.h"

namespace korveda {

namespace {

constexpr const char* kEnlargeRequest = "Please enlarge the terminal to 80x25";
// How long the bytes after an ESC may take to arrive and still count as one key.
constexpr int kSequenceWaitMs = 25;

// Written by the resize handler, read by the key wait.
volatile std::sig_atomic_t g_resized = 0;

// What a crash handler needs to give the terminal back without curses.
int g_tty_fd = -1;
struct termios g_saved_termios;
bool g_have_termios = false;
char g_reset[256];
std::size_t g_reset_length = 0;

CursesTerminal* g_active = nullptr;

extern "C" void OnResize(int) {
  g_resized = 1;
  WakeSignalWaiters();
}

extern "C" void OnCrash(int signal) {
  if (g_tty_fd >= 0) {
    if (g_reset_length > 0) {
      [[maybe_unused]] const ssize_t n = write(g_tty_fd, g_reset, g_reset_length);
    }
    if (g_have_termios) tcsetattr(g_tty_fd, TCSANOW, &g_saved_termios);
  }
  // The handler was reset on entry: raising again ends the process as the signal would have.
  std::raise(signal);
}

extern "C" void RestoreAtExit() {
  if (g_active) g_active->Restore();
}

void Catch(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

// The terminal's own strings that leave full-screen mode, for the crash handler.
void KeepResetString() {
  g_reset_length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    const char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) continue;
    const std::size_t length = std::strlen(text);
    if (g_reset_length + length > sizeof g_reset) break;
    std::memcpy(g_reset + g_reset_length, text, length);
    g_reset_length += length;
  }
}

// One screen cell as a single-column wide character. Control characters and
// characters that do not take exactly one column (or that the locale cannot
// show) become '?', so that nothing after them on the line shifts.
wchar_t CellChar(const std::string& ch) {
  if (ch.empty()) return L' ';
  const char32_t code = utf8::Decode(ch);
  if (code < 32 || code == 127 || code > 0x10FFFF) return L'?';
  const auto wide = static_cast<wchar_t>(code);
  return wcwidth(wide) == 1 ? wide : L'?';
}

std::string FunctionKeyName(int code) {
  switch (code) {
    case KEY_UP:
      return "up";
    case KEY_DOWN:
      return "down";
    case KEY_LEFT:
      return "left";
    case KEY_RIGHT:
      return "right";
    case KEY_HOME:
      return "home";
    case KEY_END:
      return "end";
    case KEY_PPAGE:
      return "pgup";
    case KEY_NPAGE:
      return "pgdn";
    case KEY_IC:
      return "ins";
    case KEY_DC:
      return "del";
    case KEY_BTAB:
      return "btab";
    default:
      break;
  }
  if (code >= KEY_F0 && code <= KEY_F(63)) return "f" + std::to_string(code - KEY_F0);
  std::string name;
  if (const char* known = keyname(code)) {
    std::string_view text = known;
    if (text.starts_with("KEY_")) text.remove_prefix(4);
    for (const char c : text) {
      if (c >= 'A' && c <= 'Z') {
        name += static_cast<char>(c - 'A' + 'a');
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        name += c;
      }
    }
  }
  return name.empty() ? "key" + std::to_string(code) : name;
}

Key CharKey(wint_t wc) {
  switch (wc) {
    case 8:
    case 127:
      return Key::Backspace();
    case '\r':
    case '\n':
      return Key::Enter();
    default:
      break;
  }
  if (wc > 0x10FFFF || (wc >= 0xD800 && wc <= 0xDFFF)) return Key::Char(utf8::Encode(0xFFFD));
  return Key::Char(utf8::Encode(static_cast<char32_t>(wc)));
}

// Called after curses handed over a plain ESC: either the Escape key, or the
// start of a sequence curses does not know (CSI "ESC [" or SS3 "ESC O", then
// parameters and one final byte), which is read whole and becomes one key so
// that none of its letters reaches a menu.
Key AfterEscape() {
  timeout(kSequenceWaitMs);
  wint_t wc = 0;
  int got = get_wch(&wc);
  Key key = Key::Escape();
  if (got == OK && (wc == '[' || wc == 'O')) {
    std::string name = wc == '[' ? "esc[" : "escO";
    for (int count = 0; count < 32; ++count) {
      got = get_wch(&wc);
      if (got != OK) break;
      if (wc > 32 && wc < 127 && wc != '<' && wc != '>') name += static_cast<char>(wc);
      if (wc < 0x20 || wc > 0x7E) break;
      // The Linux console's "ESC [ [ A" for F1: the second '[' is no final byte.
      if (count == 0 && wc == '[') continue;
      if (wc >= 0x40) break;
    }
    key = Key::Function(name);
  } else if (got == OK) {
    unget_wch(static_cast<wchar_t>(wc));  // Escape, then the key that came with it
  } else if (got == KEY_CODE_YES) {
    ungetch(static_cast<int>(wc));
  }
  nodelay(stdscr, TRUE);
  return key;
}

}  // namespace

struct CursesTerminal::State {
  FILE* in = nullptr;
  FILE* out = nullptr;
  bool own_files = false;
  SCREEN* screen = nullptr;
  bool active = false;
  bool too_small = false;
  // What the terminal shows now, so that only changed cells are sent.
  Screen shown;
  bool shown_valid = false;

  int fd() const { return fileno(in); }
};

CursesTerminal::CursesTerminal() : state_(std::make_unique<State>()) {
  State& s = *state_;
  std::setlocale(LC_ALL, "");
  // Only the character set comes from the user's locale: number formatting stays plain.
  std::setlocale(LC_NUMERIC, "C");
  // With no locale chosen at all the data files and the terminal are still
  // taken as UTF-8, rather than showing every accented letter as '?'.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (std::getenv("LC_ALL") == nullptr && ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0))
    std::setlocale(LC_CTYPE, "C.UTF-8");

  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    s.in = stdin;
    s.out = stdout;
  } else {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("no terminal to run on");
    const int out_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    s.in = fdopen(fd, "r");
    s.out = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
    if (!s.in || !s.out) {
      if (s.in)
        std::fclose(s.in);
      else
        close(fd);
      if (s.out)
        std::fclose(s.out);
      else if (out_fd >= 0)
        close(out_fd);
      throw std::runtime_error("cannot open the terminal");
    }
    s.own_files = true;
  }
  g_tty_fd = s.fd();
  g_have_termios = tcgetattr(g_tty_fd, &g_saved_termios) == 0;

  // Installed before curses starts, so that curses keeps its hands off them.
  InstallEndSignalHandlers();
  Catch(SIGWINCH, OnResize, SA_RESTART);
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) Catch(signal, OnCrash, SA_RESETHAND | SA_NODEFER);
  std::signal(SIGPIPE, SIG_IGN);

  s.screen = newterm(nullptr, s.out, s.in);
  if (s.screen == nullptr) {
    g_tty_fd = -1;
    if (s.own_files) {
      std::fclose(s.in);
      std::fclose(s.out);
    }
    const char* type = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type \"") + (type ? type : "") + "\"");
  }
  s.active = true;
  g_active = this;
  const char* cursor_address = tigetstr("cup");
  if (cursor_address == nullptr || cursor_address == reinterpret_cast<const char*>(-1)) {
    Restore();
    throw std::runtime_error("the terminal cannot place the cursor (TERM is not set right)");
  }
  static bool registered = false;
  if (!registered) registered = std::atexit(RestoreAtExit) == 0;
  KeepResetString();

  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  // A lone Escape must answer at once; a user's ESCDELAY is left to curses.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  curs_set(1);
  s.too_small = LINES < kScreenRows || COLS < kScreenColumns;
  // Until endwin() has run once, ncurses sends every cursor movement in a
  // write() of its own; over a slow link each can become a packet. The first
  // refresh brings the screen back.
  endwin();
}

CursesTerminal::~CursesTerminal() { Restore(); }

void CursesTerminal::Restore() {
  if (g_active == this) g_active = nullptr;
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  g_tty_fd = -1;
  endwin();
  delscreen(s.screen);
  s.screen = nullptr;
  if (s.own_files) {
    std::fclose(s.in);
    std::fclose(s.out);
  } else {
    std::fflush(s.out);
  }
}

namespace {

void ShowEnlargeRequest() {
  erase();
  mvaddnstr(0, 0, kEnlargeRequest, COLS);
  const int length = static_cast<int>(std::strlen(kEnlargeRequest));
  move(0, length < COLS ? length : COLS - 1);
  refresh();
}

// Runs over all 2000 cells at every key, so the common one-byte cell is
// compared by its byte.
bool SameCell(const Cell& a, const Cell& b) {
  if (a.bright != b.bright) return false;
  if (a.ch.size() == 1 && b.ch.size() == 1) return a.ch[0] == b.ch[0];
  return a.ch == b.ch;
}

void Draw(const Screen& screen, Screen& shown, bool& shown_valid) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (shown_valid && SameCell(shown.At(column, row), cell)) continue;
      const wchar_t text[2] = {CellChar(cell.ch), L'\0'};
      cchar_t out;
      setcchar(&out, text, cell.bright ? A_BOLD : A_NORMAL, 0, nullptr);
      // Returns ERR at the terminal's bottom-right corner, where the cursor
      // cannot move on; the character is drawn all the same.
      mvadd_wch(row - 1, column - 1, &out);
      shown.At(column, row) = cell;
    }
  }
  shown_valid = true;
  move(screen.cursor_row - 1, screen.cursor_column - 1);
  refresh();
}

}  // namespace

void CursesTerminal::Show(const Screen& screen) {
  State& s = *state_;
  if (s.active && !s.too_small) Draw(screen, s.shown, s.shown_valid);
}

Key CursesTerminal::WaitKey(const Screen& screen) {
  State& s = *state_;
  if (!s.active) throw InputEnded{};
  bool drawn = false;
  int empty_reads = 0;
  for (;;) {
    if (PendingEndSignal() != 0) throw InputEnded{PendingEndSignal()};
    if (g_resized != 0) {
      g_resized = 0;
      struct winsize size {};
      if (ioctl(s.fd(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
      s.too_small = LINES < kScreenRows || COLS < kScreenColumns;
      clearok(curscr, TRUE);
      erase();
      s.shown_valid = false;
      drawn = false;
    }
    if (!drawn) {
      if (s.too_small) {
        ShowEnlargeRequest();
      } else {
        Draw(screen, s.shown, s.shown_valid);
      }
      drawn = true;
    }

    wint_t wc = 0;
    const int got = get_wch(&wc);
    if (got == KEY_CODE_YES && wc == KEY_RESIZE) {
      g_resized = 1;
      continue;
    }
    if (got != ERR) {
      empty_reads = 0;
      Key key;
      if (got == KEY_CODE_YES) {
        if (wc == KEY_BACKSPACE) {
          key = Key::Backspace();
        } else if (wc == KEY_ENTER) {
          key = Key::Enter();
        } else {
          key = Key::Function(FunctionKeyName(static_cast<int>(wc)));
        }
      } else if (wc == 27) {
        key = AfterEscape();
      } else {
        key = CharKey(wc);
      }
      // Keys typed while the screen cannot be seen are dropped.
      if (s.too_small) continue;
      return key;
    }

    // No key yet. Readable with nothing to read, or hung up, means the terminal is gone.
    const int wake = SignalWakeFd();
    struct pollfd fds[2] = {{s.fd(), POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 1, 0) > 0) {
      int pending = 0;
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) ||
          ((fds[0].revents & POLLIN) && ioctl(s.fd(), FIONREAD, &pending) == 0 && pending == 0) || ++empty_reads > 100)
        throw InputEnded{};
      continue;
    }
    fds[0].revents = 0;
    poll(fds, wake >= 0 ? 2 : 1, -1);  // a signal or the wake pipe ends it early
    DrainSignalWake();
  }
}

}  // namespace korveda
