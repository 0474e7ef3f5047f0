// The printer as the system's print spooler: each finished job goes to `lp`
// as one text/plain job, on the queue given, else the one LPDEST or PRINTER
// name, else the default one, with the job's title and the options that make
// a page printer fit its lines.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/stopwatch.h"
#include "printing/printer.h"

namespace korveda {

class SpoolPrinter : public Printer {
 public:
  static constexpr std::chrono::milliseconds kDefaultLimit{30000};

  /// An lp that has not finished within `limit`, as `stopwatch` measures
  /// it, is ended and the job fails. An empty destination leaves the queue to
  /// lp.
  explicit SpoolPrinter(std::chrono::milliseconds limit = kDefaultLimit, std::string destination = {},
                        Stopwatch& stopwatch = SteadyStopwatch::Shared())
      : limit_(limit), destination_(std::move(destination)), stopwatch_(stopwatch) {}

  void Send(std::string_view bytes) override { pending_ += bytes; }
  bool HasJob() const override { return !pending_.empty(); }
  /// Runs lp and hands it the job while watching for end signals: one that
  /// arrives ends lp and throws InputEnded. Fails when lp is missing, cannot
  /// start, does not take the whole job, fails or is too slow; the reason is
  /// "print server not running" when lpstat finds none, else the first line
  /// lp wrote to its errors (or its output) without lp's name and "Error - "
  /// in front, else our own.
  PrintOutcome EndJob(const PrintJob& job) override;

  /// lp's arguments for a job, without the program name.
  static std::vector<std::string> Arguments(const PrintJob& job, const std::string& destination = {});

 private:
  std::chrono::milliseconds limit_;
  std::string destination_;
  Stopwatch& stopwatch_;
  std::string pending_;
};

}  // namespace korveda
