// The real terminal: shows the virtual 80x25 screen through curses at the
// terminal's top left and turns what the keyboard sends into keys. This is the
// only part of the program that knows curses.
#pragma once

#include <memory>

#include "console/keys.h"
#include "console/screen.h"

namespace korveda {

class CursesTerminal : public KeySource {
 public:
  /// Takes over the terminal on standard input and output, or on /dev/tty when
  /// they are not one. Throws std::runtime_error when there is no usable terminal.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  /// Shows the screen, then blocks for a key. Throws InputEnded when the
  /// terminal is gone or SIGTERM, SIGHUP or SIGINT arrived.
  Key WaitKey(const Screen& screen) override;

  /// Shows the screen without waiting, as the last thing before Restore.
  void Show(const Screen& screen);
  void Present(const Screen& screen) override { Show(screen); }

  /// Gives the terminal back as it was found; later calls do nothing.
  void Restore();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korveda
