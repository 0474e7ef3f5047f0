#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/clock.h"
#include "cli/command_line.h"
#include "console/console.h"
#include "files/file_system.h"
#include "framework/platform.h"
#include "printing/spool_printer.h"
#include "shell/suite.h"
#include "table/table_store.h"
#include "terminal/terminal.h"

namespace {

// The whole run on the terminal, which is given back when this returns or
// throws; the notes for standard error are handed out to be written after.
int RunOnTerminal(std::vector<std::string>& notes) {
  korveda::SystemClock clock;
  korveda::Terminal terminal;
  korveda::Console console(terminal, clock);
  korveda::SpoolPrinter printer;
  korveda::FileSystem files(".");
  korveda::Platform platform{console, printer, files};
  platform.rescue_directories = korveda::FallbackRescueDirectories();
  auto take_notes = [&] {
    notes = std::move(platform.notes);
    if (const std::string note = terminal.Note(); !note.empty()) notes.push_back(note);
  };
  try {
    const int code = korveda::RunSuite(platform);
    // The cleared screen, on a terminal that has no separate full-screen page to leave.
    terminal.Show(console.screen());
    terminal.Restore();
    take_notes();
    return code;
  } catch (...) {
    take_notes();
    throw;
  }
}

// The suite on the terminal, from its title screen to Q)uit.
int RunFullScreen() {
  // A print spooler that goes away must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> notes;
  int code = 1;
  try {
    code = RunOnTerminal(notes);
  } catch (const korveda::InputEnded& ended) {
    code = ended.signal != 0 ? 128 + ended.signal : 1;
  } catch (const std::exception& error) {
    notes.emplace_back(error.what());
    code = 1;
  }
  for (const std::string& note : notes) std::fprintf(stderr, "korveda: %s\n", note.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) { return korveda::cli::Main(argc, argv, RunFullScreen); }
