#include "printing/spool_printer.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "base/child_run.h"
#include "base/end_signal.h"
#include "base/utf8.h"

namespace korveda {

namespace {

// The first line that holds something, its control characters made blanks.
std::string FirstLine(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = utf8::BlankControls(text.substr(at, end - at));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) return line.substr(start);
    at = end + 1;
  }
  return {};
}

// The menu has two lines of 41 columns for lp's message: lp's own name and
// CUPS's "Error - " in front of the reason are left out.
std::string Reason(std::string_view text) {
  std::string line = FirstLine(text);
  for (const std::string_view prefix : {"lp:", "Error -"}) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    line.erase(0, prefix.size());
    line.erase(0, line.find_first_not_of(' '));
  }
  return line;
}

std::string StartFailure(int error) {
  switch (error) {
    case ENOENT:
      return "lp: command not found";
    case EACCES:
      return "lp: permission denied";
    default:
      return std::string("lp: ") + std::strerror(error);
  }
}

std::string LimitText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " seconds";
  return std::to_string(limit.count()) + " ms";
}

}  // namespace

std::vector<std::string> SpoolPrinter::Arguments(const PrintJob& job, const std::string& destination) {
  std::vector<std::string> arguments;
  if (!destination.empty()) arguments = {"-d", destination};
  for (const char* argument : {"-t", job.title.c_str(), "-o", "document-format=text/plain"})
    arguments.emplace_back(argument);
  // A page printer's text filter fits lines and pages by these. At CUPS's
  // usual margins (18 points at the sides, 36 at the top and bottom) A4 is
  // 7.76 inches wide and Letter 10 inches high: 12 characters an inch hold 93
  // columns on A4, and 7 lines an inch hold 70 lines on Letter, room for the
  // 58 of a print-out's page with wider margins too, in characters of the
  // usual shape (12 to 7 is 10 to 6). Condensed print holds SCHEDULE's 115
  // columns.
  const bool condensed = job.condensed;
  for (const char* option : {condensed ? "cpi=17" : "cpi=12", condensed ? "lpi=8" : "lpi=7"}) {
    arguments.emplace_back("-o");
    arguments.emplace_back(option);
  }
  return arguments;
}

namespace {

// lp's own words when it cannot reach the print server name nothing but the
// destination it could not look up: the server is asked itself.
bool ServerDown(Stopwatch& stopwatch) {
  const ChildRun run = RunChild("lpstat", {"-r"}, {}, std::chrono::seconds(5), stopwatch);
  return run.start_error == 0 && !run.timed_out && run.said.find("not running") != std::string::npos;
}

}  // namespace

PrintOutcome SpoolPrinter::EndJob(const PrintJob& description) {
  std::string job;
  job.swap(pending_);
  if (job.empty()) return {};
  if (PendingEndSignal() != 0) throw InputEnded{PendingEndSignal()};

  const ChildRun run = RunChild("lp", Arguments(description, destination_), job, limit_, stopwatch_);
  if (run.start_error != 0) return {false, StartFailure(run.start_error)};
  if (run.timed_out) return {false, "lp did not finish within " + LimitText(limit_)};
  const bool succeeded = run.Succeeded();
  if (succeeded && run.took_all) return {};
  if (!succeeded && ServerDown(stopwatch_)) return {false, "print server not running"};

  std::string reason = Reason(run.complained);
  if (reason.empty() && !succeeded) reason = Reason(run.said);
  if (reason.empty()) {
    if (!run.exited) {
      reason = "lp could not be waited for";
    } else if (WIFSIGNALED(run.status)) {
      reason = "lp was ended by signal " + std::to_string(WTERMSIG(run.status));
    } else if (!succeeded) {
      reason = "lp ended with exit code " + std::to_string(WEXITSTATUS(run.status));
    } else {
      reason = "lp did not take the whole job";
    }
  }
  return {false, reason};
}

}  // namespace korveda
