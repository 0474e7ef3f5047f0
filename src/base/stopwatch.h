// Time as it passes, for the deadlines of waits on other programs, behind an
// interface so that a test can step it instead of waiting.
#pragma once

#include <chrono>

namespace korveda {

class Stopwatch {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Stopwatch() = default;
  virtual TimePoint Now() = 0;
  /// How long one wait for events may block when `left` remains before the
  /// deadline: all of it on the system's clock.
  virtual std::chrono::milliseconds Slice(std::chrono::milliseconds left) { return left; }
};

/// The system's monotonic clock.
class SteadyStopwatch : public Stopwatch {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  /// The one every spooler run uses unless told otherwise.
  static SteadyStopwatch& Shared() {
    static SteadyStopwatch stopwatch;
    return stopwatch;
  }
};

}  // namespace korveda
