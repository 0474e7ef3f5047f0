// The program's command line: the options every run takes, and the commands
// that work on data files without the terminal.
#pragma once

#include <functional>

namespace korveda::cli {

/// Runs what the arguments ask for; `full_screen` is the suite on the
/// terminal, run when no command is given. Returns the exit code: 0 done,
/// 1 refused or failed (a message on standard error), 2 a command line that
/// cannot be run (the problem and the usage on standard error).
int Main(int argc, char** argv, const std::function<int()>& full_screen);

}  // namespace korveda::cli
