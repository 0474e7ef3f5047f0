// The real terminal: shows the virtual 80x25 screen at the terminal's top
// left and turns what the keyboard sends into keys. With the files it ties
// together (terminfo strings, the tty, the screen writer, the key decoder)
// it is the only part of the program that knows the terminal.
#pragma once

#include <memory>
#include <string>

#include "console/keys.h"
#include "console/screen.h"

namespace korveda {

class Terminal : public KeySource {
 public:
  /// Takes over the terminal on standard input and output, or on /dev/tty when
  /// they are not one. Throws std::runtime_error when there is no usable
  /// terminal (none at all, an unknown type, or one that cannot place the cursor).
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// Shows the screen, then blocks for a key. Throws InputEnded when the
  /// terminal is gone or an end signal arrived.
  Key WaitKey(const Screen& screen) override;

  /// Shows the screen without waiting, as the last thing before Restore.
  void Show(const Screen& screen);
  void Present(const Screen& screen) override { Show(screen); }
  /// Drops the keys decoded and not yet read, the bytes held for a key and
  /// what the terminal sent and nobody has read.
  void DropPendingKeys() override;

  /// Gives the terminal back as it was found; later calls do nothing.
  void Restore();

  /// What standard error says at the end about the terminal: the entry that
  /// stood in for a type the system has none for. Empty when nothing.
  std::string Note() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korveda
