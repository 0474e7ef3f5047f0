// The random-key soak: the whole program from its title screen, driven by a
// long stream of random keys (letters, digits, Enter, Escape, Backspace,
// function keys, long and short entries) in a scratch directory. After every
// key the program must be waiting for the next one with a sound screen;
// every file it touches must be in its directory and every data file it
// leaves must load. A watchdog ends the process when the program stops
// asking for keys.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace korveda::testing {

struct SoakResult {
  /// Keys the program asked for and was given.
  std::size_t keys = 0;
  /// Times the program ended by itself (Q)uit at the suite menu) and was started again.
  int program_ends = 0;
  int print_jobs = 0;
  /// Data files found in the directory and checked to load, over all checks.
  std::size_t files_checked = 0;
  /// File operations that went through the file layer.
  std::size_t file_calls = 0;
  /// Keys taken inside each application (DECISION, REGISTER, BUDGET, SCHEDULE) and elsewhere.
  std::map<std::string, std::size_t> keys_in;
  std::vector<std::string> failures;
};

/// Runs the program on `keys` random keys from `seed`. A wait of more than
/// `stall_limit` between two keys ends the process with the last keys shown.
SoakResult RunSoak(unsigned long seed, std::size_t keys, std::chrono::seconds stall_limit);

}  // namespace korveda::testing
