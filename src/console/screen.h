// The virtual 80x25 text screen that everything the program shows is drawn on.
#pragma once

#include <array>
#include <cstdint>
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
  /// column 1-80, row 1-25. A cell reached for writing marks its row as changed.
  Cell& At(int column, int row) {
    versions_[row - 1] = ++last_version_;
    return cells_[row - 1][column - 1];
  }
  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }

  /// Changes whenever the row may have been written to: two screens whose row
  /// has the same version have the same row, so a terminal can skip it.
  std::uint64_t RowVersion(int row) const { return versions_[row - 1]; }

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
  // Versions count per thread, as no screen is shared between threads.
  static inline thread_local std::uint64_t last_version_ = 0;
  std::array<std::uint64_t, kScreenRows> versions_ = Fresh();
  // A new screen's rows differ from every row seen so far.
  static std::array<std::uint64_t, kScreenRows> Fresh() {
    std::array<std::uint64_t, kScreenRows> versions{};
    for (std::uint64_t& version : versions) version = ++last_version_;
    return versions;
  }
};

}  // namespace korveda
