// The printer. Everything one print-menu choice sends is one job; the job is
// handed on when the menu finishes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korveda {

/// What the spooler is told about a job besides its bytes.
struct PrintJob {
  /// The name users find it by in the queue and in a PDF printer's file names.
  std::string title;
  /// Lines of up to 115 columns that a page printer must print condensed to keep whole.
  bool condensed = false;

  bool operator==(const PrintJob&) const = default;
};

/// How a job went: printed, or why not in one line of text.
struct PrintOutcome {
  bool printed = true;
  std::string reason;
};

class Printer {
 public:
  virtual ~Printer() = default;
  /// Adds bytes to the job in progress.
  virtual void Send(std::string_view bytes) = 0;
  /// True when bytes were sent since the last EndJob.
  virtual bool HasJob() const = 0;
  /// Hands the job on. A spooler that waits may throw InputEnded when the
  /// program is told to end during the wait.
  virtual PrintOutcome EndJob(const PrintJob& job) = 0;
};

/// Keeps every finished job, for tests and benchmarks.
class CapturePrinter : public Printer {
 public:
  void Send(std::string_view bytes) override { pending_ += bytes; }
  bool HasJob() const override { return !pending_.empty(); }
  PrintOutcome EndJob(const PrintJob& job) override;

  /// All bytes of all finished jobs, in order.
  std::string Printed() const;
  const std::vector<std::string>& jobs() const { return jobs_; }
  /// What each finished job was described as, in the order of jobs().
  const std::vector<PrintJob>& descriptions() const { return descriptions_; }
  /// Makes later jobs fail with the reason given, as a printer that is off would.
  void SetFailing(bool failing, std::string reason = {}) {
    failing_ = failing;
    reason_ = std::move(reason);
  }

 private:
  std::string pending_;
  std::vector<std::string> jobs_;
  std::vector<PrintJob> descriptions_;
  bool failing_ = false;
  std::string reason_;
};

}  // namespace korveda
