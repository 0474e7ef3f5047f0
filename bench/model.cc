/*
 * Runs the suite inside this process, with planned keys in place of a keyboard and a capturing
 * printer, and derives figures from the screens it draws. In RecordModel the console's waits are
 * answered by PlannedKeys, which stores the screen, hands out a key and turns each finished step
 * into a mark, a range of key indexes. Two such screens can then be compared for changed cells,
 * runs and numbered rows. ModelCpuSeconds runs the suite on a plain key list and times it instead.
 */
#include "bench/model.h"

#include <ctime>

#include "base/clock.h"
#include "console/console.h"
#include "files/file_system.h"
#include "framework/platform.h"
#include "printing/printer.h"
#include "shell/suite.h"

namespace korveda::bench {

namespace {

// Hands out the steps' keys and keeps the screen of every wait.
class PlannedKeys : public KeySource {
 public:
  PlannedKeys(const std::vector<Step>& steps, Recording& out, bool keep_screens)
      : steps_(steps), out_(out), keep_screens_(keep_screens) {
    for (const Step& step : steps_) parsed_.push_back(ParseKeys(step.keys));
  }

  // The screen is stored once per call, before the loop, so screens[i] is what stood before key i
  // even when several steps close in one call. A step gives its own keys first, then its extra key
  // until the awaited menu shows, at most four times.
  Key WaitKey(const Screen& screen) override {
    if (keep_screens_) out_.screens.push_back(screen);
    for (;;) {
      if (step_ >= steps_.size()) throw InputEnded{};
      const Step& step = steps_[step_];
      // Both counters are zero only until the step hands out a key, so the start of its range then
      // stays put.
      if (next_ == 0 && extras_ == 0) first_ = out_.keys.size();
      if (next_ < parsed_[step_].size()) return Hand(parsed_[step_][next_++]);
      const bool done = step.until == Until::Nothing ||
                        (step.until == Until::AppMainMenu && ShowsAppMainMenu(screen)) ||
                        (step.until == Until::SuiteMenu && ShowsSuiteMenu(screen)) || extras_ >= 4;
      if (!done) {
        ++extras_;
        // Only the first key of extra is used; a step that waits for a menu needs at least one
        // there, or at() throws.
        return Hand(ParseKeys(step.extra).at(0));
      }
      CloseStep();
    }
  }

  /// The program ended by itself: the step under way ends with it.
  void Finish() {
    // A step is otherwise closed by the wait after its last key, which does not come once the
    // suite has returned.
    if (step_ < steps_.size() && (next_ > 0 || extras_ > 0)) CloseStep();
  }

 private:
  Key Hand(const Key& key) {
    out_.keys.push_back(key);
    return key;
  }

  void CloseStep() {
    out_.marks.push_back({steps_[step_].label, steps_[step_].group, first_, out_.keys.size()});
    ++step_;
    next_ = 0;
    extras_ = 0;
  }

