// What a key costs: the bytes the real program sends to an 80x25 terminal for
// each measured action, beside the cells the action really changed and the
// bytes of a full repaint; CPU time per key, start-up time and peak memory.
//
//   korveda_bench [--binary PATH] [--mixed-keys N] [--mixed-runs N] [--startup-runs N]
//                 [--settle-ms N] [--quiet-ms N] [--details]
#include <dirent.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/model.h"
#include "bench/pty_session.h"
#include "bench/scenarios.h"
#include "bench/vt_screen.h"

namespace korveda::bench {
namespace {

struct Options {
  std::string binary = KORVEDA_BINARY;
  std::size_t mixed_keys = 10000;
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
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/korveda-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    if (DIR* dir = opendir(path_.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
      }
      closedir(dir);
    }
    rmdir(path_.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct BinaryRun {
  bool ok = false;
  std::string error;
  std::string startup_bytes;
  double startup_seconds = 0;
  std::vector<std::size_t> key_bytes;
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

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; }
double CpuSeconds(const rusage& ru) { return Seconds(ru.ru_utime) + Seconds(ru.ru_stime); }

// Runs the real program on the keys, one at a time, each sent only when the
// program waits for it. With screens, the terminal's screen is checked
// against the model's after every key.
BinaryRun RunBinary(const Options& options, const std::string& directory, const std::vector<Key>& keys,
                    const std::vector<Screen>* screens) {
  BinaryRun run;
  PtySession session({options.binary, directory, options.settle_ms, options.quiet_ms, 5000, options.tools + ":"});
  if (!session.Start()) {
    run.error = session.error();
    return run;
  }
  VtScreen terminal;
  auto check = [&](std::size_t wait, std::string_view bytes) {
    terminal.Feed(bytes);
    if (!screens || wait >= screens->size() || session.exited()) return;
    ++run.compared;
    const std::string difference = terminal.Compare((*screens)[wait]);
    if (!difference.empty()) {
      ++run.mismatches;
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
    if (session.exited()) {
      run.error = "the program ended before key " + std::to_string(i);
      break;
    }
    session.Send(TerminalBytes(keys[i]));
    std::string bytes;
    if (!session.WaitIdle(bytes)) {
      run.error = "key " + std::to_string(i) + " (" + keys[i].ToScript() + "): " + session.error();
      break;
    }
    run.key_bytes.push_back(bytes.size());
    check(i + 1, bytes);
  }
  const bool ended = session.WaitExit(3000);
  run.usage = session.usage();
  run.peak_kib = session.peak_kib();
  run.exited = session.exited();
  run.status = session.status();
  run.watching = session.watching();
  run.pieces = session.pieces() - startup_pieces;
  run.unknown_sequences = terminal.unknown();
  run.ok = run.error.empty() && ended && run.key_bytes.size() == keys.size();
  if (run.error.empty() && !ended) run.error = session.error();
  return run;
}

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string Ratio(double a, double b) { return b > 0 ? Fixed(a / b, 2) : (a > 0 ? "-" : "0"); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--binary") {
      options.binary = value();
    } else if (arg == "--mixed-keys") {
      options.mixed_keys = std::stoul(value());
    } else if (arg == "--mixed-runs") {
      options.mixed_runs = std::max(1, std::stoi(value()));
    } else if (arg == "--startup-runs") {
      options.startup_runs = std::max(1, std::stoi(value()));
    } else if (arg == "--settle-ms") {
      options.settle_ms = std::max(1, std::stoi(value()));
    } else if (arg == "--quiet-ms") {
      options.quiet_ms = std::max(1, std::stoi(value()));
    } else if (arg == "--details") {
      options.details = true;
    } else {
      throw std::runtime_error("unknown option " + arg);
    }
  }
  return options;
}

// An lp that takes the job and succeeds, as the in-process model's printer
// does: a print then costs the same keys in the program as in the model.
void WriteFakeSpooler(const std::string& directory) {
  const std::string path = directory + "/lp";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error("cannot write " + path);
  std::fputs("#!/bin/sh\nexec cat >/dev/null\n", file);
  std::fclose(file);
  chmod(path.c_str(), 0755);
}

int Main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  ScratchDir tools;
  WriteFakeSpooler(tools.path());
  options.tools = tools.path();
  const std::vector<AppBench> apps = BenchApps();
  int failures = 0;

  std::printf("Key cost of %s on a pseudo-terminal of 80x25, TERM=xterm-256color\n", options.binary.c_str());
#ifdef KORVEDA_BENCH_SANITIZED
  std::printf("WARNING: built with the sanitizers: CPU, start-up and memory figures are not the program's.\n");
#endif
  std::printf("\n");

