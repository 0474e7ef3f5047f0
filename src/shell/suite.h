// The program shell: title screen, suite main menu, About pages, closing message.
#pragma once

#include "framework/platform.h"

namespace korveda {

/// Runs the program from its first screen to Q)uit; returns the exit code.
/// Throws InputEnded when the keys run out or the terminal goes away.
int RunSuite(Platform& platform);

}  // namespace korveda
