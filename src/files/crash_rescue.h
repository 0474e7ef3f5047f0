// The rescue of unsaved work when the program crashes (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT). A crash handler may not allocate, nor trust the
// heap, so the rescue file's bytes and the places it may go are made ready
// while the program runs, each time the work changes; the handler only
// opens, writes and tells.
#pragma once

#include <string>
#include <vector>

namespace korveda {

struct CrashRescuePlan {
  /// The rescue file's contents.
  std::string bytes;
  /// Absolute directories, tried in turn.
  std::vector<std::string> directories;
  /// The data file's name: the rescue is `name` with ".save" (".save.1" ...) added.
  std::string name;
  /// The start of the note on standard error: "unsaved BUDGET data ".
  std::string what;
};

/// The plan a crash from now on carries out. A crash while this runs still
/// finds the plan made before, whole.
void PrepareCrashRescue(CrashRescuePlan plan);
/// Nothing is left to rescue (the work is saved, rescued or given up).
void ClearCrashRescue();
/// Whether a plan is ready.
bool CrashRescueReady();

/// Carries the plan out, once: the rescue file, never over an existing file
/// nor through a link, and the note "korveda: unsaved ... data written to
/// PATH" (or that it could not be written) on standard error. Only
/// async-signal-safe calls.
void WriteCrashRescue();

}  // namespace korveda
