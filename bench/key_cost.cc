// What a key costs: the bytes the real program sends to an 80x25 terminal for
// each measured action, beside the cells the action really changed, on
// xterm-256color, vt100 and screen; every page move of every application
// summed up as medians and ranges; CPU time and instructions per key,
// start-up time and peak memory. All of it beside the same program on its
// former curses terminal layer and beside Debian's sc spreadsheet, a curses
// program of the same kind, in one run.
//
//   korveda_bench [--binary PATH] [--curses PATH] [--sc PATH] [--valgrind PATH] [--mixed-keys N]
//                 [--counted-keys N] [--mixed-runs N] [--startup-runs N] [--settle-ms N] [--quiet-ms N]
//                 [--details]
//
// --curses "", --sc "" or --valgrind "" leaves that part out.
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/byte_report.h"
#include "bench/costs.h"
#include "bench/model.h"
#include "bench/scenarios.h"

#ifndef KORVEDA_CURSES_BINARY
#define KORVEDA_CURSES_BINARY ""
#endif

namespace korveda::bench {
namespace {

// Reads the command line over the built-in paths; an option given twice keeps its last value. An
// unknown name, a missing value or a count that is no number throws, and main turns that into exit
// code 2.
Options ParseOptions(int argc, char** argv) {
  Options options;
  options.binary = KORVEDA_BINARY;
  options.curses = KORVEDA_CURSES_BINARY;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Captures i by reference and moves it onto the value, so the loop's own ++i then steps past
    // both. It must be called once per option: a second call would swallow the next argument.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    // Raises a small count to the least allowed, so --startup-runs 0 becomes 1. The bound also
    // keeps the casts to std::size_t below from wrapping: --mixed-keys -5 gives 10, not a huge
    // number.
    auto count = [&](int least) { return std::max(least, std::stoi(value())); };
    if (arg == "--binary") {
      options.binary = value();
    } else if (arg == "--curses") {
      options.curses = value();
    } else if (arg == "--sc") {
      options.sc = value();
    } else if (arg == "--valgrind") {
      options.valgrind = value();
    } else if (arg == "--mixed-keys") {
      options.mixed_keys = static_cast<std::size_t>(count(10));
    } else if (arg == "--counted-keys") {
      options.counted_keys = static_cast<std::size_t>(count(10));
    } else if (arg == "--mixed-runs") {
      options.mixed_runs = count(1);
    } else if (arg == "--startup-runs") {
      options.startup_runs = count(1);
    } else if (arg == "--settle-ms") {
      options.settle_ms = count(1);
    } else if (arg == "--quiet-ms") {
      options.quiet_ms = count(1);
    } else if (arg == "--details") {
      options.details = true;
    } else {
      throw std::runtime_error("unknown option " + arg);
    }
  }
  // The programs run in scratch directories.
  options.binary = Absolute(options.binary);
  options.curses = Absolute(options.curses);
  options.sc = Absolute(options.sc);
  options.valgrind = Absolute(options.valgrind);
  return options;
}

// Returns the whole file byte for byte. A file that can't be opened gives an empty string instead
// of an error, so callers fall back on their defaults.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the first three fields of the line, the averages over 1, 5 and 15 minutes, and drops the
// process counts behind them. Main asks for it at the start and again at the end, so a machine
// that got busy during the run shows.
std::string LoadAverage() {
  std::istringstream in(FileText("/proc/loadavg"));
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// When and where the figures were taken: a second run elsewhere or later can tell what differs.
void PrintMachine(const Options& options) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  // Zeroed first, so the names print as empty strings if uname fails.
  utsname system{};
  uname(&system);
  // The name printed when os-release is absent or has no PRETTY_NAME line.
  std::string os = "Linux";
  std::istringstream release(FileText("/etc/os-release"));
  // The prefix is 12 characters long, hence substr(12). The value usually stands in double quotes,
  // which the erase after the loop removes.
  for (std::string line; std::getline(release, line);)
    if (line.rfind("PRETTY_NAME=", 0) == 0) os = line.substr(12);
  os.erase(std::remove(os.begin(), os.end(), '"'), os.end());
  // A dynamically linked program carries the file names of its libraries as plain text, so
  // searching the raw bytes for libstdc++.so tells the two kinds of linking apart without running
  // a tool.
  const std::string binary = FileText(options.binary);
  std::printf("Run of %s on %s, %ld cores online, %s %s %s; load average %s at the start.\n", date, os.c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), system.sysname, system.release, system.machine, LoadAverage().c_str());
  std::printf("Benchmark built with g++ %s; the program links libstdc++ %s.\n", __VERSION__,
              binary.find("libstdc++.so") != std::string::npos ? "as a shared library" : "statically");
}

