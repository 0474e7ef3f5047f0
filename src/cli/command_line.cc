/*
 * Turns the parsed arguments into one action and its exit code. Parse errors, help and version are
 * settled first, then the working directory changes, and only then does the full screen or one
 * named command run. Each command's handler gets the same parsed options, and its return value is
 * passed on unchanged.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli/chart.h"
#include "cli/data_files.h"
#include "cli/edit.h"
#include "cli/export.h"
#include "cli/git_setup.h"
#include "cli/history.h"
#include "cli/import.h"
#include "cli/list.h"
#include "cli/merge.h"
#include "cli/options.h"
#include "cli/print.h"
#include "cli/report.h"
#include "cli/textconv.h"
#include "cli/usage.h"

namespace korveda::cli {

int Main(int argc, char** argv, const std::function<int()>& full_screen) {
  std::string error;
  const Options options = ParseOptions(argc, argv, error);
  if (!error.empty()) {
    // The problem quotes the arguments, escaped as every message is.
    // One line, as the peers give it; the usage is a --help away.
    std::fprintf(stderr, "korveda: %s\nTry 'korveda --help'.\n", Escaped(error).c_str());
    return 2;
  }
  // Help and version return before the directory change, so they work even when the given
  // directory cannot be entered.
  if (options.help) {
    std::fputs((options.help_command.empty() ? Usage() : CommandUsage(options.help_command)).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", VersionText().c_str());
    return 0;
  }
  // The change holds for the whole process, so relative paths used from here on start at the new
  // directory.
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
    // Saved at once: building the message's strings may overwrite errno before strerror reads it.
    const int err = errno;
    std::fprintf(stderr, "korveda: cannot run in %s: %s\nTry 'korveda --help'.\n",
                 Escaped(QuotedArgument(options.directory)).c_str(), std::strerror(err));
    return 2;
  }
  // Outside the try, so an exception from the full screen goes on to the caller.
  if (options.command.empty()) return full_screen();
  try {
    if (options.command == "list") return RunList(options);
    if (options.command == "export") return RunExport(options);
    if (options.command == "import") return RunImport(options);
    if (options.command == "print") return RunPrint(options);
    if (options.command == "chart") return RunChart(options);
    if (options.command == "edit") return RunEdit(options);
    if (options.command == "merge") return RunMerge(options);
    if (options.command == "diff") return RunDiff(options);
    if (options.command == "git-setup") return RunGitSetup(options);
    if (options.command == "log") return RunLog(options);
    if (options.command == "show") return RunShow(options);
    if (options.command == "report") return RunReport(options);
  } catch (const std::exception& problem) {
    Complain(problem.what());
    return 1;
  }
  // Reached only by a command name that matches none of the above.
  return 2;
}

}  // namespace korveda::cli
