// The bytes of each measured action as the screen writer makes them from the
// model's screens alone, with no program, pty or peer: a second's answer to
// "what does this change to the writer save", for each terminal type. The
// figures equal the full benchmark's, which also checks them on the real
// program.
//
//   korveda_wire [--dump TEXT] [--lines 24] [TERM...]
//   korveda_wire --data DIR
//
// --dump prints the bytes of every action whose label holds TEXT, escaped.
// --lines 24 gives the bytes on a terminal of 24 lines, which shows the rows
// around the cursor, each step checked on a terminal model of 24 lines.
// --data writes the benchmark's data files into DIR, for trying the program
// on them by hand (or under a profiler), and does nothing else.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/model.h"
#include "bench/scenarios.h"
#include "bench/vt_screen.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_caps.h"

namespace korveda::bench {
namespace {

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c == 27) {
      out += "\\E";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c < 32 || c == 127) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int Main(int argc, char** argv) {
  std::string dump;
  int lines = kScreenRows;
  std::vector<std::string> terms;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dump" && i + 1 < argc) {
      dump = argv[++i];
    } else if (arg == "--lines" && i + 1 < argc) {
      lines = std::string(argv[++i]) == "24" ? kViewLines : kScreenRows;
    } else if (arg == "--data" && i + 1 < argc) {
      WriteDataFiles(argv[++i], BenchApps());
      return 0;
    } else {
      terms.push_back(arg);
    }
  }
  if (terms.empty()) terms = {"xterm-256color", "vt100", "screen"};

  char pattern[] = "/tmp/korveda-wire-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  const std::string directory = pattern;
  const std::vector<AppBench> apps = BenchApps();
  WriteDataFiles(directory, apps);
  const Recording model = RecordModel(directory, MeasuredSteps(apps));
  std::system(("rm -rf '" + directory + "'").c_str());

  int wrong = 0;
  for (const std::string& term : terms) {
    const TerminalStrings strings(LoadTerminalCaps(term.c_str(), -1));
    std::size_t total = 0;
    std::printf("%s%s\n", term.c_str(), lines == kViewLines ? " at 24 lines" : "");
    for (const Mark& mark : model.marks) {
      if (mark.label.empty()) continue;
      std::size_t bytes = 0;
      int cells = 0;
      std::string shown;
      VtScreen terminal(lines);
      if (lines == kViewLines) terminal.Feed(ViewRedraw(PackedScreen(model.screens[mark.first]), strings));
      for (std::size_t k = mark.first; k < mark.end; ++k) {
        std::string step;
        if (lines == kViewLines) {
          const PackedScreen before(model.screens[k]), after(model.screens[k + 1]);
          step = ViewUpdate(before, LeftOutRow(before), after, strings);
          terminal.Feed(step);
          if (!terminal.Compare(model.screens[k + 1]).empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", term.c_str(), mark.label.c_str(),
                         terminal.Compare(model.screens[k + 1]).c_str());
            ++wrong;
          }
        } else {
          step = ScreenUpdate(model.screens[k], model.screens[k + 1], strings);
        }
        bytes += step.size();
        cells += Difference(model.screens[k], model.screens[k + 1]).cells;
        if (!dump.empty()) shown += Escaped(step) + "\n      ";
      }
      total += bytes;
      std::printf("  %6zu %5d %5.2f  %s\n", bytes, cells, cells ? static_cast<double>(bytes) / cells : 0.0,
                  mark.label.c_str());
      if (!dump.empty() && mark.label.find(dump) != std::string::npos) std::printf("      %s\n", shown.c_str());
    }
    std::printf("  %6zu in all\n", total);
  }
  return wrong == 0 ? 0 : 1;
}

}  // namespace
}  // namespace korveda::bench

int main(int argc, char** argv) {
  try {
    return korveda::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korveda_wire: %s\n", e.what());
    return 1;
  }
}
