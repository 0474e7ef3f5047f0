/*
 * Drives a program on a pseudo-terminal one key at a time and turns what comes back into a
 * BinaryRun of bytes, times and screen checks. RunKeys starts a PtySession, takes the start-up
 * output, then sends a key and waits for quiet before the next, feeding each reply to a VtScreen.
 * Usage and exit status are read at the end, once the program's exit has been waited for. A failed
 * run is reported in its error text, whereas the scratch directory and the fake spooler throw. The
 * figures helpers at the end keep no state.
 */
#include "bench/bench_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bench/pty_session.h"
#include "bench/vt_screen.h"

namespace korveda::bench {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the X's in place, so the pattern must be a writable string and afterwards
  // holds the real path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korveda-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (DIR* dir = opendir(path_.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // unlink does not remove directories, so the contents must be flat for the rmdir below to
      // succeed.
      if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(path_.c_str());
}

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; }
double CpuSeconds(const rusage& ru) { return Seconds(ru.ru_utime) + Seconds(ru.ru_stime); }

BinaryRun RunKeys(const Options& options, const Program& program, const std::string& term, const std::string& directory,
                  const std::vector<std::string>& keys, const std::vector<Screen>* screens) {
  BinaryRun run;
  PtyOptions pty{program.binary,         directory,          options.settle_ms, options.quiet_ms,
                 program.key_timeout_ms, options.tools + ":"};
  pty.term = term;
  pty.arguments = program.arguments;
  PtySession session(pty);
  if (!session.Start()) {
    run.error = session.error();
    return run;
  }
  VtScreen terminal;
  // The wait number is 0 after start-up and i + 1 after keys[i], so the reply to keys[0] is held
  // against screens[1]. A full check needs one more screen than there are keys.
  auto check = [&](std::size_t wait, std::string_view bytes) {
    const VtScreen before = terminal;
    terminal.Feed(bytes);
    if (wait > 0) run.key_cells.push_back(terminal.Differences(before));
    // The cell count is pushed before this return, which keeps key_cells in step with key_bytes
    // even when nothing is compared.
    if (!screens || wait >= screens->size() || session.exited()) return;
    ++run.compared;
    const std::string difference = terminal.Compare((*screens)[wait]);
    if (!difference.empty()) {
      ++run.mismatches;
      // The limit counts notes, not mismatches: if the first mismatch names a row it takes three
      // notes, leaving room for two more mismatches.
      if (run.notes.size() < 5) run.notes.push_back("after key " + std::to_string(wait) + ": " + difference);
      if (run.mismatches == 1 && difference.rfind("row ", 0) == 0) {
        const int row = std::atoi(difference.c_str() + 4);
        run.notes.push_back("  terminal: \"" + terminal.Line(row) + "\"");
        run.notes.push_back("  program:  \"" + (*screens)[wait].Line(row) + "\"");
      }
    }
  };
  if (!session.WaitIdle(run.startup_bytes)) {
    run.error = "start-up: " + session.error();
    return run;
  }
  run.startup_seconds = session.last_byte_seconds();
  check(0, run.startup_bytes);
  run.key_bytes.reserve(keys.size());
  const std::size_t startup_pieces = session.pieces();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Only keys still unsent make an early end an error; a program that quits on the last key
    // never gets here.
    if (session.exited()) {
      run.error = "the program ended before key " + std::to_string(i);
      break;
    }
    session.Send(keys[i]);
    std::string bytes;
    if (!session.WaitIdle(bytes)) {
      run.error = "key " + std::to_string(i) + ": " + session.error();
      break;
    }
    run.key_bytes.push_back(bytes.size());
    check(i + 1, bytes);
  }
  // Also reached after a failed key, so that usage, peak memory and status are filled in for that
  // run too.
  const bool ended = session.WaitExit(3000);
  run.usage = session.usage();
  run.peak_kib = session.peak_kib();
  run.exited = session.exited();
  run.status = session.status();
  run.watching = session.watching();
  run.pieces = session.pieces() - startup_pieces;
  run.unknown_sequences = terminal.unknown();
  // Screen mismatches do not clear ok. The keys must make the program quit, since a program still
  // running fails the run.
  run.ok = run.error.empty() && ended && run.key_bytes.size() == keys.size();
  if (run.error.empty() && !ended) run.error = session.error();
  return run;
}

std::vector<std::string> KeyBytes(const std::vector<Key>& keys) {
  std::vector<std::string> bytes;
  bytes.reserve(keys.size());
  for (const Key& key : keys) bytes.push_back(TerminalBytes(key));
  return bytes;
}

void WriteFakeSpooler(const std::string& directory) {
  const std::string path = directory + "/lp";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error("cannot write " + path);
  std::fputs("#!/bin/sh\nexec cat >/dev/null\n", file);
  std::fclose(file);
  chmod(path.c_str(), 0755);
}

bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  // A path that realpath cannot resolve is returned as given.
  return !path.empty() && realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// With nothing to divide by, "-" marks a cost without a change and "0" no cost at all: 30 over 12
// gives "2.50", 30 over 0 gives "-".
std::string Ratio(double a, double b) { return b > 0 ? Fixed(a / b, 2) : (a > 0 ? "-" : "0"); }

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 4, 1, 3,
// 2 gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  if (values.empty()) return spread;
  spread.count = values.size();
  spread.min = *std::min_element(values.begin(), values.end());
  spread.max = *std::max_element(values.begin(), values.end());
  // The move comes last because the minimum and maximum still read the values.
  spread.median = Median(std::move(values));
  return spread;
}

std::string Show(const Spread& spread, int decimals) {
  if (spread.count == 0) return "-";
  return Fixed(spread.median, decimals) + " (" + Fixed(spread.min, decimals) + "-" + Fixed(spread.max, decimals) + ")";
}

}  // namespace korveda::bench