  const std::vector<Step>& steps_;
  std::vector<std::vector<Key>> parsed_;
  Recording& out_;
  bool keep_screens_;
  std::size_t step_ = 0;
  std::size_t next_ = 0;
  int extras_ = 0;
  std::size_t first_ = 0;
};

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

Recording RecordModel(const std::string& directory, const std::vector<Step>& steps, bool keep_screens) {
  Recording out;
  PlannedKeys keys(steps, out, keep_screens);
  SystemClock clock;
  Console console(keys, clock);
  CapturePrinter printer;
  FileSystem files(directory);
  Platform platform{console, printer, files};
  try {
    RunSuite(platform);
    keys.Finish();
  } catch (const InputEnded&) {
  }
  // Running out of steps leaves one screen more than keys, a normal return does not; adding the
  // final screen makes screens[i + 1] follow key i in both cases.
  if (keep_screens && out.screens.size() == out.keys.size()) out.screens.push_back(console.screen());
  return out;
}

double ModelCpuSeconds(const std::string& directory, const std::vector<Key>& script) {
  ScriptKeys keys(script);
  SystemClock clock;
  Console console(keys, clock);
  CapturePrinter printer;
  FileSystem files(directory);
  Platform platform{console, printer, files};
  // Read after the set-up, so that only the suite's run is counted.
  const double start = ProcessCpuSeconds();
  try {
    RunSuite(platform);
  } catch (const InputEnded&) {
  }
  return ProcessCpuSeconds() - start;
}

bool ShowsAppMainMenu(const Screen& screen) {
  // The cursor must stand one blank after the nine-letter title; the suite's menu is indented by
  // four, hence column 15 there.
  return screen.Line(21).rfind("MAIN MENU", 0) == 0 && screen.cursor_row == 21 && screen.cursor_column == 11;
}

bool ShowsSuiteMenu(const Screen& screen) {
  return screen.Line(21).rfind("    MAIN MENU", 0) == 0 && screen.cursor_row == 21 && screen.cursor_column == 15;
}

bool VisiblyDiffers(const Cell& a, const Cell& b) {
  if (a.ch != b.ch) return true;
  // Brightness does not show on a blank.
  return a.ch != " " && a.bright != b.bright;
}

Change Difference(const Screen& before, const Screen& after) {
  Change change;
  for (int row = 1; row <= kScreenRows; ++row) {
    // Runs end with the row: changes in columns 3, 4 and 7 make three cells and two runs.
    bool in_run = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool changed = VisiblyDiffers(before.At(column, row), after.At(column, row));
      if (changed) {
        ++change.cells;
        if (!in_run) ++change.runs;
      }
      in_run = changed;
    }
  }
  return change;
}

namespace {

// The row number a line starts with ("  7 ", "123 "), or 0.
int RowNumberOf(const Screen& screen, int line) {
  int number = 0;
  bool digits = false;
  for (int column = 1; column <= 4; ++column) {
    const std::string_view ch = screen.At(column, line).ch.view();
    if (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') {
      number = number * 10 + (ch[0] - '0');
      digits = true;
    } else if (ch != " " || digits != (column == 4)) {
      return 0;
    }
  }
  return number;
}

}  // namespace

int RowsBroughtOn(const Screen& before, const Screen& after) {
  int rows = 0;
  for (int line = 1; line <= kScreenRows; ++line) {
    const int shown = RowNumberOf(after, line);
    if (shown > 0 && shown != RowNumberOf(before, line)) ++rows;
  }
  return rows;
}

std::size_t FullRepaintBytes(const Screen& screen) {
  std::size_t bytes = std::string("\x1b[H\x1b[2J").size();
  bool bright = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    bytes += ("\x1b[" + std::to_string(row) + ";1H").size();
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (cell.bright != bright) {
        bytes += cell.bright ? std::string("\x1b[1m").size() : std::string("\x1b[22m").size();
        bright = cell.bright;
      }
      bytes += cell.ch.size();
    }
  }
  bytes += ("\x1b[" + std::to_string(screen.cursor_row) + ";" + std::to_string(screen.cursor_column) + "H").size();
  return bytes;
}

std::string TerminalBytes(const Key& key) {
  switch (key.kind) {
    case KeyKind::Enter:
      return "\r";
    case KeyKind::Backspace:
      return "\x7f";
    case KeyKind::Escape:
      return "\x1b";
    case KeyKind::Function:
      if (key.text == "up") return "\x1b[A";
      if (key.text == "down") return "\x1b[B";
      if (key.text == "right") return "\x1b[C";
      if (key.text == "left") return "\x1b[D";
      if (key.text == "f1") return "\x1bOP";
      return {};
    case KeyKind::PasteStart:
      return "\x1b[200~";
    case KeyKind::PasteEnd:
      return "\x1b[201~";
    case KeyKind::Char:
      break;
  }
  return key.text;
}

}  // namespace korveda::bench
