// A small terminal emulator for the sequences curses sends to an
// xterm-256color terminal. The benchmark feeds it the program's output to
// check that the bytes it counts really produce the screen the program drew;
// a byte count of an update that went missing would flatter the terminal layer.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace korveda::bench {

class VtScreen {
 public:
  /// What text bytes mean: UTF-8, or ISO-8859-1 as a terminal of 8-bit
  /// characters takes them (0x80 to 0x9F controls, never text).
  enum class Charset { Utf8, Latin1 };
  /// A terminal of 80 columns and `lines` lines (at most 25).
  explicit VtScreen(int lines = kScreenRows, Charset charset = Charset::Utf8);

  void Feed(std::string_view bytes);

  /// Empty when the text, the bright cells and the cursor equal the screen's;
  /// otherwise where they first differ. A terminal of 24 lines is compared
  /// with rows 1-24, or rows 2-25 while the screen's cursor is on row 25.
  std::string Compare(const Screen& screen) const;

  /// The cursor, 1-based.
  int cursor_row() const { return row_ + 1; }
  int cursor_column() const { return (wrap_pending_ ? kScreenColumns - 1 : column_) + 1; }
  /// Terminal line 1-25 as text.
  std::string Line(int row) const;

  /// Cells whose character, or brightness on a character that is not blank, differ from `other`'s.
  int Differences(const VtScreen& other) const;

  /// Escape sequences that were not understood, as they came (at most a few).
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  struct VtCell {
    std::string ch = " ";
    bool bright = false;
  };
  enum class State { Ground, Escape, Csi, Osc, OscEscape, Charset };

  void Print(const std::string& ch);
  void Control(char c);
  void Escape(char final);
  void Csi(char final);
  void Sgr();
  void LineFeed();
  void ScrollUp(int top, int bottom, int lines);
  void ScrollDown(int top, int bottom, int lines);
  void EraseCells(int row, int from, int to);
  int Param(std::size_t index, int fallback) const;
  bool BrightNow() const;
  void Unknown(std::string_view sequence);

  std::array<std::array<VtCell, kScreenColumns>, kScreenRows> cells_{};
  int last_row_ = kScreenRows - 1;
  int row_ = 0, column_ = 0;  // 0-based
  bool wrap_pending_ = false;
  int scroll_top_ = 0, scroll_bottom_ = kScreenRows - 1;
  Charset charset_ = Charset::Utf8;
  bool insert_mode_ = false;
  bool bold_ = false;
  int foreground_ = -1;  // -1 the default colour
  int saved_row_ = 0, saved_column_ = 0;
  std::string last_printed_ = " ";

  State state_ = State::Ground;
  std::string sequence_;
  std::string pending_utf8_;
  std::size_t pending_length_ = 0;
  std::vector<std::string> unknown_;
};

}  // namespace korveda::bench
