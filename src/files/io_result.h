// The result codes of file operations as the screens and the command line write them.
#pragma once

#include <string_view>

#include "files/file_system.h"

namespace korveda {

/// The one-line text of a file operation's result code ("Succesful", "File not found" ...).
std::string_view IoResultText(ResultCode code);

}  // namespace korveda
