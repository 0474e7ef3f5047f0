// What the program says about itself: its usage, each command's, its version.
#pragma once

#include <string>
#include <string_view>

namespace korveda::cli {

/// The short usage that --help prints.
std::string Usage();

/// One command's usage: `korveda help COMMAND`, `korveda COMMAND --help`.
std::string CommandUsage(std::string_view command);

/// "KORVEDA 1.1".
std::string VersionText();

}  // namespace korveda::cli
