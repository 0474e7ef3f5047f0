/*
 * Turns pending bytes into finished jobs held in memory.
 */
#include "printing/printer.h"

namespace korveda {

PrintOutcome CapturePrinter::EndJob(const PrintJob& job) {
  std::string bytes;
  // Swapped out before the failure check, so a failed job's bytes never lead the next one.
  bytes.swap(pending_);
  if (failing_) return {false, reason_};
  jobs_.push_back(std::move(bytes));
  descriptions_.push_back(job);
  return {};
}

std::string CapturePrinter::Printed() const {
  std::string out;
  for (const std::string& job : jobs_) out += job;
  return out;
}

}  // namespace korveda
