// Where an application's screen parts go on the 80x25 screen.
#pragma once

#include "console/area.h"

namespace korveda {

inline constexpr Area kTitleArea{1, 1, 59, 2};
inline constexpr Area kFileRefArea{60, 1, 80, 2};
inline constexpr Area kWorkArea{1, 3, 80, 20};
inline constexpr Area kMenuArea{1, 21, 41, 25};
inline constexpr Area kPromptArea{1, 23, 41, 25};
inline constexpr Area kLoadKeyLine{1, 24, 41, 25};
inline constexpr Area kNameWindow{1, 22, 41, 25};
inline constexpr Area kHelpArea{5, 1, 75, 22};
inline constexpr Area kBelowHeaders{1, 3, 80, 25};

}  // namespace korveda
