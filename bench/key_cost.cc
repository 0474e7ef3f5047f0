// What a key costs: the bytes the real program sends to an 80x25 terminal for
// each measured action, beside the cells the action really changed, on
// xterm-256color, vt100 and screen; CPU time per key, start-up time and peak
// memory. All of it beside the same program on its former curses terminal
// layer and beside Debian's sc spreadsheet, a curses program of the same
// kind, in one run.
//
//   korveda_bench [--binary PATH] [--curses PATH] [--sc PATH] [--mixed-keys N] [--mixed-runs N]
//                 [--startup-runs N] [--settle-ms N] [--quiet-ms N] [--details]
//
// --curses "" or --sc "" leaves that comparison out.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/model.h"
#include "bench/pty_session.h"
#include "bench/scenarios.h"
#include "bench/vt_screen.h"

namespace korveda::bench {
namespace {

#ifndef KORVEDA_CURSES_BINARY
#define KORVEDA_CURSES_BINARY ""
#endif

struct Options {
  std::string binary = KORVEDA_BINARY;
  std::string curses = KORVEDA_CURSES_BINARY;
  std::string sc = "/usr/bin/sc";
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

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; }
double CpuSeconds(const rusage& ru) { return Seconds(ru.ru_utime) + Seconds(ru.ru_stime); }

struct Program {
  std::string name;
  std::string binary;
  std::vector<std::string> arguments = {};
};

// Runs a program on the keys (as the bytes a terminal sends), one at a time,
// each sent only when the program waits for it. With screens, the terminal's
// screen is checked against the model's after every key.
BinaryRun RunKeys(const Options& options, const Program& program, const std::string& term, const std::string& directory,
                  const std::vector<std::string>& keys, const std::vector<Screen>* screens) {
  BinaryRun run;
  PtyOptions pty{program.binary, directory, options.settle_ms, options.quiet_ms, 5000, options.tools + ":"};
  pty.term = term;
  pty.arguments = program.arguments;
  PtySession session(pty);
  if (!session.Start()) {
    run.error = session.error();
    return run;
  }
  VtScreen terminal;
  auto check = [&](std::size_t wait, std::string_view bytes) {
    const VtScreen before = terminal;
    terminal.Feed(bytes);
    if (wait > 0) run.key_cells.push_back(terminal.Differences(before));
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
    session.Send(keys[i]);
    std::string bytes;
    if (!session.WaitIdle(bytes)) {
      run.error = "key " + std::to_string(i) + ": " + session.error();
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

std::vector<std::string> KeyBytes(const std::vector<Key>& keys) {
  std::vector<std::string> bytes;
  bytes.reserve(keys.size());
  for (const Key& key : keys) bytes.push_back(TerminalBytes(key));
  return bytes;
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
    } else if (arg == "--curses") {
      options.curses = value();
    } else if (arg == "--sc") {
      options.sc = value();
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

bool Executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// What one program costs over and above starting and quitting: CPU per key
// of a mixed script (the fastest of a few runs: other work on the machine
// only ever adds time), start-up, peak memory.
struct Costs {
  bool ok = false;
  std::string error;
  double cpu_ms = 0, user_ms = 0, system_ms = 0;
  double bytes_per_key = 0, pieces_per_key = 0;
  double startup_ms = 0, slowest_startup_ms = 0;
  double peak_mib = 0;  // with its fullest data
  double base_mib = 0;  // start and quit
  std::size_t keys = 0;
};

// One program under measure: its start-and-quit and full-data runs, then its
// mixed runs, which take turns with the other programs' round by round, so
// that a spell of load on the machine falls on all of them alike.
struct Subject {
  Program program;
  std::function<void(const std::string&)> data;
  std::vector<std::string> quit, full_session, mixed;
  Costs costs = {};
  std::vector<double> startups = {}, base_user = {}, base_system = {}, base_rss = {};
  BinaryRun best = {};
  int mixed_runs = 0;
};

void MeasureStartAndFull(const Options& options, Subject& s) {
  for (int i = 0; i < options.startup_runs; ++i) {
    ScratchDir dir;
    s.data(dir.path());
    const BinaryRun run = RunKeys(options, s.program, "xterm-256color", dir.path(), s.quit, nullptr);
    if (!run.ok) {
      s.costs.error = "start-up run " + std::to_string(i + 1) + ": " + run.error;
      return;
    }
    s.startups.push_back(run.startup_seconds);
    s.base_user.push_back(Seconds(run.usage.ru_utime));
    s.base_system.push_back(Seconds(run.usage.ru_stime));
    s.base_rss.push_back(static_cast<double>(run.peak_kib));
  }
  ScratchDir dir;
  s.data(dir.path());
  const BinaryRun run = RunKeys(options, s.program, "xterm-256color", dir.path(), s.full_session, nullptr);
  if (!run.ok) {
    s.costs.error = "full-data run: " + run.error;
    return;
  }
  s.costs.peak_mib = static_cast<double>(run.peak_kib) / 1024.0;
}

void MeasureMixedRun(const Options& options, Subject& s) {
  if (!s.costs.error.empty()) return;
  ScratchDir dir;
  s.data(dir.path());
  BinaryRun run = RunKeys(options, s.program, "xterm-256color", dir.path(), s.mixed, nullptr);
  ++s.mixed_runs;
  if (!run.ok) {
    s.costs.error = "mixed run " + std::to_string(s.mixed_runs) + ": " + run.error;
    return;
  }
  if (s.mixed_runs == 1 || CpuSeconds(run.usage) < CpuSeconds(s.best.usage)) s.best = std::move(run);
}

void FinishCosts(Subject& s) {
  Costs& costs = s.costs;
  if (!costs.error.empty() || s.mixed_runs == 0) return;
  const BinaryRun& best = s.best;
  const double keys = static_cast<double>(s.mixed.size());
  costs.keys = s.mixed.size();
  costs.user_ms = (Seconds(best.usage.ru_utime) - Median(s.base_user)) / keys * 1000.0;
  costs.system_ms = (Seconds(best.usage.ru_stime) - Median(s.base_system)) / keys * 1000.0;
  costs.cpu_ms = costs.user_ms + costs.system_ms;
  std::size_t bytes = 0;
  for (const std::size_t b : best.key_bytes) bytes += b;
  costs.bytes_per_key = static_cast<double>(bytes) / keys;
  costs.pieces_per_key = static_cast<double>(best.pieces) / keys;
  costs.startup_ms = Median(s.startups) * 1000.0;
  costs.slowest_startup_ms = *std::max_element(s.startups.begin(), s.startups.end()) * 1000.0;
  costs.base_mib = Median(s.base_rss) / 1024.0;
  costs.ok = true;
}

const char* const kTerms[] = {"xterm-256color", "vt100", "screen"};

int Main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  ScratchDir tools;
  WriteFakeSpooler(tools.path());
  options.tools = tools.path();
  const std::vector<AppBench> apps = BenchApps();
  int failures = 0;

  std::vector<Program> programs = {{"new", options.binary}};
  if (Executable(options.curses)) programs.push_back({"curses", options.curses});
  const bool with_sc = Executable(options.sc);

  std::printf("Key cost of %s on a pseudo-terminal of 80x25", options.binary.c_str());
  if (programs.size() > 1) std::printf(", beside its former curses terminal layer (%s)", options.curses.c_str());
  if (with_sc) std::printf(" and %s", options.sc.c_str());
  std::printf("\n");
  if (programs.size() == 1) std::printf("(no curses build to compare with: korveda_curses needs libncurses-dev)\n");
  if (!with_sc) std::printf("(no sc to compare with: apt-get install sc)\n");
#ifdef KORVEDA_BENCH_SANITIZED
  std::printf("WARNING: built with the sanitizers: CPU, start-up and memory figures are not the program's.\n");
#endif
  std::printf("\n");

  // ---------------------------------------------------------------- bytes per action, every terminal type
  ScratchDir model_dir;
  WriteDataFiles(model_dir.path(), apps);
  const Recording model = RecordModel(model_dir.path(), MeasuredSteps(apps));
  const std::vector<std::string> model_keys = KeyBytes(model.keys);
  // runs[program][term]
  std::vector<std::vector<BinaryRun>> runs(programs.size());
  for (std::size_t p = 0; p < programs.size(); ++p) {
    for (const char* term : kTerms) {
      ScratchDir dir;
      WriteDataFiles(dir.path(), apps);
      BinaryRun run = RunKeys(options, programs[p], term, dir.path(), model_keys, &model.screens);
      std::printf("%s on %s: %s; terminal screen equal to the program's after %zu of %zu waits%s.\n",
                  programs[p].name.c_str(), term, run.ok ? "ran" : ("FAILED: " + run.error).c_str(),
                  run.compared - run.mismatches, run.compared, run.watching ? "" : " (waits found by silence alone)");
      for (const std::string& note : run.notes) std::printf("  differs %s\n", note.c_str());
      for (const std::string& sequence : run.unknown_sequences)
        std::printf("  sequence not understood: %s\n", sequence.c_str());
      if (!run.ok || run.mismatches > 0) ++failures;
      runs[p].push_back(std::move(run));
    }
  }
  auto bytes_of = [&](std::size_t p, std::size_t t, const Mark& mark) {
    std::size_t bytes = 0;
    for (std::size_t k = mark.first; k < mark.end; ++k)
      if (k < runs[p][t].key_bytes.size()) bytes += runs[p][t].key_bytes[k];
    return bytes;
  };

  std::printf("\nBytes per action (b/c: bytes per changed cell):\n\n| action | keys | changed cells |");
  for (const char* term : kTerms)
    for (const Program& program : programs) std::printf(" %s %s bytes | b/c |", program.name.c_str(), term);
  std::printf("\n|---|---:|---:|");
  for (std::size_t i = 0; i < std::size(kTerms) * programs.size(); ++i) std::printf("---:|---:|");
  std::printf("\n");
  // The targets: the worst case of each kind over every application.
  double page_move[std::size(kTerms)] = {};
  double decision_page_move = 0;
  std::size_t menu_bytes = 0, file_display_bytes = 0, echo_bytes = 0, echo_keys = 0, no_op_bytes = 0;
  for (const Mark& mark : model.marks) {
    if (mark.label.empty()) continue;
    Change change;
    for (std::size_t k = mark.first; k < mark.end; ++k) {
      const Change step = Difference(model.screens[k], model.screens[k + 1]);
      change.cells += step.cells;
      change.runs += step.runs;
    }
    std::printf("| %s | %zu | %d |", mark.label.c_str(), mark.end - mark.first, change.cells);
    for (std::size_t t = 0; t < std::size(kTerms); ++t) {
      for (std::size_t p = 0; p < programs.size(); ++p) {
        const std::size_t bytes = bytes_of(p, t, mark);
        std::printf(" %zu | %s |", bytes, Ratio(static_cast<double>(bytes), change.cells).c_str());
        if (p != 0) continue;
        const double per_cell = change.cells > 0 ? static_cast<double>(bytes) / change.cells : 0;
        if (mark.label.find("on the full table") != std::string::npos ||
            mark.label.find("across the wrap, full table") != std::string::npos) {
          page_move[t] = std::max(page_move[t], per_cell);
          if (t == 0 && mark.label.rfind("DECISION", 0) == 0)
            decision_page_move = std::max(decision_page_move, per_cell);
        }
        if (t != 0) continue;
        if (mark.label.find(" opened, left with ") != std::string::npos && mark.end - mark.first == 2) {
          menu_bytes = std::max(menu_bytes, bytes);
          if (mark.label.find("F)ile") != std::string::npos || mark.label.find("D)isplay") != std::string::npos)
            file_display_bytes = std::max(file_display_bytes, bytes);
        }
        if (mark.label.find("characters echoed") != std::string::npos) {
          echo_bytes += bytes;
          echo_keys += mark.end - mark.first;
        }
        if (mark.label.find("unlisted key") != std::string::npos && mark.end - mark.first == 1)
          no_op_bytes = std::max(no_op_bytes, bytes);
      }
    }
    std::printf("\n");
  }
  std::printf("\nTitle screen at start-up:");
  for (std::size_t p = 0; p < programs.size(); ++p)
    std::printf(" %s %zu bytes;", programs[p].name.c_str(), runs[p][0].startup_bytes.size());
  std::printf(" full repaint %zu.\n", model.screens.empty() ? 0 : FullRepaintBytes(model.screens[0]));
  if (options.details) {
    std::printf("\nPer key: index, key, changed cells, bytes (new, xterm-256color)\n");
    for (std::size_t k = 0; k < model.keys.size() && k + 1 < model.screens.size(); ++k) {
      const Change step = Difference(model.screens[k], model.screens[k + 1]);
      std::printf("  %4zu %-6s %5d %6zu\n", k, model.keys[k].ToScript().c_str(), step.cells,
                  k < runs[0][0].key_bytes.size() ? runs[0][0].key_bytes[k] : 0);
    }
  }

  // ---------------------------------------------------------------- the peer's bytes
  if (with_sc) {
    const Program sc{"sc", options.sc, {"FULL.sc"}};
    ScratchDir dir;
    WritePeerSheet(dir.path());
    std::vector<std::string> keys;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const PeerAction& action : PeerActions()) {
      spans.emplace_back(keys.size(), keys.size() + action.keys.size());
      keys.insert(keys.end(), action.keys.begin(), action.keys.end());
    }
    for (const std::string& key : PeerQuit()) keys.push_back(key);
    const BinaryRun run = RunKeys(options, sc, "xterm-256color", dir.path(), keys, nullptr);
    std::printf("\nsc on xterm-256color (changed cells as its terminal model saw them): %s\n\n",
                run.ok ? "ran" : ("FAILED: " + run.error).c_str());
    if (!run.ok) ++failures;
    std::printf("| sc action | keys | changed cells | bytes | b/c |\n|---|---:|---:|---:|---:|\n");
    const std::vector<PeerAction> actions = PeerActions();
    for (std::size_t a = 0; a < actions.size() && run.ok; ++a) {
      std::size_t bytes = 0;
      int cells = 0;
      for (std::size_t k = spans[a].first; k < spans[a].second; ++k) {
        bytes += run.key_bytes[k];
        cells += run.key_cells[k];
      }
      std::printf("| %s | %zu | %d | %zu | %s |\n", actions[a].label.c_str(), spans[a].second - spans[a].first, cells,
                  bytes, Ratio(static_cast<double>(bytes), cells).c_str());
    }
    for (const std::string& sequence : run.unknown_sequences)
      std::printf("  sequence not understood: %s\n", sequence.c_str());
    std::printf("Start-up screen: %zu bytes.\n", run.startup_bytes.size());
  }

  // ---------------------------------------------------------------- CPU, start-up, memory
  ScratchDir mixed_dir;
  WriteDataFiles(mixed_dir.path(), apps);
  const std::vector<Key> mixed = RecordModel(mixed_dir.path(), MixedSteps(apps, options.mixed_keys), false).keys;
  double in_process = 1e9;
  for (int i = 0; i < 3; ++i) {
    ScratchDir dir;
    WriteDataFiles(dir.path(), apps);
    in_process = std::min(in_process, ModelCpuSeconds(dir.path(), mixed));
  }
  ScratchDir full_dir;
  WriteDataFiles(full_dir.path(), apps);
  const std::vector<std::string> full_session =
      KeyBytes(RecordModel(full_dir.path(), FullTableSession(apps), false).keys);
  ScratchDir quit_dir;
  const std::vector<std::string> quit = KeyBytes(RecordModel(quit_dir.path(), StartAndQuit(), false).keys);
  const std::vector<std::string> mixed_bytes = KeyBytes(mixed);
  auto suite_data = [&](const std::string& directory) { WriteDataFiles(directory, apps); };
  std::vector<Subject> subjects;
  for (const Program& program : programs) subjects.push_back({program, suite_data, quit, full_session, mixed_bytes});
  if (with_sc) {
    std::vector<std::string> sc_full = PeerMixedKeys(100);
    for (const std::string& key : PeerQuit()) sc_full.push_back(key);
    std::vector<std::string> sc_mixed = PeerMixedKeys(options.mixed_keys);
    for (const std::string& key : PeerQuit()) sc_mixed.push_back(key);
    subjects.push_back({{"sc", options.sc, {"FULL.sc"}},
                        [](const std::string& directory) { WritePeerSheet(directory); },
                        {"q"},
                        sc_full,
                        sc_mixed});
  }
  for (Subject& subject : subjects) MeasureStartAndFull(options, subject);
  for (int round = 0; round < options.mixed_runs; ++round)
    for (Subject& subject : subjects) MeasureMixedRun(options, subject);
  for (Subject& subject : subjects) FinishCosts(subject);
  std::vector<Costs> costs;
  for (std::size_t p = 0; p < programs.size(); ++p) costs.push_back(subjects[p].costs);
  const Costs sc_costs = with_sc ? subjects.back().costs : Costs{};

  std::printf("\n| figure | new |%s%s\n|---|---:|%s%s\n", programs.size() > 1 ? " curses |" : "",
              with_sc ? " sc |" : "", programs.size() > 1 ? "---:|" : "", with_sc ? "---:|" : "");
  auto row = [&](const std::string& what, const std::function<std::string(const Costs&)>& show) {
    std::printf("| %s |", what.c_str());
    for (const Costs& c : costs) std::printf(" %s |", c.ok ? show(c).c_str() : ("failed: " + c.error).c_str());
    if (with_sc) std::printf(" %s |", sc_costs.ok ? show(sc_costs).c_str() : ("failed: " + sc_costs.error).c_str());
    std::printf("\n");
  };
  row("keys of the mixed script", [](const Costs& c) { return std::to_string(c.keys); });
  row("CPU per key, user+sys less a start and quit, fastest of " + std::to_string(options.mixed_runs),
      [](const Costs& c) { return Fixed(c.cpu_ms, 4) + " ms"; });
  row("of which user / system", [](const Costs& c) { return Fixed(c.user_ms, 4) + " / " + Fixed(c.system_ms, 4); });
  row("bytes sent per key", [](const Costs& c) { return Fixed(c.bytes_per_key, 1); });
  row("pieces a key's output arrives in", [](const Costs& c) { return Fixed(c.pieces_per_key, 2); });
  row("start-up to the first screen, median of " + std::to_string(options.startup_runs) + " (slowest)",
      [](const Costs& c) { return Fixed(c.startup_ms, 2) + " ms (" + Fixed(c.slowest_startup_ms, 2) + ")"; });
  row("peak memory, fullest data (four full tables; sc: its full sheet)",
      [](const Costs& c) { return Fixed(c.peak_mib, 2) + " MiB"; });
  row("peak memory, start and quit", [](const Costs& c) { return Fixed(c.base_mib, 2) + " MiB"; });
  for (const Costs& c : costs)
    if (!c.ok) ++failures;
  if (with_sc && !sc_costs.ok) ++failures;
  std::printf("\nCPU per key in-process (the suite without any terminal): %s ms.\n",
              Fixed(in_process / static_cast<double>(mixed.size()) * 1000.0, 4).c_str());

  // ---------------------------------------------------------------- targets
  std::printf("\n| target | measured | goal | met |\n|---|---:|---:|---|\n");
  int missed = 0;
  auto target = [&](const std::string& what, const std::string& measured, const std::string& goal, bool met) {
    std::printf("| %s | %s | %s | %s |\n", what.c_str(), measured.c_str(), goal.c_str(), met ? "yes" : "no");
    if (!met) ++missed;
  };
  target("page move on the full table, DECISION, xterm-256color, bytes per changed cell", Fixed(decision_page_move, 2),
         "<= 1.4", decision_page_move <= 1.4);
  target("page move on a full table, worst application, xterm-256color, bytes per changed cell", Fixed(page_move[0], 2),
         "<= 1.4", page_move[0] <= 1.4);
  target("the same on vt100", Fixed(page_move[1], 2), "<= 1.5", page_move[1] <= 1.5);
  target("the same on screen", Fixed(page_move[2], 2), "<= 1.5", page_move[2] <= 1.5);
  target("F)ile or D)isplay menu opened and left, worst application, bytes", std::to_string(file_display_bytes),
         "<= 150", file_display_bytes <= 150);
  target("any menu opened and left, worst of all, bytes", std::to_string(menu_bytes), "<= 150", menu_bytes <= 150);
  target("typed character, bytes per character echoed",
         Ratio(static_cast<double>(echo_bytes), static_cast<double>(echo_keys)), "1", echo_bytes == echo_keys);
  target("key that changes nothing, bytes", std::to_string(no_op_bytes), "0", no_op_bytes == 0);
  if (with_sc && sc_costs.ok && costs[0].ok) {
    target("CPU per key against sc's", Ratio(costs[0].cpu_ms, sc_costs.cpu_ms), "< 1",
           costs[0].cpu_ms < sc_costs.cpu_ms);
    target("start-up against sc's", Ratio(costs[0].startup_ms, sc_costs.startup_ms), "< 1",
           costs[0].startup_ms < sc_costs.startup_ms);
  }
  if (costs[0].ok)
    target("peak memory with four full tables", Fixed(costs[0].peak_mib, 2) + " MiB", "< 4.3 MiB",
           costs[0].peak_mib < 4.3);
  std::printf("\n%d of the targets above missed.\n", missed);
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
