// Running a program on a pseudo-terminal for the benchmark: its options, a
// scratch directory, one run on a list of keys checked against the model's
// screens, and the small figures helpers every table uses.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench/model.h"

namespace korveda::bench {

struct Options {
  std::string binary;
  std::string curses;
  std::string sc = "/usr/bin/sc";
  std::string valgrind = "/usr/bin/valgrind";
  std::size_t mixed_keys = 10000;
  /// Keys of the mixed script counted under callgrind (it runs some fifty times slower).
  std::size_t counted_keys = 3000;
  int mixed_runs = 3;
  int startup_runs = 20;
  int settle_ms = 2;
  int quiet_ms = 80;
  bool details = false;
  /// A directory put first on the program's PATH.
  std::string tools;
};

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Program {
  std::string name;
  std::string binary;
  std::vector<std::string> arguments = {};
  /// Longest wait for one key's output (a program under valgrind is slow).
  int key_timeout_ms = 5000;
};

struct BinaryRun {
  bool ok = false;
  std::string error;
  std::string startup_bytes;
  double startup_seconds = 0;
  std::vector<std::size_t> key_bytes;
  /// Cells the key changed on the terminal model (for a program without a model of its own).
  std::vector<int> key_cells;
  std::size_t pieces = 0;  // after start-up
  std::size_t compared = 0;
  std::size_t mismatches = 0;
  std::vector<std::string> notes;
  std::vector<std::string> unknown_sequences;
  rusage usage{};
  long peak_kib = 0;
  bool exited = false;
  int status = 0;
  bool watching = false;
};

/// Runs a program on the keys (as the bytes a terminal sends), one at a time,
/// each sent only when the program waits for it. With screens, the terminal's
/// screen is checked against the model's after every key.
BinaryRun RunKeys(const Options& options, const Program& program, const std::string& term, const std::string& directory,
                  const std::vector<std::string>& keys, const std::vector<Screen>* screens);

std::vector<std::string> KeyBytes(const std::vector<Key>& keys);

/// An lp that takes the job and succeeds, as the in-process model's printer does.
void WriteFakeSpooler(const std::string& directory);
bool Executable(const std::string& path);
/// The path made absolute (the programs run in scratch directories); empty stays empty.
std::string Absolute(const std::string& path);

double Seconds(const timeval& tv);
double CpuSeconds(const rusage& ru);

std::string Fixed(double value, int decimals);
std::string Ratio(double a, double b);
double Median(std::vector<double> values);

/// The median and the range of some figures.
struct Spread {
  std::size_t count = 0;
  double median = 0, min = 0, max = 0;
};
Spread SpreadOf(std::vector<double> values);
/// "1.46 (1.34-1.57)".
std::string Show(const Spread& spread, int decimals);

}  // namespace korveda::bench
