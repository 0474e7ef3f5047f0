#include <csignal>
#include <cstdio>
#include <exception>

#include "cli/command_line.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/curses_terminal.h"
#include "console/spool_printer.h"
#include "framework/file_system.h"
#include "framework/platform.h"
#include "shell/suite.h"

namespace {

// The suite on the terminal, from its title screen to Q)uit.
int RunFullScreen() {
  // A print spooler that goes away must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    korveda::SystemClock clock;
    korveda::CursesTerminal terminal;
    korveda::Console console(terminal, clock);
    korveda::SpoolPrinter printer;
    korveda::FileSystem files(".");
    korveda::Platform platform{console, printer, files};
    const int code = korveda::RunSuite(platform);
    // The cleared screen, on a terminal that has no separate full-screen page to leave.
    terminal.Show(console.screen());
    terminal.Restore();
    return code;
  } catch (const korveda::InputEnded& ended) {
    // The terminal was given back when it went out of scope.
    return ended.signal != 0 ? 128 + ended.signal : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korveda: %s\n", error.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) { return korveda::cli::Main(argc, argv, RunFullScreen); }