  // ---------------------------------------------------------------- bytes per action
  ScratchDir model_dir;
  WriteDataFiles(model_dir.path(), apps);
  const Recording model = RecordModel(model_dir.path(), MeasuredSteps(apps));
  ScratchDir binary_dir;
  WriteDataFiles(binary_dir.path(), apps);
  const BinaryRun measured = RunBinary(options, binary_dir.path(), model.keys, &model.screens);
  if (!measured.ok) {
    std::printf("The measured run failed: %s\n", measured.error.c_str());
    ++failures;
  }

  std::printf(
      "| action | keys | changed cells | runs | bytes sent | bytes per cell | target bytes | full repaint | sent / "
      "full | met |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  int missed = 0;
  for (const Mark& mark : model.marks) {
    if (mark.label.empty()) continue;
    Change change;
    std::size_t bytes = 0, full = 0;
    for (std::size_t k = mark.first; k < mark.end; ++k) {
      const Change step = Difference(model.screens[k], model.screens[k + 1]);
      change.cells += step.cells;
      change.runs += step.runs;
      full += FullRepaintBytes(model.screens[k + 1]);
      if (k < measured.key_bytes.size()) bytes += measured.key_bytes[k];
    }
    const std::size_t target = static_cast<std::size_t>(change.cells + 12 * change.runs);
    std::string met = bytes <= target ? "yes" : "no: +" + std::to_string(bytes - target);
    if (mark.page_move) met += bytes * 5 <= full ? ", <= 1/5 full" : ", > 1/5 full";
    if (bytes > target || (mark.page_move && bytes * 5 > full)) ++missed;
    std::printf("| %s | %zu | %d | %d | %zu | %s | %zu | %zu | %s | %s |\n", mark.label.c_str(), mark.end - mark.first,
                change.cells, change.runs, bytes, Ratio(static_cast<double>(bytes), change.cells).c_str(), target,
                full, Ratio(static_cast<double>(bytes), static_cast<double>(full)).c_str(), met.c_str());
  }
  std::printf("\n");
  std::printf("Title screen at start-up: %zu bytes, full repaint %zu.\n", measured.startup_bytes.size(),
              model.screens.empty() ? 0 : FullRepaintBytes(model.screens[0]));
  std::printf("Terminal screen equal to the program's after %zu of %zu waits%s.\n",
              measured.compared - measured.mismatches, measured.compared,
              measured.watching ? "" : " (waits found by silence alone)");
  for (const std::string& note : measured.notes) std::printf("  differs %s\n", note.c_str());
  for (const std::string& sequence : measured.unknown_sequences)
    std::printf("  sequence not understood: %s\n", sequence.c_str());
  if (measured.mismatches > 0) ++failures;
  if (options.details) {
    std::printf("\nPer key: index, key, changed cells, runs, bytes\n");
    for (std::size_t k = 0; k < model.keys.size() && k + 1 < model.screens.size(); ++k) {
      const Change step = Difference(model.screens[k], model.screens[k + 1]);
      std::printf("  %4zu %-6s %5d %4d %6zu\n", k, model.keys[k].ToScript().c_str(), step.cells, step.runs,
                  k < measured.key_bytes.size() ? measured.key_bytes[k] : 0);
    }
  }

  // ---------------------------------------------------------------- start-up and its cost
  std::vector<double> startups, base_cpu, base_user, base_system, base_rss;
  for (int i = 0; i < options.startup_runs; ++i) {
    ScratchDir dir;
    const Recording quit = RecordModel(dir.path(), StartAndQuit(), false);
    const BinaryRun run = RunBinary(options, dir.path(), quit.keys, nullptr);
    if (!run.ok) {
      std::printf("Start-up run %d failed: %s\n", i + 1, run.error.c_str());
      ++failures;
      continue;
    }
    startups.push_back(run.startup_seconds);
    base_cpu.push_back(CpuSeconds(run.usage));
    base_user.push_back(Seconds(run.usage.ru_utime));
    base_system.push_back(Seconds(run.usage.ru_stime));
    base_rss.push_back(static_cast<double>(run.peak_kib));
  }

  // ---------------------------------------------------------------- memory with full tables
  ScratchDir full_dir;
  WriteDataFiles(full_dir.path(), apps);
  const Recording full_keys = RecordModel(full_dir.path(), FullTableSession(apps), false);
  ScratchDir full_binary_dir;
  WriteDataFiles(full_binary_dir.path(), apps);
  const BinaryRun full_run = RunBinary(options, full_binary_dir.path(), full_keys.keys, nullptr);
  if (!full_run.ok) {
    std::printf("The full-table run failed: %s\n", full_run.error.c_str());
    ++failures;
  }

  // ---------------------------------------------------------------- CPU per key
  ScratchDir mixed_dir;
  WriteDataFiles(mixed_dir.path(), apps);
  const std::vector<Key> mixed = RecordModel(mixed_dir.path(), MixedSteps(apps, options.mixed_keys), false).keys;
  double in_process = 1e9;
  for (int i = 0; i < 3; ++i) {
    ScratchDir dir;
    WriteDataFiles(dir.path(), apps);
    in_process = std::min(in_process, ModelCpuSeconds(dir.path(), mixed));
  }
  // The fastest of a few runs: other work on the machine only ever adds time.
  BinaryRun mixed_run;
  for (int i = 0; i < options.mixed_runs; ++i) {
    ScratchDir dir;
    WriteDataFiles(dir.path(), apps);
    BinaryRun run = RunBinary(options, dir.path(), mixed, nullptr);
    if (!run.ok) {
      std::printf("Mixed run %d failed: %s\n", i + 1, run.error.c_str());
      ++failures;
      mixed_run = std::move(run);
      break;
    }
    if (i == 0 || CpuSeconds(run.usage) < CpuSeconds(mixed_run.usage)) mixed_run = std::move(run);
  }

  const double keys = static_cast<double>(mixed.size());
  auto figure = [](const std::string& what, const std::string& measured, const std::string& target, int met) {
    std::printf("| %s | %s | %s | %s |\n", what.c_str(), measured.c_str(), target.c_str(),
                met < 0 ? "" : (met ? "yes" : "no"));
  };
  std::printf("\n| figure | measured | target | met |\n|---|---:|---:|---|\n");
  const std::string n = std::to_string(mixed.size());
  const double in_process_ms = in_process / keys * 1000.0;
  figure("CPU per key, in-process, " + n + " keys of a mixed script", Fixed(in_process_ms, 4) + " ms", "< 0.1 ms",
         in_process_ms < 0.1);
  if (mixed_run.ok && !base_cpu.empty()) {
    const double user_ms = (Seconds(mixed_run.usage.ru_utime) - Median(base_user)) / keys * 1000.0;
    const double system_ms = (Seconds(mixed_run.usage.ru_stime) - Median(base_system)) / keys * 1000.0;
    figure("CPU per key, real program: user+sys of " + n + " keys less a start and quit, fastest of " +
               std::to_string(options.mixed_runs) + (options.mixed_runs == 1 ? " run" : " runs"),
           Fixed(user_ms + system_ms, 4) + " ms", "< 0.1 ms", user_ms + system_ms < 0.1);
    figure("of which user / system", Fixed(user_ms, 4) + " / " + Fixed(system_ms, 4) + " ms", "", -1);
    std::size_t mixed_bytes = 0;
    for (const std::size_t b : mixed_run.key_bytes) mixed_bytes += b;
    figure("bytes sent per key of the mixed script", Fixed(static_cast<double>(mixed_bytes) / keys, 1), "", -1);
    figure("pieces the output of a key arrives in (reads of the terminal side)",
           Fixed(static_cast<double>(mixed_run.pieces) / keys, 2), "", -1);
  } else {
    figure("CPU per key, real program", "run failed", "< 0.1 ms", 0);
  }
  if (!startups.empty()) {
    const double median_ms = Median(startups) * 1000.0;
    const double slowest_ms = *std::max_element(startups.begin(), startups.end()) * 1000.0;
    figure("start-up to the first full screen, median of " + std::to_string(startups.size()) + " runs (slowest)",
           Fixed(median_ms, 2) + " ms (" + Fixed(slowest_ms, 2) + ")", "< 20 ms", median_ms < 20);
  } else {
    figure("start-up to the first full screen", "runs failed", "< 20 ms", 0);
  }
  if (full_run.ok) {
    const double rss_mib = static_cast<double>(full_run.peak_kib) / 1024.0;
    figure("peak resident memory, a full table in every application", Fixed(rss_mib, 2) + " MiB", "< 8 MiB",
           rss_mib < 8);
  } else {
    figure("peak resident memory, a full table in every application", "run failed", "< 8 MiB", 0);
  }
  if (!base_rss.empty()) figure("peak resident memory, start and quit", Fixed(Median(base_rss) / 1024.0, 2) + " MiB", "", -1);
  std::printf("\n%d of the actions above miss a byte target.\n", missed);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace korveda::bench

int main(int argc, char** argv) {
  try {
    return korveda::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korveda_bench: %s\n", error.what());
    return 2;
  }
}
