// What a program costs over and above starting and quitting: CPU per key of
// a mixed script, instructions per key under callgrind, start-up, peak memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/bench_run.h"

namespace korveda::bench {

struct Costs {
  bool ok = false;
  std::string error;
  double cpu_ms = 0, user_ms = 0, system_ms = 0;
  double bytes_per_key = 0, pieces_per_key = 0;
  Spread startup_ms;      // wall time to the first screen
  Spread startup_cpu_ms;  // user+sys of a start and quit
  Spread peak_mib;        // with its fullest data
  double base_mib = 0;    // start and quit
  std::size_t keys = 0;
  /// Instructions per key under callgrind, less a start and quit; 0 when not counted.
  double instructions = 0;
  std::size_t counted_keys = 0;
  std::string count_error;
};

// One program under measure. Its start-up runs and its mixed runs take turns
// with the other programs' round by round, so that a spell of load on the
// machine falls on all of them alike rather than on one program's runs.
struct Subject {
  Program program;
  std::function<void(const std::string&)> data;
  std::vector<std::string> quit, full_session, mixed, counted;
  /// Only started and quit (a peer shown without its data, for start-up alone).
  bool startup_only = false;
  Costs costs = {};
  std::vector<double> startups = {}, startup_cpu = {}, base_user = {}, base_system = {}, base_rss = {}, peaks = {};
  BinaryRun best = {};
  int mixed_runs = 0;
};

void MeasureStartup(const Options& options, Subject& s);
void MeasureFullData(const Options& options, Subject& s);
void MeasureMixedRun(const Options& options, Subject& s);
/// Instructions of the counted script less those of a start and quit, under callgrind.
void CountInstructions(const Options& options, Subject& s);
void FinishCosts(Subject& s);

}  // namespace korveda::bench
