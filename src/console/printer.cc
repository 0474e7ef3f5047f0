/*
 * Keeps finished jobs in memory and joins them on request.
 */
#include "console/printer.h"

namespace korveda {

bool CapturePrinter::EndJob() {
  std::string job;
  // Emptied even on failure, so the next job starts empty.
  job.swap(pending_);
  if (failing_) return false;
  jobs_.push_back(std::move(job));
  return true;
}

std::string CapturePrinter::Printed() const {
  std::string out;
  for (const std::string& job : jobs_) out += job;
  return out;
}

}  // namespace korveda
