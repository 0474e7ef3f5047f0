// The windows the shell draws in, as left, top, right, bottom on the 80x25 screen.
#pragma once

#include "console/console.h"

namespace korveda {

struct ShellWindow {
  int left, top, right, bottom;
};

inline constexpr ShellWindow kFullScreen{1, 1, 80, 25};
/// The suite main menu, the About menu and the closing message.
inline constexpr ShellWindow kSuiteMenuArea{5, 21, 41, 25};

inline void SetWindow(Console& console, const ShellWindow& window) {
  console.SetWindow(window.left, window.top, window.right, window.bottom);
}

}  // namespace korveda
