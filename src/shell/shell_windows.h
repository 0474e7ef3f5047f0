// The windows the shell draws in on the 80x25 screen.
#pragma once

#include "console/area.h"

namespace korveda {

/// The suite main menu, the About menu and the closing message.
inline constexpr Area kSuiteMenuArea{5, 21, 41, 25};

}  // namespace korveda
