#include "terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/end_signal.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_setup.h"
#include "terminal/tmux_pane.h"
#include "terminal/tty.h"

namespace korveda {

namespace {

// How long the bytes after an ESC may take to arrive and still count as one key.
constexpr int kEscapeDelayMs = 25;
// How long a UTF-8 character's bytes may take to arrive, over a slow link.
constexpr int kCharacterWaitMs = 1000;
// A paste whose end marker is this long in coming ends without it.
constexpr int kPasteQuietMs = 1000;

// ESCDELAY when it is a whole number of milliseconds from 1 to 1000.
int EscapeDelay() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0' || std::strlen(text) > 4) return kEscapeDelayMs;
  int value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return kEscapeDelayMs;
    value = value * 10 + (*c - '0');
  }
  return value >= 1 && value <= 1000 ? value : kEscapeDelayMs;
}

// The words of the text in lines of at most `width` characters; a word longer
// than a line is cut where it must be.
std::vector<std::string> WrapWords(const std::string& text, int width) {
  const std::size_t most = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    std::string& line = lines.back();
    if (!line.empty() && line.size() + 1 + word.size() <= most) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.emplace_back();
    for (; word.size() > most; word.erase(0, most)) {
      lines.back() = word.substr(0, most);
      lines.emplace_back();
    }
    lines.back() = word;
  }
  return lines;
}

// The line the size message adds where tmux could give the program room;
// empty where it cannot say how.
std::string TmuxAdvice(int columns, int rows) {
  const std::optional<TmuxPane> pane = AskTmux();
  if (!pane) return {};
  switch (HintFor(*pane, columns, rows)) {
    case TmuxHint::StatusLine:
      return "In tmux: set -g status off";
    case TmuxHint::SplitPane:
      return "This tmux pane is split; zoom it with tmux resize-pane -Z";
    case TmuxHint::None:
      break;
  }
  return {};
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
  explicit State(const std::string& charset)
      : strings(UsableCaps(tty.fd())),
        paste(BracketedPaste(strings.caps())),
        decoder(DecoderSetup(strings.caps(), paste)),
        keys_in(charset) {
    // Text is converted here only while the program's own text is UTF-8;
    // otherwise the locale's conversion already gives the terminal's set.
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0) strings.SetCharset(charset);
  }

  Tty tty;
  TerminalStrings strings;
  PasteStrings paste;
  KeyDecoder decoder;
  KeysToUtf8 keys_in;
  std::deque<Key> keys;
  int escape_delay_ms = kEscapeDelayMs;
  // When the keyboard's last bytes came: the decoder's waits run from then.
  std::chrono::steady_clock::time_point last_input;
  bool active = false;
  bool too_small = false;
  // What the size message says of tmux at this size, once asked.
  std::optional<std::string> tmux_advice;
  // The terminal's size as it is used; lines is 24 where it shows 24 of the 25 rows.
  Tty::Size size;
  int lines = kScreenRows;
  int shown_left_out = kScreenRows;
  // What the terminal shows now, so that only changed cells are sent, and
  // the screen last given with the versions of its rows.
  PackedScreen shown;
  PackedScreen next;
  std::array<std::uint64_t, kScreenRows> versions{};
  bool shown_valid = false;

  void CheckSize() {
    size = tty.WindowSize();
    // A serial line says no size: its terminal type's does.
    if (size.columns <= 0 || size.rows <= 0) size = {strings.caps().columns, strings.caps().lines};
    // Nothing known at all: the screen's own size.
    if (size.columns <= 0 || size.rows <= 0) size = {kScreenColumns, kScreenRows};
    too_small = size.columns < kScreenColumns || size.rows < kViewLines;
    tmux_advice.reset();
    lines = size.rows == kViewLines ? kViewLines : kScreenRows;
  }

  void Draw(const Screen& screen) {
    // Only the rows written to since the last key are read again, and only
    // those can differ between what the terminal shows and the next screen.
    const std::uint32_t rows = next.Refresh(screen, versions);
    // The terminal shows every other row as `next` has it: it was sent, or it was the same.
    std::string bytes;
    if (lines == kViewLines) {
      bytes = shown_valid ? ViewUpdate(shown, shown_left_out, next, strings) : ViewRedraw(next, strings);
      shown_left_out = LeftOutRow(next);
    } else {
      bytes = shown_valid ? ScreenUpdate(shown, next, strings, rows) : ScreenRedraw(next, strings);
    }
    if (bytes.empty()) return;
    tty.Write(bytes);
    if (shown_valid) {
      shown.CopyRows(next, rows);
    } else {
      shown = next;
    }
    shown_valid = true;
  }

  // How long the key wait may last before the decoder is told that nothing
  // more came; -1 for as long as it takes.
  int InputTimeout() const {
    int limit = -1;
    switch (decoder.Waiting()) {
      case KeyDecoder::Wait::None:
        return -1;
      case KeyDecoder::Wait::Key:
        limit = escape_delay_ms;
        break;
      case KeyDecoder::Wait::Character:
        limit = kCharacterWaitMs;
        break;
      case KeyDecoder::Wait::PasteEnd:
        limit = kPasteQuietMs;
        break;
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_input);
    return waited.count() >= limit ? 0 : limit - static_cast<int>(waited.count());
  }

  // Nothing more came in time: what the decoder holds is taken as it stands,
  // and a paste still open ends.
  void InputQuiet() {
    std::vector<Key> quiet = decoder.Waiting() == KeyDecoder::Wait::PasteEnd ? decoder.EndPaste() : decoder.Flush();
    for (Key& key : quiet) keys.push_back(std::move(key));
  }

  void ShowEnlargeRequest() {
    std::vector<std::string> request =
        WrapWords("This terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                      "; KORVEDA needs " + std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) + " (" +
                      std::to_string(kScreenColumns) + "x" + std::to_string(kViewLines) + " at least)",
                  size.columns);
    // tmux is asked once for each size the terminal takes.
    if (!tmux_advice) tmux_advice = TmuxAdvice(kScreenColumns, kViewLines);
    if (!tmux_advice->empty()) {
      request.emplace_back();
      for (std::string& line : WrapWords(*tmux_advice, size.columns)) request.push_back(line);
    }
    std::string bytes = strings.caps().attributes_off + strings.caps().clear_screen;
    const int shown_lines = std::min(static_cast<int>(request.size()), size.rows);
    for (int row = 0; row < shown_lines; ++row) {
      if (row > 0) bytes += strings.Address(row, 0);
      bytes += request[static_cast<std::size_t>(row)];
    }
    tty.Write(bytes);
    shown_valid = false;
  }
};

