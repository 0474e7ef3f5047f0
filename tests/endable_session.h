// A harness session whose input can be ended as a hang-up ends it, with the
// test waiting until the program has found its way out (and written what it
// writes on the way).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "harness.h"
#include "shell/suite.h"

namespace korveda::testing {

class EndableSession : public Session {
 public:
  explicit EndableSession(SysCalls& sys = SysCalls::Real()) : Session({2026, 12, 22}, sys) {
    // Shared with the program's thread, which may outlive a failed test's checks.
    auto ended = std::make_shared<std::promise<void>>();
    done_ = ended->get_future();
    SetProgram([ended](Platform& platform) {
      try {
        return RunSuite(platform);
      } catch (const InputEnded&) {
        ended->set_value();
        throw;
      }
    });
  }

  /// Ends the input and waits for the program to end because of it.
  ::testing::AssertionResult EndInput() {
    keys().Close();
    if (done_.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program did not end when its input did";
  }

 private:
  std::future<void> done_;
};

}  // namespace korveda::testing
