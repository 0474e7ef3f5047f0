#include "cli/print.h"

#include <algorithm>

#include "base/end_signal.h"
#include "cli/data_files.h"
#include "console/keys.h"
#include "printing/printer.h"
#include "printing/spool_printer.h"
#include "table/print_out.h"
#include "table/table.h"

namespace korveda::cli {

int RunPrint(const Options& options) {
  const std::string& path = options.operands[0];
  Classified classified;
  auto contents = ReadTable(path, classified);
  if (!contents) return 1;
  const AppProfile& profile = *classified.profile;
  const bool full_grid = std::any_of(profile.print_keys.begin(), profile.print_keys.end(),
                                     [](const PrintKey& key) { return key.choice == PrintChoice::FullGrid; });
  if (options.full && !full_grid) {
    Complain(path + ": --full is SCHEDULE's F)ull listing; this is a " + std::string(profile.title) + " file");
    return 1;
  }
  // The print-out P)rint makes of the table; the job goes to lp as P)rint
  // hands it on, or the printer keeps it for standard output.
  Table table(profile);
  table.Take(std::move(*contents));
  const PrintOut out = MakePrintOut(table, options.full ? PrintChoice::FullGrid : PrintChoice::ThisTable);
  CapturePrinter captured;
  SpoolPrinter spooler(SpoolPrinter::kDefaultLimit, options.destination);
  Printer& printer = options.lp ? static_cast<Printer&>(spooler) : captured;
  // Ended while lp works, lp is ended too rather than left to print what it
  // had read of the job.
  if (options.lp) InstallEndSignalHandlers();
  PrintOutcome outcome;
  try {
    outcome = SendPrintOut(printer, out, table);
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
