// What every data-file reader must give, checked on any bytes: it takes the
// bytes the same whether they come at once or a few at a time, a file it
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

/// The contents as the data set the program would hold after loading them
/// (with slots for the loaded rows only: enough for the writer).
DataSet ToDataSet(const AppProfile& profile, const FileContents& contents);

/// Empty when the bytes are refused or everything holds; otherwise what failed.
std::string CheckRoundTrip(const AppProfile& profile, std::string_view bytes);

}  // namespace korveda::fuzz
