// The printer as the system's print spooler: each finished job goes to `lp`
// as one job, on the queue that LPDEST or PRINTER name (else the default one).
#pragma once

#include <string>
#include <string_view>

#include "console/printer.h"

namespace korveda {

class SpoolPrinter : public Printer {
 public:
  void Send(std::string_view bytes) override { pending_ += bytes; }
  bool HasJob() const override { return !pending_.empty(); }
  /// False when lp is missing, cannot start, does not take the whole job or fails.
  bool EndJob() override;

  /// True when the job carries printer control codes (a byte below 32 other
  /// than CR, LF and FF), which must reach the printer untouched.
  static bool IsRawJob(std::string_view job);

 private:
  std::string pending_;
};

}  // namespace korveda
