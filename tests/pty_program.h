// Starts the real program on a pseudo-terminal of its own, for tests of what
// happens when its terminal goes away.
#pragma once

#include <sys/types.h>

#include <string>

namespace korveda::testing {

struct PtyProgram {
  int master = -1;
  pid_t pid = -1;
};

/// Runs the program in `dir` on a new 80x25 pseudo-terminal that is not its
/// controlling terminal, so that closing the terminal sends it no hang-up.
/// master is -1 when the terminal could not be made.
PtyProgram StartWithoutControllingTerminal(const std::string& dir);

}  // namespace korveda::testing
