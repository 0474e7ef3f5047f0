#include <csignal>
#include <cstdio>
#include <exception>

#include "base/clock.h"
#include "bench/curses_baseline/curses_terminal.h"
#include "console/console.h"
#include "files/file_system.h"
#include "framework/platform.h"
#include "printing/spool_printer.h"
#include "shell/suite.h"

int main() {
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
