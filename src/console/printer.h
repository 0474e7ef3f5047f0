// The printer. Everything one print-menu choice sends is one job; the job is
// handed on when the menu finishes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korveda {

class Printer {
 public:
  virtual ~Printer() = default;
  /// Adds bytes to the job in progress.
  virtual void Send(std::string_view bytes) = 0;
  /// True when bytes were sent since the last EndJob.
  virtual bool HasJob() const = 0;
  /// Hands the job on; false when it could not be printed.
  virtual bool EndJob() = 0;
};

/// Keeps every finished job, for tests and benchmarks.
class CapturePrinter : public Printer {
 public:
  void Send(std::string_view bytes) override { pending_ += bytes; }
  bool HasJob() const override { return !pending_.empty(); }
  bool EndJob() override;

  /// All bytes of all finished jobs, in order.
  std::string Printed() const;
  const std::vector<std::string>& jobs() const { return jobs_; }
  /// Makes later jobs fail, as a printer that is off would.
  void SetFailing(bool failing) { failing_ = failing; }

 private:
  std::string pending_;
  std::vector<std::string> jobs_;
  bool failing_ = false;
};

}  // namespace korveda
