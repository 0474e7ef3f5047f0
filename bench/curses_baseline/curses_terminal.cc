#include "bench/curses_baseline/curses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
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
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/end_signal.h"
#include "base/utf8.h"
#include "terminal/key_decoder.h"

namespace korveda {

namespace {

constexpr const char* kEnlargeRequest = "Please enlarge the terminal to 80x25";
// How long the bytes after an ESC may take to arrive and still count as one
// key, unless ESCDELAY gives a whole number of milliseconds from 1 to 1000.
constexpr int kSequenceWaitMs = 25;

// Written by the resize handler, read by the key wait.
volatile std::sig_atomic_t g_resized = 0;

// What a crash or suspend handler needs to give the terminal back without
// curses, and to take it again after a suspend.
int g_tty_fd = -1;
struct termios g_saved_termios;
bool g_have_termios = false;
char g_reset[256];
std::size_t g_reset_length = 0;
char g_resume[256];
std::size_t g_resume_length = 0;

CursesTerminal* g_active = nullptr;

extern "C" void OnResize(int) {
  g_resized = 1;
  WakeSignalWaiters();
}

void WriteToTerminal(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(g_tty_fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

extern "C" void OnCrash(int signal) {
  if (g_tty_fd >= 0) {
    WriteToTerminal(g_reset, g_reset_length);
    if (g_have_termios) tcsetattr(g_tty_fd, TCSANOW, &g_saved_termios);
  }
  // The handler was reset on entry: raising again ends the process as the signal would have.
  std::raise(signal);
}

void Catch(int signal, void (*handler)(int), int flags);

// Ctrl-Z: the terminal as it was found while the program is stopped, and the
// program's own again (with a full repaint) when it goes on.
extern "C" void OnSuspend(int) {
  const int saved = errno;
  struct termios program {};
  const bool have_program = g_tty_fd >= 0 && tcgetattr(g_tty_fd, &program) == 0;
  if (g_tty_fd >= 0) {
    WriteToTerminal(g_reset, g_reset_length);
    if (g_have_termios) tcsetattr(g_tty_fd, TCSADRAIN, &g_saved_termios);
  }
  // Stop as the signal would have; in a process group that no shell
  // controls the kernel discards the stop and the program simply goes on.
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Catch(SIGTSTP, OnSuspend, SA_RESTART);
  if (g_tty_fd >= 0) {
    if (have_program) tcsetattr(g_tty_fd, TCSADRAIN, &program);
    WriteToTerminal(g_resume, g_resume_length);
  }
  g_resized = 1;
  WakeSignalWaiters();
  errno = saved;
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

// A string capability of the terminal, empty when it has none.
std::string Capability(const char* name) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return {};
  return text;
}

void Keep(char* buffer, std::size_t size, std::size_t& length, const std::string& text) {
  if (length + text.size() > size) return;
  std::memcpy(buffer + length, text.data(), text.size());
  length += text.size();
}

// The terminal's own strings that leave and enter full-screen mode, for the
// crash and suspend handlers.
void KeepResetStrings(const std::string& paste_off, const std::string& paste_on) {
  g_reset_length = g_resume_length = 0;
  Keep(g_reset, sizeof g_reset, g_reset_length, paste_off);
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) Keep(g_reset, sizeof g_reset, g_reset_length, Capability(name));
  Keep(g_resume, sizeof g_resume, g_resume_length, Capability("smcup"));
  Keep(g_resume, sizeof g_resume, g_resume_length, paste_on);
}

// Bracketed paste: the terminal description's own strings where it has them;
// otherwise the xterm ones on terminals that follow xterm (they report mouse
// events, or their name says xterm, screen or tmux); none on any other.
struct PasteStrings {
  std::string on, off, start, end;
};

PasteStrings BracketedPaste() {
  PasteStrings paste{Capability("BE"), Capability("BD"), Capability("PS"), Capability("PE")};
  if (!paste.on.empty() && !paste.off.empty()) {
    if (paste.start.empty()) paste.start = "\x1b[200~";
    if (paste.end.empty()) paste.end = "\x1b[201~";
    return paste;
  }
  const char* type = std::getenv("TERM");
  const std::string name = type ? type : "";
  const bool xterm_like = !Capability("kmous").empty() || name.find("xterm") != std::string::npos ||
                          name.find("screen") != std::string::npos || name.find("tmux") != std::string::npos;
  if (!xterm_like) return {};
  return {"\x1b[?2004h", "\x1b[?2004l", "\x1b[200~", "\x1b[201~"};
}

// The keys the terminal description knows, by the names the decoder gives
// the xterm forms of the same keys.
std::vector<KeyString> TerminalKeys() {
  struct Known {
    std::string capability;
    Key key;
  };
  std::vector<Known> known = {
      {"kcuu1", Key::Function("up")},    {"kcud1", Key::Function("down")},
      {"kcub1", Key::Function("left")},  {"kcuf1", Key::Function("right")},
      {"khome", Key::Function("home")},  {"kend", Key::Function("end")},
      {"kpp", Key::Function("pgup")},    {"knp", Key::Function("pgdn")},
      {"kich1", Key::Function("ins")},   {"kdch1", Key::Function("del")},
      {"kcbt", Key::Function("btab")},   {"kri", Key::Function("s-up")},
      {"kind", Key::Function("s-down")}, {"kbeg", Key::Function("beg")},
      {"ka1", Key::Function("a1")},      {"ka3", Key::Function("a3")},
      {"kb2", Key::Function("b2")},      {"kc1", Key::Function("c1")},
      {"kc3", Key::Function("c3")},      {"kel", Key::Function("c-end")},
      {"kbs", Key::Backspace()},         {"kent", Key::Enter()},
  };
  for (int n = 0; n <= 63; ++n) known.push_back({"kf" + std::to_string(n), Key::Function("f" + std::to_string(n))});
  // The extended names of modified keys: kLFT is shift-left, kLFT5 ctrl-left.
  static constexpr const char* kModified[][2] = {{"kUP", "up"},    {"kDN", "down"}, {"kLFT", "left"}, {"kRIT", "right"},
                                                 {"kHOM", "home"}, {"kEND", "end"}, {"kNXT", "pgdn"}, {"kPRV", "pgup"},
                                                 {"kDC", "del"},   {"kIC", "ins"}};
  // The xterm modifier numbers 3 to 7 as the decoder names them.
  static constexpr const char* kPrefixes[] = {"a-", "s-a-", "c-", "s-c-", "a-c-"};
  for (const auto& [capability, name] : kModified) {
    known.push_back({capability, Key::Function(std::string("s-") + name)});
    for (int modifier = 3; modifier <= 7; ++modifier)
      known.push_back(
          {capability + std::to_string(modifier), Key::Function(std::string(kPrefixes[modifier - 3]) + name)});
  }
  std::vector<KeyString> keys;
  for (const Known& k : known) {
    std::string bytes = Capability(k.capability.c_str());
    // Only sequences: a key string of one plain byte would take that byte
    // from typed text (Backspace is one either way).
    if (bytes.empty() || (k.key.kind != KeyKind::Backspace && (bytes.size() < 2 || bytes[0] != '\x1b'))) continue;
    keys.push_back({std::move(bytes), k.key});
  }
  return keys;
}

// ESCDELAY when it is a whole number of milliseconds from 1 to 1000.
int EscapeDelay() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0' || std::strlen(text) > 4) return kSequenceWaitMs;
  int value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return kSequenceWaitMs;
    value = value * 10 + (*c - '0');
  }
  return value >= 1 && value <= 1000 ? value : kSequenceWaitMs;
}

// The terminal is shown as UTF-8, as the data is, whatever the locale says:
// the user's locale when it is UTF-8, else its UTF-8 form, else C.UTF-8.
void UseUtf8Characters() {
  std::setlocale(LC_ALL, "");
  // Only the character set comes from the user's locale: number formatting stays plain.
  std::setlocale(LC_NUMERIC, "C");
  auto is_utf8 = [] {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  };
  if (is_utf8()) return;
  std::vector<std::string> candidates;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name = value;
    name = name.substr(0, name.find_first_of(".@"));
    if (name != "C" && name != "POSIX") candidates.push_back(name + ".UTF-8");
    break;
  }
  candidates.insert(candidates.end(), {"C.UTF-8", "C.utf8", "en_US.UTF-8"});
  for (const std::string& name : candidates)
    if (std::setlocale(LC_CTYPE, name.c_str()) && is_utf8()) return;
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

}  // namespace