// Does the whole run in order: bytes per action, the peer's bytes, then CPU, start-up and memory,
// and last the targets, which read what the earlier parts gathered. Returns 1 when a program
// failed or showed a wrong screen. A missed target is printed but leaves the exit code alone.
int Main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  ScratchDir tools;
  WriteFakeSpooler(tools.path());
  // Set before the first run, because every measuring call below gets its settings through
  // options.
  options.tools = tools.path();
  const std::vector<AppBench> apps = BenchApps();
  // Counts failed runs and runs with differing screens, and later subjects whose costs failed.
  // Missed targets have a counter of their own.
  int failures = 0;

  ByteRuns bytes;
  // The program under test must stay first and keep the name "new": runs[0] and subjects[0] are
  // read as its figures, and the name decides who gets the counted keys.
  bytes.programs = {{"new", options.binary}};
  if (Executable(options.curses)) bytes.programs.push_back({"curses", options.curses});
  const std::vector<Program>& programs = bytes.programs;
  const bool with_sc = Executable(options.sc);
  const bool with_valgrind = Executable(options.valgrind);

  std::printf("Key cost of %s on a pseudo-terminal of 80x25", options.binary.c_str());
  if (programs.size() > 1) std::printf(", beside its former curses terminal layer (%s)", options.curses.c_str());
  if (with_sc) std::printf(" and %s", options.sc.c_str());
  std::printf("\n");
  PrintMachine(options);
  if (programs.size() == 1) std::printf("(no curses build to compare with: korveda_curses needs libncurses-dev)\n");
  if (!with_sc) std::printf("(no sc to compare with: apt-get install sc)\n");
  if (!with_valgrind) std::printf("(no instructions counted: apt-get install valgrind)\n");
#ifdef KORVEDA_BENCH_SANITIZED
  std::printf("WARNING: built with the sanitizers: CPU, start-up and memory figures are not the program's.\n");
