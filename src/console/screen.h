// The virtual 80x25 text screen that everything the program shows is drawn on.
#pragma once

#include <array>
#include <string>

namespace korveda {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  /// One character as UTF-8 (a stray byte is kept as it is).
  std::string ch = " ";
  bool bright = false;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  /// column 1-80, row 1-25.
  Cell& At(int column, int row) { return cells_[row - 1][column - 1]; }
  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }

  /// Screen row 1-25 as text of 80 characters.
  std::string Line(int row) const;
  /// Screen row 1-25 as 80 marks: '#' for a bright cell, '.' for a normal one.
  std::string BrightMarks(int row) const;
  /// All 25 lines, each ended by '\n'.
  std::string Text() const;

  /// Absolute cursor position, 1-based.
  int cursor_column = 1;
  int cursor_row = 1;

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
};

}  // namespace korveda