struct CursesTerminal::State {
  FILE* in = nullptr;
  FILE* out = nullptr;
  bool own_files = false;
  SCREEN* screen = nullptr;
  bool active = false;
  bool too_small = false;
  PasteStrings paste;
  KeyDecoder decoder;
  std::deque<Key> keys;  // decoded, not yet handed out
  int escape_delay = kSequenceWaitMs;
  // What the terminal shows now, so that only changed cells are sent.
  Screen shown;
  bool shown_valid = false;

  int fd() const { return fileno(in); }
};

CursesTerminal::CursesTerminal() : state_(std::make_unique<State>()) {
  State& s = *state_;
  UseUtf8Characters();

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
  Catch(SIGTSTP, OnSuspend, SA_RESTART);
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
  s.paste = BracketedPaste();
  KeepResetStrings(s.paste.off, s.paste.on);
  KeyDecoderSetup keys;
  keys.keys = TerminalKeys();
  if (!s.paste.start.empty()) keys.paste_start = s.paste.start;
  if (!s.paste.end.empty()) keys.paste_end = s.paste.end;
  s.decoder = KeyDecoder(std::move(keys));
  s.escape_delay = EscapeDelay();

  // Keys are read as bytes from the terminal and decoded here, as UTF-8
  // whatever the locale; curses only draws.
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  // Input waiting must not cut a screen update short: keys are read only in the key wait.
  typeahead(-1);
  curs_set(1);
  s.too_small = LINES < kScreenRows || COLS < kScreenColumns;
  // Until endwin() has run once, ncurses sends every cursor movement in a
  // write() of its own; over a slow link each can become a packet. The first
  // refresh brings the screen back.
  endwin();
  std::fflush(s.out);
  WriteToTerminal(s.paste.on.data(), s.paste.on.size());
}

