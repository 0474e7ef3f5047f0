// The terminal device: found, put in raw mode and given back as it was, on
// every way out (a normal end, exit(), a crash signal) and around a stop
// (Ctrl-Z). Bytes go out whole and come in as they arrive.
#pragma once

#include <string>
#include <string_view>

namespace korveda {

/// The bytes that take the terminal into the program's full-screen mode and
/// out of it again, kept where a signal handler can reach them.
struct TtyModeStrings {
  /// Sent on entry and again on the return from a stop.
  std::string enter;
  /// Sent on the way out and before a stop.
  std::string leave;
  /// Sent by a crash handler, with the leave string after it: whatever an
  /// update cut short may have left on (bright text, a hidden cursor).
  std::string reset;
};

class Tty {
 public:
  /// Standard input and output when both are the terminal, otherwise
  /// /dev/tty. Throws std::runtime_error when there is none.
  Tty();
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  /// Where keys are read from; output goes to the same terminal.
  int fd() const { return in_; }

  /// Raw mode (no line editing, no echo, carriage return and line feed as
  /// they are, no output flow control, signals from the keyboard kept), then
  /// `strings.enter`. From
  /// now on a stop, a crash signal or exit() gives the terminal back.
  void Enter(const TtyModeStrings& strings);
  /// Sends the leave string and restores the settings found; later calls do
  /// nothing. A terminal that takes no output delays this a moment at most.
  void Leave();
  bool entered() const { return entered_; }

  /// Sends all the bytes in one write where the terminal takes them, waiting
  /// for room as long as it takes; false when it cannot be written to any
  /// more, or when an end signal came while the terminal took nothing (a
  /// write never holds off the end).
  bool Write(std::string_view bytes);

  /// Columns and rows; 0, 0 when the terminal does not say.
  struct Size {
    int columns = 0;
    int rows = 0;
  };
  Size WindowSize() const;

  /// Set by the window's change of size, cleared by the call.
  static bool TakeResized();
  /// Set on the return from a stop: the terminal must be drawn afresh.
  static bool TakeResumed();

 private:
  int in_ = -1;
  int out_ = -1;
  bool own_fd_ = false;
  bool entered_ = false;
};

}  // namespace korveda
