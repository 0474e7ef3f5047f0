/*
 * Runs each Subject repeatedly and reduces the samples to its Costs. The Measure functions each
 * make one run in a fresh scratch directory filled by the subject's data function, and store the
 * result in the Subject; FinishCosts comes after them, taking medians and subtracting the
 * start-and-quit baseline. The first failed run sets costs.error, after which the Measure
 * functions skip that subject. Instruction counting reports through count_error instead, so its
 * failure leaves the other figures standing.
 */
#include "bench/costs.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korveda::bench {

void MeasureStartup(const Options& options, Subject& s) {
  if (!s.costs.error.empty()) return;
  ScratchDir dir;
  s.data(dir.path());
  const BinaryRun run = RunKeys(options, s.program, "xterm-256color", dir.path(), s.quit, nullptr);
  if (!run.ok) {
    // Only successful runs are stored and the first failure stops the rest, so size plus one is
    // the number of the failing run.
    s.costs.error = "start-up run " + std::to_string(s.startups.size() + 1) + ": " + run.error;
    return;
  }
  s.startups.push_back(run.startup_seconds);
  s.startup_cpu.push_back(CpuSeconds(run.usage));
  s.base_user.push_back(Seconds(run.usage.ru_utime));
  s.base_system.push_back(Seconds(run.usage.ru_stime));
  s.base_rss.push_back(static_cast<double>(run.peak_kib));
}

void MeasureFullData(const Options& options, Subject& s) {
  if (!s.costs.error.empty() || s.startup_only) return;
  ScratchDir dir;
  s.data(dir.path());
  const BinaryRun run = RunKeys(options, s.program, "xterm-256color", dir.path(), s.full_session, nullptr);
  if (!run.ok) {
    s.costs.error = "full-data run: " + run.error;
    return;
  }
  s.peaks.push_back(static_cast<double>(run.peak_kib) / 1024.0);
}

void MeasureMixedRun(const Options& options, Subject& s) {
  if (!s.costs.error.empty() || s.startup_only) return;
  ScratchDir dir;
  s.data(dir.path());
  BinaryRun run = RunKeys(options, s.program, "xterm-256color", dir.path(), s.mixed, nullptr);
  // Counted before the check, so that an error names the right run and the first success is run 1.
  ++s.mixed_runs;
  if (!run.ok) {
    s.costs.error = "mixed run " + std::to_string(s.mixed_runs) + ": " + run.error;
    return;
  }
  // The run with the least CPU time is kept whole, so times, bytes and pieces come from the same
  // run. The first is taken unconditionally, as an empty best has zero CPU time and could not be
  // beaten.
  if (s.mixed_runs == 1 || CpuSeconds(run.usage) < CpuSeconds(s.best.usage)) s.best = std::move(run);
}

namespace {

// The instructions callgrind counted in a run of the program on the keys; 0 on a failure.
double Instructions(const Options& options, const Subject& s, const std::vector<std::string>& keys,
                    std::string& error) {
  ScratchDir dir;
  s.data(dir.path());
  // Lies in the scratch directory, so it must be read before dir goes out of scope.
  const std::string out = dir.path() + "/callgrind.out";
  Program counted{
      s.program.name, options.valgrind, {"--tool=callgrind", "--callgrind-out-file=" + out, s.program.binary}, 60000};
  // The program's own arguments must follow its path, or valgrind would take them for its own.
  counted.arguments.insert(counted.arguments.end(), s.program.arguments.begin(), s.program.arguments.end());
  const BinaryRun run = RunKeys(options, counted, "xterm-256color", dir.path(), keys, nullptr);
  if (!run.ok) {
    error = run.error;
    return 0;
  }
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // The first matching line decides, and strtod stops after its first number.
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      return std::strtod(line.c_str() + line.find(':') + 1, nullptr);
  }
  error = "no totals in " + out;
  return 0;
}

}  // namespace

void CountInstructions(const Options& options, Subject& s) {
  if (s.startup_only || s.counted.empty()) return;
  // A failed count returns 0, and leaving here keeps counted_keys at 0, which marks the figure as
  // not counted.
  const double quit = Instructions(options, s, s.quit, s.costs.count_error);
  if (quit <= 0) return;
  const double counted = Instructions(options, s, s.counted, s.costs.count_error);
  if (counted <= 0) return;
  s.costs.counted_keys = s.counted.size();
  // If the quit run takes 2 million instructions and 3000 keys take 8 million, the cost is 2000 a
  // key.
  s.costs.instructions = (counted - quit) / static_cast<double>(s.counted.size());
}

void FinishCosts(Subject& s) {
  Costs& costs = s.costs;
  if (!costs.error.empty() || s.startups.empty()) return;
  std::vector<double> startup_ms, startup_cpu_ms;
  for (const double seconds : s.startups) startup_ms.push_back(seconds * 1000.0);
  for (const double seconds : s.startup_cpu) startup_cpu_ms.push_back(seconds * 1000.0);
  costs.startup_ms = SpreadOf(startup_ms);
  costs.startup_cpu_ms = SpreadOf(startup_cpu_ms);
  costs.base_mib = Median(s.base_rss) / 1024.0;
  costs.peak_mib = SpreadOf(s.peaks);
  // A start-up-only subject has no mixed run, so it is complete here, with an empty peak_mib.
  if (s.startup_only) {
    costs.ok = true;
    return;
  }
  if (s.mixed_runs == 0) return;
  const BinaryRun& best = s.best;
  const double keys = static_cast<double>(s.mixed.size());
  costs.keys = s.mixed.size();
  // With 5.2 s of user time, a 0.2 s baseline and 10000 keys, this gives 0.5 ms a key.
  costs.user_ms = (Seconds(best.usage.ru_utime) - Median(s.base_user)) / keys * 1000.0;
  costs.system_ms = (Seconds(best.usage.ru_stime) - Median(s.base_system)) / keys * 1000.0;
  costs.cpu_ms = costs.user_ms + costs.system_ms;
  std::size_t bytes = 0;
  // key_bytes leaves out the start-up output, so no baseline is subtracted here, nor from the
  // pieces.
  for (const std::size_t b : best.key_bytes) bytes += b;
  costs.bytes_per_key = static_cast<double>(bytes) / keys;
  costs.pieces_per_key = static_cast<double>(best.pieces) / keys;
  costs.ok = true;
}

}  // namespace korveda::bench
