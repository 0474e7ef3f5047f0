#include "cli/print.h"

#include "apps/suite_apps.h"
#include "cli/data_files.h"
#include "console/console.h"
#include "console/end_signal.h"
#include "console/keys.h"
#include "console/printer.h"
#include "console/spool_printer.h"
#include "framework/application.h"

namespace korveda::cli {

int RunPrint(const Options& options) {
  const std::string& path = options.operands[0];
  Classified classified;
  auto contents = ReadTable(path, classified);
  if (!contents) return 1;
  if (options.full && classified.profile != &ScheduleProfile()) {
    Complain(path + ": --full is SCHEDULE's F)ull listing; this is a " + std::string(classified.profile->title) +
             " file");
    return 1;
  }
  // The application itself, on a screen nobody sees, with the loaded table
  // and the one key of its print menu; the job goes to lp as P)rint hands it
  // on, or the printer keeps it for standard output.
  CapturePrinter captured;
  SpoolPrinter spooler(SpoolPrinter::kDefaultLimit, options.destination);
  Printer& printer = options.lp ? static_cast<Printer&>(spooler) : captured;
  ScriptKeys keys(options.full ? "F" : "T");
  SystemClock clock;
  Console console(keys, clock);
  FileSystem files(Locate(path).directory);
  Platform platform{console, printer, files};
  Application app(platform, *classified.profile);
  // Ended while lp works, lp is ended too rather than left to print what it
  // had read of the job.
  if (options.lp) InstallEndSignalHandlers();
  PrintOutcome outcome;
  try {
    outcome = app.PrintContents(std::move(*contents));
  } catch (const InputEnded& ended) {
    return ended.signal != 0 ? 128 + ended.signal : 1;
  }
  if (!outcome.printed) {
    Complain(path + ": printer not ready: " + outcome.reason);
    return 1;
  }
  if (options.lp) return 0;
  return WriteOutput("", captured.Printed()) ? 0 : 1;
}

}  // namespace korveda::cli
