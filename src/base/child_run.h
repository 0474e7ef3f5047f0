// Another program run as a child: without a shell, in a session of its own,
// its standard input, output and errors pipes of ours, within a time limit
// and ended at once by an end signal.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/stopwatch.h"

namespace korveda {

/// How one run of a child program went.
struct ChildRun {
  int start_error = 0;  // it could not start
  bool timed_out = false;
  bool exited = false;
  int status = 0;
  bool took_all = false;  // it read the whole of its input
  std::string said, complained;

  bool Succeeded() const;
};

/// Runs the program, found on PATH, with `arguments` (without its name),
/// hands it `input` (none: its input ends at once) and keeps the first few
/// kilobytes of what it says on its output and its errors, while watching for
/// end signals: one that arrives ends the program and throws InputEnded. One
/// that has not finished by `limit` is ended with all it started.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments, std::string_view input,
                  std::chrono::milliseconds limit, Stopwatch& stopwatch = SteadyStopwatch::Shared());

}  // namespace korveda