CursesTerminal::~CursesTerminal() { Restore(); }

void CursesTerminal::Restore() {
  if (g_active == this) g_active = nullptr;
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  endwin();
  std::fflush(s.out);
  WriteToTerminal(s.paste.off.data(), s.paste.off.size());
  g_tty_fd = -1;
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
      const wchar_t text[2] = {CellChar(cell.ch.str()), L'\0'};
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

    while (!s.keys.empty()) {
      Key key = std::move(s.keys.front());
      s.keys.pop_front();
      // Keys typed while the screen cannot be seen are dropped; a paste's
      // markers are kept, so that the console still knows what was pasted.
      if (s.too_small && key.kind != KeyKind::PasteStart && key.kind != KeyKind::PasteEnd) continue;
      return key;
    }

    // Bytes that may begin a longer key get the Escape delay to be completed.
    const int wake = SignalWakeFd();
    struct pollfd fds[2] = {{s.fd(), POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = poll(fds, wake >= 0 ? 2 : 1, s.decoder.Holding() ? s.escape_delay : -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;  // a signal: looked at above
      throw InputEnded{};
    }
    if (wake >= 0 && fds[1].revents != 0) DrainSignalWake();
    if (ready == 0) {
      for (Key& key : s.decoder.Flush()) s.keys.push_back(std::move(key));
      continue;
    }
    if (fds[0].revents & POLLIN) {
      // Readable with nothing to read means the terminal is gone; what
      // there is can be read without blocking.
      int pending = 0;
      if (ioctl(s.fd(), FIONREAD, &pending) != 0 || pending <= 0) throw InputEnded{};
      char bytes[4096];
      const ssize_t got = read(s.fd(), bytes, std::min<std::size_t>(sizeof bytes, static_cast<std::size_t>(pending)));
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) throw InputEnded{};
      for (Key& key : s.decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(got))))
        s.keys.push_back(std::move(key));
      continue;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) throw InputEnded{};
  }
}

}  // namespace korveda
