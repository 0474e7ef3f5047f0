// What every data-file reader must give, checked on any bytes: a file it
// accepts holds contents within the profile's limits, and those contents
// written back by the program read back the same (the reference right-aligned
// in 4 columns, amounts rounded to whole numbers as the file writes them),
// and once saved and loaded, a table saves to the same bytes every time.
#pragma once

#include <string>
#include <string_view>

#include "framework/data_file.h"
#include "framework/profile.h"

namespace korveda::fuzz {

/// Empty when the bytes are refused or everything holds; otherwise what failed.
std::string CheckRoundTrip(const AppProfile& profile, std::string_view bytes);

}  // namespace korveda::fuzz
