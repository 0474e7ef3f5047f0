// Saves killed at random moments: processes that save one data file over
// and over are ended with SIGKILL, one after another. After every kill the
// file must hold one of the two versions being saved, whole; a temporary
// file may be left only by a process that is gone, and the next save of the
// file removes it; at the end no temporary file is left at all.
#pragma once

#include <string>
#include <vector>

namespace korveda::testing {

struct SaveKillResult {
  int kills = 0;
  /// Saves the killed processes finished, over all of them.
  long saves = 0;
  /// Kills after which the file held one version whole.
  int whole = 0;
  /// Temporary files found right after a kill (each removed by a later save).
  int left_after_kill = 0;
  /// Temporary files in the directory at the end, after one more save.
  int left_at_end = 0;
  std::vector<std::string> failures;
};

/// `kills` processes in `dir`, each killed after a random 1 to 25 ms of
/// saving, from `seed`. With `named`, the file system is taken to have no
/// unnamed files, so every save writes a named temporary file.
SaveKillResult RunSaveKill(const std::string& dir, int kills, unsigned long seed, bool named);

}  // namespace korveda::testing
