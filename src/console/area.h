// A rectangle of the 80x25 screen that a window is set to.
#pragma once

namespace korveda {

/// 1-based screen columns and rows, all four inclusive.
struct Area {
  int left, top, right, bottom;
};

inline constexpr Area kFullScreen{1, 1, 80, 25};

}  // namespace korveda