#endif
  std::printf("\n");
  // Output to a file or pipe is buffered in blocks, so without the flush the heading would stay
  // unseen during the long runs that follow.
  std::fflush(stdout);

  // ---------------------------------------------------------------- bytes per action, every terminal type
  ScratchDir model_dir;
  WriteDataFiles(model_dir.path(), apps);
  // The suite runs once in this process and sets the reference: its keys are sent to every program
  // on every terminal type, and its screens are what the terminal has to show at each wait.
  const Recording model = RecordModel(model_dir.path(), MeasuredSteps(apps));
  const std::vector<std::string> model_keys = KeyBytes(model.keys);
  // Indexed as runs[p][t], with p following programs and t following kTerms. The loop below
  // appends in that order, and the tables rely on it.
  bytes.runs.resize(programs.size());
  for (std::size_t p = 0; p < programs.size(); ++p) {
    for (const char* term : kTerms) {
      // Each run gets a new directory with the same data files. Changes saved by one session would
      // otherwise make the next show screens that differ from the model's.
      ScratchDir dir;
      WriteDataFiles(dir.path(), apps);
      BinaryRun run = RunKeys(options, programs[p], term, dir.path(), model_keys, &model.screens);
      // Prints agreeing waits, not differing ones: 200 compared with 3 mismatches reads 197 of
      // 200. This has to come before the run is moved into bytes.runs.
      std::printf("%s on %s: %s; terminal screen equal to the program's after %zu of %zu waits%s.\n",
                  programs[p].name.c_str(), term, run.ok ? "ran" : ("FAILED: " + run.error).c_str(),
                  run.compared - run.mismatches, run.compared, run.watching ? "" : " (waits found by silence alone)");
      for (const std::string& note : run.notes) std::printf("  differs %s\n", note.c_str());
      for (const std::string& sequence : run.unknown_sequences)
        std::printf("  sequence not understood: %s\n", sequence.c_str());
      // Adds one per run, however many screens differ, so the count is of bad runs and not of bad
      // screens.
      if (!run.ok || run.mismatches > 0) ++failures;
      bytes.runs[p].push_back(std::move(run));
    }
  }
  // Filled by the action table and the move summary, and read again by the targets at the end, so
  // both calls must come before those.
  ByteFigures figures;
  PrintActionTable(model, bytes, figures);
  std::printf("\nTitle screen at start-up:");
  for (std::size_t p = 0; p < programs.size(); ++p)
    std::printf(" %s %zu bytes;", programs[p].name.c_str(), bytes.runs[p][0].startup_bytes.size());
  // The yardstick for the start-up bytes: what repainting the first recorded screen cell by cell
  // would take.
  std::printf(" full repaint %zu.\n", model.screens.empty() ? 0 : FullRepaintBytes(model.screens[0]));
  PrintMoveSummary(model, bytes, figures);
  if (options.details) {
    std::printf("\nPer key: index, key, changed cells, bytes (new, xterm-256color)\n");
    // Key k turns screen k into screen k + 1, so key 5 is judged by screens 5 and 6. The second
    // condition stops before a key that has no screen after it.
    for (std::size_t k = 0; k < model.keys.size() && k + 1 < model.screens.size(); ++k) {
      const Change step = Difference(model.screens[k], model.screens[k + 1]);
      std::printf("  %4zu %-6s %5d %6zu\n", k, model.keys[k].ToScript().c_str(), step.cells,
                  k < bytes.runs[0][0].key_bytes.size() ? bytes.runs[0][0].key_bytes[k] : 0);
    }
  }
  std::fflush(stdout);

  // ---------------------------------------------------------------- the peer's bytes
  if (with_sc) {
    const Program sc{"sc", options.sc, {"FULL.sc"}};
    ScratchDir dir;
    WritePeerSheet(dir.path());
    std::vector<std::string> keys;
    // The half-open range of key indexes for each action: actions of 2 and 3 keys give [0, 2) and
    // [2, 5). The per-key figures of the one long run are cut up by it again.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const PeerAction& action : PeerActions()) {
      spans.emplace_back(keys.size(), keys.size() + action.keys.size());
      keys.insert(keys.end(), action.keys.begin(), action.keys.end());
    }
    // Appended after the last span, so the cost of leaving sc falls in no action's row.
    for (const std::string& key : PeerQuit()) keys.push_back(key);
    // No reference screens exist for sc, hence nullptr.
    const BinaryRun run = RunKeys(options, sc, "xterm-256color", dir.path(), keys, nullptr);
    std::printf("\nsc on xterm-256color (changed cells as its terminal model saw them): %s\n\n",
                run.ok ? "ran" : ("FAILED: " + run.error).c_str());
    if (!run.ok) ++failures;
    std::printf("| sc action | keys | changed cells | bytes | b/c |\n|---|---:|---:|---:|---:|\n");
    const std::vector<PeerAction> actions = PeerActions();
    // After a failed run the per-key figures may be shorter than the spans, so no rows are printed
    // at all.
    for (std::size_t a = 0; a < actions.size() && run.ok; ++a) {
      std::size_t sum = 0;
      int cells = 0;
      for (std::size_t k = spans[a].first; k < spans[a].second; ++k) {
        sum += run.key_bytes[k];
        cells += run.key_cells[k];
      }
      std::printf("| %s | %zu | %d | %zu | %s |\n", actions[a].label.c_str(), spans[a].second - spans[a].first, cells,
                  sum, Ratio(static_cast<double>(sum), cells).c_str());
    }
    for (const std::string& sequence : run.unknown_sequences)
      std::printf("  sequence not understood: %s\n", sequence.c_str());
    std::printf("Start-up screen: %zu bytes.\n", run.startup_bytes.size());
    std::fflush(stdout);
  }

  // ---------------------------------------------------------------- CPU, instructions, start-up, memory
  ScratchDir mixed_dir;
  WriteDataFiles(mixed_dir.path(), apps);
  // Recording is used here just to get the keys, so no screens are kept. The same list then drives
  // the real programs and the in-process measurement, which makes their figures per key
  // comparable.
  const std::vector<Key> mixed = RecordModel(mixed_dir.path(), MixedSteps(apps, options.mixed_keys), false).keys;
  ScratchDir counted_dir;
  WriteDataFiles(counted_dir.path(), apps);
  const std::vector<Key> counted = RecordModel(counted_dir.path(), MixedSteps(apps, options.counted_keys), false).keys;
  // Takes the fastest of three runs, since other work on the machine can add time but not take it
  // away. The start value is larger than any real run.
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
  // Holds apps by reference, which is fine because apps lives until Main returns, longer than the
  // subjects that keep this function.
  auto suite_data = [&](const std::string& directory) { WriteDataFiles(directory, apps); };
  std::vector<Subject> subjects;
  // Every program gets the same sessions. The curses build gets an empty list of counted keys, as
  // the instruction comparison is between the new program and sc.
  for (const Program& program : programs)
    subjects.push_back({program, suite_data, quit, full_session, KeyBytes(mixed),
                        program.name == "new" ? KeyBytes(counted) : std::vector<std::string>{}});
  if (with_sc) {
    // Takes its list by value and extends the copy, so each sc session ends by leaving the
    // program.
    auto with_quit = [](std::vector<std::string> keys) {
      for (const std::string& key : PeerQuit()) keys.push_back(key);
      return keys;
    };
    auto sheet = [](const std::string& directory) { WritePeerSheet(directory); };
    subjects.push_back({{"sc", options.sc, {"FULL.sc"}},
                        sheet,
                        {"q"},
                        with_quit(PeerMixedKeys(100)),
                        with_quit(PeerMixedKeys(options.mixed_keys)),
                        with_quit(PeerMixedKeys(options.counted_keys))});
    // sc with no sheet: a start that, like the suite's title screen, loads no data.
    subjects.push_back({{"sc, no sheet", options.sc}, [](const std::string&) {}, {"q"}, {}, {}, {}, true});
  }
  // Each round measures every subject once instead of one subject many times in a row, so a slow
  // spell of the machine falls on all of them and not on one column.
  for (int round = 0; round < options.startup_runs; ++round)
    for (Subject& subject : subjects) MeasureStartup(options, subject);
  // Peak memory moves by a few hundred KiB from run to run: a median of as many runs as the mixed script's.
  for (int round = 0; round < options.mixed_runs; ++round)
    for (Subject& subject : subjects) MeasureFullData(options, subject);
  for (int round = 0; round < options.mixed_runs; ++round)
    for (Subject& subject : subjects) MeasureMixedRun(options, subject);
  if (with_valgrind)
    for (Subject& subject : subjects) CountInstructions(options, subject);
  // Must follow all the rounds, because medians and the subtraction of a start and quit need the
  // complete set of samples.
  for (Subject& subject : subjects) FinishCosts(subject);
  for (const Subject& subject : subjects)
    if (!subject.costs.ok) ++failures;
  const Costs& ours = subjects[0].costs;
  // Relies on the order of the pushes above: sc with its sheet is second to last and sc without
  // one is last. With a curses build there are four subjects, so sc is index 2; without it, index
  // 1.
  const Costs* sc = with_sc ? &subjects[subjects.size() - 2].costs : nullptr;
  const Costs* sc_empty = with_sc ? &subjects.back().costs : nullptr;

  std::printf("\n| figure |");
  for (const Subject& subject : subjects) std::printf(" %s |", subject.program.name.c_str());
  std::printf("\n|---|");
  for (std::size_t i = 0; i < subjects.size(); ++i) std::printf("---:|");
  std::printf("\n");
  // Prints one figure for every subject. A failed subject shows its error in each row, and a
  // start-up-only subject gets a blank cell unless all is set, because it never ran the longer
  // sessions.
  auto row = [&](const std::string& what, const std::function<std::string(const Costs&)>& show, bool all = false) {
    std::printf("| %s |", what.c_str());
    for (const Subject& subject : subjects) {
      const Costs& c = subject.costs;
      // The c_str() pointers come from temporaries, which live until the printf call is complete.
      // Storing such a pointer first and printing it later would leave it dangling.
      std::printf(" %s |", !c.ok                          ? ("failed: " + c.error).c_str()
                           : subject.startup_only && !all ? ""
                                                          : show(c).c_str());
    }
    std::printf("\n");
  };
  row("keys of the mixed script", [](const Costs& c) { return std::to_string(c.keys); });
  row("CPU per key, user+sys less a start and quit, fastest of " + std::to_string(options.mixed_runs),
      [](const Costs& c) { return Fixed(c.cpu_ms, 4) + " ms"; });
  row("of which user / system", [](const Costs& c) { return Fixed(c.user_ms, 4) + " / " + Fixed(c.system_ms, 4); });
  if (with_valgrind)
    row("instructions per key under callgrind, less a start and quit (keys)", [](const Costs& c) {
      // A failed count has its own error text, so it can spoil this row while the subject's other
      // figures still print. Zero counted keys give a blank cell.
      if (!c.count_error.empty()) return "failed: " + c.count_error;
      return c.counted_keys ? Fixed(c.instructions, 0) + " (" + std::to_string(c.counted_keys) + ")" : std::string();
    });
  row("bytes sent per key", [](const Costs& c) { return Fixed(c.bytes_per_key, 1); });
  row("pieces a key's output arrives in", [](const Costs& c) { return Fixed(c.pieces_per_key, 2); });
  row(
      "start-up to the first screen, median (min-max) of " + std::to_string(options.startup_runs),
      [](const Costs& c) { return Show(c.startup_ms, 2) + " ms"; }, true);
  row(
      "CPU to start and quit, median (min-max)", [](const Costs& c) { return Show(c.startup_cpu_ms, 2) + " ms"; },
      true);
  row("peak memory, fullest data (four full tables; sc: its full sheet), median (min-max) of " +
          std::to_string(options.mixed_runs),
      [](const Costs& c) { return Show(c.peak_mib, 2) + " MiB"; });
  row(
      "peak memory, start and quit, median of " + std::to_string(options.startup_runs),
      [](const Costs& c) { return Fixed(c.base_mib, 2) + " MiB"; }, true);
  // Seconds for the whole script, divided by its keys and turned into milliseconds: 0.5 s over
  // 10000 keys is 0.05 ms. Unlike the CPU row above, starting and quitting are not subtracted.
  std::printf("\nCPU per key in-process (the suite without any terminal): %s ms.\n",
              Fixed(in_process / static_cast<double>(mixed.size()) * 1000.0, 4).c_str());

  // ---------------------------------------------------------------- targets
  std::printf("\n| target | measured | goal | met |\n|---|---:|---:|---|\n");
  int missed = 0;
  // The caller decides met from the unrounded figures, so a median of 1.404 against a goal of 1.4
  // prints as 1.40 and still counts as missed.
  auto target = [&](const std::string& what, const std::string& measured, const std::string& goal, bool met) {
    std::printf("| %s | %s | %s | %s |\n", what.c_str(), measured.c_str(), goal.c_str(), met ? "yes" : "no");
    if (!met) ++missed;
  };
  // goals[t] belongs to kTerms[t], so the two orders must match. A terminal type added there
  // without a goal here would get 0.
  const double goals[kTermCount] = {1.4, 1.5, 1.5};
  for (std::size_t t = 0; t < kTermCount; ++t)
    target(
        std::string("page move on a full table, median over every move of every application, ") + kTerms[t] + ", b/c",
        Fixed(figures.move_median[t], 2), "<= " + Fixed(goals[t], 1), figures.move_median[t] <= goals[t]);
  // Holds each application to the same goal, since one costly application can hide in the median
  // over all of them.
  for (std::size_t t = 0; t < kTermCount; ++t)
    target(std::string("page move on a full table, the highest median of one application (") + figures.worst_table[t] +
               "), " + kTerms[t] + ", b/c",
           Fixed(figures.worst_table_median[t], 2), "<= " + Fixed(goals[t], 1),
           figures.worst_table_median[t] <= goals[t]);
  target("F)ile or D)isplay menu opened and left, worst application, bytes", std::to_string(figures.file_display_bytes),
         "<= 150", figures.file_display_bytes <= 150);
  target("any menu opened and left, worst of all, bytes", std::to_string(figures.menu_bytes), "<= 150",
         figures.menu_bytes <= 150);
  // Asks for exact equality, one byte for each echoed character; fewer bytes would miss the goal
  // just as more would.
  target("typed character, bytes per character echoed",
         Ratio(static_cast<double>(figures.echo_bytes), static_cast<double>(figures.echo_keys)), "1",
         figures.echo_bytes == figures.echo_keys);
  target("key that changes nothing, bytes", std::to_string(figures.no_op_bytes), "0", figures.no_op_bytes == 0);
  // Comparisons need both sides to have succeeded. Otherwise the row is left out and does not
  // count as missed.
  if (sc && sc->ok && ours.ok) {
    target("CPU per key against sc's", Ratio(ours.cpu_ms, sc->cpu_ms), "< 1", ours.cpu_ms < sc->cpu_ms);
    if (ours.instructions > 0 && sc->instructions > 0)
      target("instructions per key against sc's", Ratio(ours.instructions, sc->instructions), "< 1",
             ours.instructions < sc->instructions);
    target("start-up against sc's on its full sheet", Ratio(ours.startup_ms.median, sc->startup_ms.median), "< 1",
           ours.startup_ms.median < sc->startup_ms.median);
  }
  // Checked apart from the sheet run, so a failure there does not cost this comparison.
  if (sc_empty && sc_empty->ok && ours.ok)
    target("start-up against sc's with no sheet (neither loads data)",
           Ratio(ours.startup_ms.median, sc_empty->startup_ms.median), "< 1",
           ours.startup_ms.median < sc_empty->startup_ms.median);
  if (ours.ok)
    target("peak memory with four full tables, median", Fixed(ours.peak_mib.median, 2) + " MiB", "< 4.3 MiB",
           ours.peak_mib.median < 4.3);
  std::printf("\n%d of the targets above missed. Load average %s at the end.\n", missed, LoadAverage().c_str());
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace korveda::bench

// Exit code 2 means the benchmark itself could not go on, for example over a bad option, as
// distinct from Main's 1 for a program that failed its runs.
int main(int argc, char** argv) {
  try {
    return korveda::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korveda_bench: %s\n", error.what());
    return 2;
  }
}
