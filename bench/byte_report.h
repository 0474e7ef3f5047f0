// The tables of bytes: each measured action on every terminal type, and the
// page moves summed up per application and table as medians and ranges.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/model.h"

namespace korveda::bench {

inline constexpr const char* kTerms[] = {"xterm-256color", "vt100", "screen"};
inline constexpr std::size_t kTermCount = std::size(kTerms);

/// Each program's run on each terminal type: runs[program][term].
struct ByteRuns {
  std::vector<Program> programs;
  std::vector<std::vector<BinaryRun>> runs;
  std::size_t Bytes(std::size_t program, std::size_t term, const Mark& mark) const;
};

/// What the targets are held to, from the program's own bytes.
struct ByteFigures {
  /// Bytes per changed cell of a page move on the full tables: the median over
  /// every move of every application, and the highest of one application's medians.
  double move_median[kTermCount] = {};
  double worst_table_median[kTermCount] = {};
  std::string worst_table[kTermCount];
  std::size_t menu_bytes = 0, file_display_bytes = 0, echo_bytes = 0, echo_keys = 0, no_op_bytes = 0;
};

/// The actions reported one by one (those of no group).
void PrintActionTable(const Recording& model, const ByteRuns& byte_runs, ByteFigures& figures);

/// Every page move, per application and table: bytes per changed cell and
/// bytes per row brought onto the screen, median (min-max), for each program.
void PrintMoveSummary(const Recording& model, const ByteRuns& byte_runs, ByteFigures& figures);

}  // namespace korveda::bench