Terminal::Terminal() {
  const std::string charset = TerminalCharset();
  UseUtf8Characters();
  state_ = std::make_unique<State>(charset);
  State& s = *state_;
  s.escape_delay_ms = EscapeDelay();
  s.tty.Enter(ModeStrings(s.strings, s.paste));
  s.active = true;
  s.CheckSize();
}

Terminal::~Terminal() { Restore(); }

std::string Terminal::Note() const {
  const TerminalCaps& caps = state_->strings.caps();
  if (caps.stand_in.empty()) return {};
  const char* type = std::getenv("TERM");
  return std::string("no terminfo entry for TERM=") + (type ? type : "") + "; used " +
         (caps.built_in ? "the built-in " : "the system's ") + caps.stand_in +
         " (install ncurses-term for the terminal's own)";
}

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

void Terminal::DropPendingKeys() {
  State& s = *state_;
  if (!s.active) return;
  s.keys.clear();
  s.decoder.Flush();
  tcflush(s.tty.fd(), TCIFLUSH);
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
    const int ready = poll(fds, wake >= 0 ? 2 : 1, s.InputTimeout());
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw InputEnded{};
    }
    if (wake >= 0 && (fds[1].revents & POLLIN)) DrainSignalWake();
    if (ready == 0) {
      if (s.InputTimeout() == 0) s.InputQuiet();
      continue;
    }
    if (fds[0].revents & POLLNVAL) throw InputEnded{};
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[4096];
      const ssize_t n = read(s.tty.fd(), bytes, sizeof bytes);
      if (n > 0) {
        s.last_input = std::chrono::steady_clock::now();
        std::string_view typed(bytes, static_cast<std::size_t>(n));
        std::string converted;
        if (s.keys_in.active()) typed = converted = s.keys_in.Convert(typed);
        for (Key& key : s.decoder.Feed(typed)) s.keys.push_back(std::move(key));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input, or a terminal that hung up: no key can come.
        throw InputEnded{};
      }
    }
  }
}

}  // namespace korveda
