#include "console/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

#include "console/end_signal.h"
#include "console/key_decoder.h"
#include "console/screen_writer.h"
#include "console/terminal_caps.h"
#include "console/tty.h"

namespace korveda {

namespace {

constexpr const char* kEnlargeRequest = "Please enlarge the terminal to 80x25";
// How long the bytes after an ESC may take to arrive and still count as one key.
constexpr int kEscapeDelayMs = 25;

void ChooseLocale() {
  std::setlocale(LC_ALL, "");
  // Only the character set comes from the user's locale: number formatting stays plain.
  std::setlocale(LC_NUMERIC, "C");
  // With no locale chosen at all the data files and the terminal are still
  // taken as UTF-8, rather than showing every accented letter as '?'.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (std::getenv("LC_ALL") == nullptr && ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0))
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A user's ESCDELAY (milliseconds), as curses programs take it.
int EscapeDelayMs() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeDelayMs;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 10000) return kEscapeDelayMs;
  return static_cast<int>(value);
}

// The key a terminfo key capability stands for, named as the key scripts name it.
Key KeyOfCap(const std::string& name) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"kcuu1", "up"}, {"kcud1", "down"}, {"kcub1", "left"}, {"kcuf1", "right"}, {"khome", "home"}, {"kend", "end"},
      {"kpp", "pgup"}, {"knp", "pgdn"},   {"kich1", "ins"},  {"kdch1", "del"},   {"kcbt", "btab"},
  };
  if (name == "kbs") return Key::Backspace();
  if (name == "kent") return Key::Enter();
  if (name.size() > 2 && name.compare(0, 2, "kf") == 0 && name.find_first_not_of("0123456789", 2) == std::string::npos)
    return Key::Function("f" + name.substr(2));
  for (const auto& [cap, key] : kNames)
    if (name == cap) return Key::Function(key);
  return Key::Function(name.substr(1));
}

KeyDecoderSetup DecoderSetup(const TerminalCaps& caps) {
  KeyDecoderSetup setup;
  for (const auto& [name, bytes] : caps.keys) {
    // A plain character stays that character (some terminals give kbs as ^H).
    if (bytes.size() == 1 && name != "kbs") continue;
    setup.keys.push_back({bytes, KeyOfCap(name)});
  }
  return setup;
}

TtyModeStrings ModeStrings(const TerminalStrings& strings) {
  const TerminalCaps& caps = strings.caps();
  TtyModeStrings mode;
  mode.enter = caps.enter_full_screen + caps.keypad_on + caps.cursor_normal;
  // The cursor goes to the bottom line first, where a terminal without a
  // separate full-screen page lets the shell go on.
  mode.leave = strings.Address(kScreenRows - 1, 0) + caps.keypad_off + caps.leave_full_screen;
  mode.reset = caps.attributes_off + caps.cursor_normal;
  return mode;
}

// The terminal type's strings; a terminal that cannot place the cursor is refused.
TerminalCaps UsableCaps(int fd) {
  TerminalCaps caps = LoadTerminalCaps(std::getenv("TERM"), fd);
  if (caps.cursor_address.empty())
    throw std::runtime_error("the terminal cannot place the cursor (TERM is not set right)");
  return caps;
}

}  // namespace

struct Terminal::State {
  // The terminal is found first, its type's strings read next: either may
  // refuse, before anything is sent.
  State() : strings(UsableCaps(tty.fd())), decoder(DecoderSetup(strings.caps())) {}

  Tty tty;
  TerminalStrings strings;
  KeyDecoder decoder;
  std::deque<Key> keys;
  int escape_delay_ms = kEscapeDelayMs;
  bool active = false;
  bool too_small = false;
  // What the terminal shows now, so that only changed cells are sent.
  Screen shown;
  bool shown_valid = false;

  void CheckSize() {
    const Tty::Size size = tty.WindowSize();
    too_small = size.columns > 0 && (size.columns < kScreenColumns || size.rows < kScreenRows);
  }

  void Draw(const Screen& screen) {
    const std::string bytes = shown_valid ? ScreenUpdate(shown, screen, strings) : ScreenRedraw(screen, strings);
    if (bytes.empty()) return;
    tty.Write(bytes);
    shown = screen;
    shown_valid = true;
  }

  void ShowEnlargeRequest() {
    const int columns = tty.WindowSize().columns;
    const std::string request = kEnlargeRequest;
    const int length = static_cast<int>(request.size());
    std::string bytes = strings.caps().attributes_off + strings.caps().clear_screen;
    bytes += columns > 0 && columns < length ? request.substr(0, static_cast<std::size_t>(columns)) : request;
    if (columns > 0 && columns <= length) bytes += strings.Address(0, columns - 1);
    tty.Write(bytes);
    shown_valid = false;
  }
};

Terminal::Terminal() {
  ChooseLocale();
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.escape_delay_ms = EscapeDelayMs();
  s.tty.Enter(ModeStrings(s.strings));
  s.active = true;
  s.CheckSize();
}

Terminal::~Terminal() { Restore(); }

void Terminal::Restore() {
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  s.tty.Leave();
}

void Terminal::Show(const Screen& screen) {
  State& s = *state_;
  if (s.active && !s.too_small) s.Draw(screen);
}

Key Terminal::WaitKey(const Screen& screen) {
  State& s = *state_;
  if (!s.active) throw InputEnded{};
  bool drawn = false;
  for (;;) {
    if (PendingEndSignal() != 0) throw InputEnded{PendingEndSignal()};
    if (Tty::TakeResumed()) {
      s.shown_valid = false;
      drawn = false;
    }
    if (Tty::TakeResized()) {
      s.CheckSize();
      s.shown_valid = false;
      drawn = false;
    }
    // Keys typed while the screen cannot be seen are dropped.
    if (s.too_small) s.keys.clear();
    if (!s.keys.empty()) {
      // Keys already typed are answered before the screen is sent: it goes
      // out once, when the program next has to wait.
      Key key = std::move(s.keys.front());
      s.keys.pop_front();
      return key;
    }
    if (!drawn) {
      if (s.too_small) {
        s.ShowEnlargeRequest();
      } else {
        s.Draw(screen);
      }
      drawn = true;
    }

    const int wake = SignalWakeFd();
    struct pollfd fds[2] = {{s.tty.fd(), POLLIN, 0}, {wake, POLLIN, 0}};
    const int timeout = s.decoder.Holding() ? s.escape_delay_ms : -1;
    const int ready = poll(fds, wake >= 0 ? 2 : 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw InputEnded{};
    }
    if (wake >= 0 && (fds[1].revents & POLLIN)) DrainSignalWake();
    if (ready == 0) {
      for (Key& key : s.decoder.Flush()) s.keys.push_back(std::move(key));
      continue;
    }
    if (fds[0].revents & POLLNVAL) throw InputEnded{};
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[4096];
      const ssize_t n = read(s.tty.fd(), bytes, sizeof bytes);
      if (n > 0) {
        for (Key& key : s.decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n))))
          s.keys.push_back(std::move(key));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input, or a terminal that hung up: no key can come.
        throw InputEnded{};
      }
    }
  }
}

}  // namespace korveda
