// The real program on terminals people open: 80x24 windows and 24-line
// terminal types, a serial line that says no size, a window too small, an
// 8-bit character set, and terminal types the system has no entry for. Each
// runs on a pseudo-terminal of the test's own, its bytes read into the
// benchmark's terminal model.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "real_program.h"

namespace korveda {
namespace {

using namespace std::chrono_literals;
using namespace korveda::testing;

// Ends the program on a pty and gives its exit code (-1 when it had to be
// killed); what it wrote last is read into `pty`.
int EndProgram(const PtyProgram& program, bool terminate = true, PtyScreen* pty = nullptr) {
  if (terminate) kill(program.pid, SIGTERM);
  int status = 0;
  if (!WaitUntil([&] { return waitpid(program.pid, &status, WNOHANG) == program.pid; }, 10s)) {
    kill(program.pid, SIGKILL);
    waitpid(program.pid, &status, 0);
    status = -1;
  }
  if (pty) pty->Drain();
  close(program.master);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BlankLine(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// The row of the 80x25 screen that a terminal of 24 lines leaves out: the
// lowest blank one the cursor is not on, else row 25, or row 1 while the
// cursor is on row 25.
int LeftOut(const bench::VtScreen& full) {
  for (int row = kScreenRows; row >= 1; --row)
    if (row != full.cursor_row() && BlankLine(full.Line(row))) return row;
  return full.cursor_row() == kScreenRows ? 1 : kScreenRows;
}

// Where a terminal of 24 lines differs from the same program's 25 lines
// without the row left out. Empty when it does not.
std::string ViewDifference(const bench::VtScreen& small, const bench::VtScreen& full) {
  const int left_out = LeftOut(full);
  const auto row_of = [left_out](int line) { return line < left_out ? line : line + 1; };
  for (int line = 1; line <= kScreenRows - 1; ++line)
    if (small.Line(line) != full.Line(row_of(line)))
      return "line " + std::to_string(line) + " shows '" + small.Line(line) + "', row " + std::to_string(row_of(line)) +
             " is '" + full.Line(row_of(line)) + "'";
  if (row_of(small.cursor_row()) != full.cursor_row() || small.cursor_column() != full.cursor_column())
    return "cursor " + std::to_string(small.cursor_column()) + "," + std::to_string(small.cursor_row()) + " for row " +
           std::to_string(full.cursor_row());
  return {};
}

struct ViewCase {
  const char* type;
  int columns, rows;
};

struct Step {
  std::string keys;
  // What the 80x25 screen shows once the keys are taken.
  std::string shown;
};

// What a walk at 24 lines saw: how often the row left out moved off row 25
// and back, and every text either terminal showed.
struct Walk {
  int views_moved = 0, views_back = 0;
  std::set<std::string> full_lines, small_lines;
};

// The program on a terminal of 24 lines against the same program on 80x25,
// key for key: every screen must be the 80x25 one less the row left out,
// never a message. The program is at its end after the steps.
Walk WalkBoth(const ViewCase& c, const std::vector<Step>& steps) {
  Walk walk;
  ScratchDir small_dir, full_dir;
  const std::vector<std::string> environment = {std::string("TERM=") + c.type, "LC_ALL=C.UTF-8"};
  const PtyProgram small = StartWithoutControllingTerminal(small_dir.path(), {c.columns, c.rows, environment});
  const PtyProgram full = StartWithoutControllingTerminal(full_dir.path(), {80, 25, environment});
  EXPECT_GE(small.master, 0);
  EXPECT_GE(full.master, 0);
  if (small.master < 0 || full.master < 0) return walk;
  PtyScreen small_pty(small.master, bench::VtScreen(kScreenRows - 1));
  PtyScreen full_pty(full.master);
  int left_out = kScreenRows;
  for (const Step& step : steps) {
    SCOPED_TRACE("after '" + step.keys + "'");
    EXPECT_TRUE(small_pty.Send(step.keys));
    EXPECT_TRUE(full_pty.Send(step.keys));
    if (!full_pty.WaitFor(step.shown)) {
      ADD_FAILURE() << "no '" << step.shown << "' in\n" << full_pty.Text();
      break;
    }
    // The program's screens are all drawn: each key's screen is checked.
    std::string difference;
    const bool same = WaitUntil(
        [&] {
          small_pty.Drain();
          full_pty.Drain();
          difference = ViewDifference(small_pty.terminal(), full_pty.terminal());
          return difference.empty();
        },
        5s);
    if (!same) {
      ADD_FAILURE() << difference << "\n24 lines:\n" << small_pty.Text() << "80x25:\n" << full_pty.Text();
      break;
    }
    for (int row = 1; row <= kScreenRows; ++row) walk.full_lines.insert(full_pty.terminal().Line(row));
    for (int line = 1; line < kScreenRows; ++line) walk.small_lines.insert(small_pty.terminal().Line(line));
    const int now = LeftOut(full_pty.terminal());
    walk.views_moved += now != kScreenRows && left_out == kScreenRows;
    walk.views_back += now == kScreenRows && left_out != kScreenRows;
    left_out = now;
  }
  // Nothing the model does not know was sent.
  EXPECT_TRUE(small_pty.terminal().unknown().empty()) << small_pty.terminal().unknown().front();
  EXPECT_TRUE(small_pty.Send("x"));
  EXPECT_TRUE(full_pty.Send("x"));
  EXPECT_EQ(EndProgram(small, false), 0);
  EXPECT_EQ(EndProgram(full, false), 0);
  return walk;
}

// Through a row added to REGISTER, whose long description runs on to row 25
// and whose Enter brings the next prompt back to row 23.
void ExpectTheViewOfTheFullScreen(const std::vector<ViewCase>& cases) {
  const std::string typed = "Section through stair core Section through stair core Section through";
  const std::vector<Step> steps = {{"", "S)chedule     Q)uit"},
                                   {"r", "Press any key to continue..."},
                                   {" ", "F)ile"},
                                   {"ua", "Enter Row no"},
                                   {"5\r", "Enter Reference: ["},
                                   {"A1\r", "Enter Number: ["},
                                   {"D-100\r", "Enter Revision: ["},
                                   {"B\r", "Enter Description: ["},
                                   {typed.substr(0, 62), typed.substr(21, 41)},
                                   {typed.substr(62), typed.substr(62)},
                                   {"\b\b", typed.substr(62, 5) + " "},
                                   {"\r", "Enter Date: ["},
                                   {"1/2/2026\r", "Enter"},
                                   {"Client\r", "MAIN MENU"},
                                   {"q", "Save data"},
                                   {"n", "S)chedule     Q)uit"},
                                   {"q", "Program completed..."}};
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.columns) + "x" + std::to_string(c.rows));
    const Walk walk = WalkBoth(c, steps);
    // Both ways of the view were seen.
    EXPECT_GT(walk.views_moved, 0);
    EXPECT_GT(walk.views_back, 0);
  }
}

// 80x24 (and wider) windows, on the terminal types that open them.
TEST(TerminalSize, A24LineTerminalShowsTheRowsAroundTheCursorOnEveryScreen) {
  ExpectTheViewOfTheFullScreen({{"xterm-256color", 80, 24},
                                {"vt100", 80, 24},
                                {"vt220", 80, 24},
                                {"screen", 80, 24},
                                {"tmux-256color", 80, 24},
                                {"xterm-256color", 132, 24}});
}

// Every application's screens and menus at 80x24: each text the 80x25 screen
// showed on the way was on the 24 lines too, SCHEDULE's key line on row 25
// among them, on its page and while its key texts are typed.
TEST(TerminalSize, At24LinesEveryTextOfEveryApplicationIsSeen) {
  std::vector<Step> steps = {{"", "S)chedule     Q)uit"}};
  const auto add = [&steps](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
  for (const char* app : {"b", "s", "r", "d"}) {
    add({{app, "Press any key to continue..."},
         {" ", "MAIN MENU"},
         {"f", "FILE MENU"},
         {"m", "MAIN MENU"},
         {"u", "UPDATE MENU"},
         {"m", "MAIN MENU"},
         {"p", "PRINT MENU"},
         {"m", "MAIN MENU"},
         {"d", "DISPLAY MENU"},
         {"m", "MAIN MENU"}});
    if (std::string(app) == "s") {
      std::vector<Step> keys = {{"uo", "UPDATE MENU"}, {"k", "Key no: 1"}};
      for (int i = 1; i <= 12; ++i)
        keys.push_back({"Key " + std::to_string(i) + "\r", i < 12 ? "Key no: " + std::to_string(i + 1) : "Key 12"});
      add(keys);
      add({{"m", "MAIN MENU"}});
    }
    add({{"q", "Save data"}, {"n", "S)chedule     Q)uit"}});
  }
  for (const char* page : {"a", "s", "r", "c", "w"})
    add({{"a", "ABOUT MENU"}, {page, "Press any key to continue..."}, {" ", "S)chedule     Q)uit"}});
  add({{"q", "Program completed..."}});
  const Walk walk = WalkBoth({"xterm-256color", 80, 24}, steps);
  for (const std::string& line : walk.full_lines)
    EXPECT_TRUE(walk.small_lines.contains(line)) << "never seen: " << line;
  // SCHEDULE's fourth key line, typed.
  EXPECT_TRUE(std::any_of(walk.small_lines.begin(), walk.small_lines.end(), [](const std::string& line) {
    return line.starts_with(std::string(43, ' ') + "Key 4       Key 8       Key 12 ");
  }));
}

// A serial line says no size (0x0): the terminal type's 24 lines are taken.
TEST(TerminalSize, ALineWithoutASizeTakesTheTerminalTypesAndRunsIn24Lines) {
  ExpectTheViewOfTheFullScreen({{"vt220", 0, 0}, {"vt100", 0, 0}});
}

// Smaller than 80x24: the message says both sizes, in whole words on lines
// that fit the width. Under tmux (TMUX set) it asks tmux, by its argument
// vector and for a short while, whether the status line or a split is what
// takes the room; a tmux that cannot be asked, answers nonsense or does not
// answer at once leaves the hint out.
TEST(TerminalSize, ATooSmallTerminalSaysItsSizeAndTheSizeNeededInLinesThatFit) {
  // What the tmux found on PATH does: nothing (TMUX not set), "" (the real
  // one, with TMUX naming no server) or the body of a fake one's script.
  const std::string status_on = "echo 80 23 80 23 on";
  const std::string silent = "exec sleep 60";
  struct Case {
    int columns, rows;
    std::optional<std::string> tmux;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {80, 22, std::nullopt, {"This terminal is 80x22; KORVEDA needs 80x25 (80x24 at least)"}},
      {79, 25, std::nullopt, {"This terminal is 79x25; KORVEDA needs 80x25 (80x24 at least)"}},
      {80, 23, "", {"This terminal is 80x23; KORVEDA needs 80x25 (80x24 at least)"}},
      {80,
       23,
       status_on,
       {"This terminal is 80x23; KORVEDA needs 80x25 (80x24 at least)", "", "In tmux: set -g status off"}},
      {80, 23, silent, {"This terminal is 80x23; KORVEDA needs 80x25 (80x24 at least)"}},
      {80, 23, "echo 80 23 80 23 maybe", {"This terminal is 80x23; KORVEDA needs 80x25 (80x24 at least)"}},
      {80, 23, "echo 80 23 80 23 on; exit 1", {"This terminal is 80x23; KORVEDA needs 80x25 (80x24 at least)"}},
      {35, 24, std::nullopt, {"This terminal is 35x24; KORVEDA", "needs 80x25 (80x24 at least)"}},
      {20, 10, "echo 20 10 20 10 on", {"This terminal is", "20x10; KORVEDA needs", "80x25 (80x24 at", "least)"}},
      {20,
       10,
       "echo 80 25 20 10 off",
       {"This terminal is", "20x10; KORVEDA needs", "80x25 (80x24 at", "least)", "", "This tmux pane is",
        "split; zoom it with", "tmux resize-pane -Z"}},
      {20, 3, std::nullopt, {"This terminal is", "20x3; KORVEDA needs", "80x25 (80x24 at"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " " + c.tmux.value_or("no TMUX"));
    ScratchDir dir, bin;
    std::vector<std::string> environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    if (c.tmux) environment.push_back("TMUX=" + dir.path() + "/no-server,1,0");
    if (c.tmux && !c.tmux->empty()) {
      bin.Put("tmux", "#!/bin/sh\nprintf '%s|' \"$@\" > " + bin.path() + "/asked\n" + *c.tmux + "\n");
      ASSERT_EQ(chmod((bin.path() + "/tmux").c_str(), 0755), 0);
      environment.push_back("PATH=" + bin.path() + ":/usr/bin:/bin");
    }
    const PtyProgram program = StartWithoutControllingTerminal(dir.path(), {c.columns, c.rows, environment});
    ASSERT_GE(program.master, 0);
    PtyScreen pty(program.master);
    ASSERT_TRUE(pty.WaitFor(c.lines.back().empty() ? c.lines.front() : c.lines.back())) << pty.Text();
    pty.Drain(200);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      std::string line = pty.terminal().Line(static_cast<int>(i) + 1);
      line.erase(line.find_last_not_of(' ') + 1);
      EXPECT_EQ(line, c.lines[i]) << pty.Text();
    }
    std::string below = pty.terminal().Line(static_cast<int>(c.lines.size()) + 1);
    EXPECT_EQ(below.find_first_not_of(' '), std::string::npos) << pty.Text();
    // The fake was given the question as words of their own, no shell between.
    if (c.tmux && !c.tmux->empty()) {
      EXPECT_EQ(ReadFile(bin.path() + "/asked"),
                "display-message|-p|#{window_width} #{window_height} #{pane_width} #{pane_height} #{status}|");
    }
    // A key the user cannot see the effect of does nothing: Q would have quit.
    ASSERT_TRUE(pty.Send("q"));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0);
    EXPECT_EQ(EndProgram(program), 128 + SIGTERM);
  }
}

// A terminal type the system has no entry for: a name that says what it
// speaks runs on the entry that speaks it, the system's or, where the system
// has none either, the program's own, and says so on standard error at the
// end; any other name, and TERM unset, is refused with what to do.
TEST(TerminalType, ATypeWithoutAnEntryRunsOnTheOneItsNameSaysOrIsRefusedSayingWhatToDo) {
  ScratchDir empty;
  KORVEDA_NEEDS_TOOL("unshare", "util-linux");
  const std::string unshare = DebianTool("unshare", "util-linux");
  // Every terminfo directory of the system hidden, in a mount namespace of the program's own.
  const std::vector<std::string> no_terminfo = {
      unshare, "-rm", "/bin/sh", "-c",
      "for d in /etc/terminfo /lib/terminfo /usr/share/terminfo; do [ -d $d ] && { mount --bind " + empty.path() +
          " $d || exit 97; }; done; exec \"$0\""};
  struct Case {
    const char* term;  // nullptr: not set
    bool hidden;
    std::string note;  // after "korveda: "
    bool runs;
  };
  const std::string install = "; install ncurses-term or run with TERM=xterm-256color";
  for (const Case& c : std::vector<Case>{
           {"xterm-ghostty", false,
            "no terminfo entry for TERM=xterm-ghostty; used the system's xterm-256color (install ncurses-term for the "
            "terminal's own)",
            true},
           {"tmux-nonesuch", false,
            "no terminfo entry for TERM=tmux-nonesuch; used the system's screen (install ncurses-term for the "
            "terminal's own)",
            true},
           {"xterm-ghostty", true,
            "no terminfo entry for TERM=xterm-ghostty; used the built-in xterm-256color (install ncurses-term for the "
            "terminal's own)",
            true},
           {"screen-256color", true,
            "no terminfo entry for TERM=screen-256color; used the built-in screen (install ncurses-term for the "
            "terminal's own)",
            true},
           {"vt320-nonesuch", false, "no terminfo entry for TERM=vt320-nonesuch" + install, false},
           {"", false, "TERM is not set; run with TERM=xterm-256color or your terminal's type", false},
           {nullptr, false, "TERM is not set; run with TERM=xterm-256color or your terminal's type", false}}) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + (c.hidden ? ", no terminfo" : ""));
    ScratchDir dir;
    PtySetup setup;
    setup.environment = {"LC_ALL=C.UTF-8"};
    if (c.term) setup.environment.push_back(std::string("TERM=") + c.term);
    if (c.hidden) setup.wrapper = no_terminfo;
    const PtyProgram program = StartWithoutControllingTerminal(dir.path(), setup);
    ASSERT_GE(program.master, 0);
    PtyScreen pty(program.master);
    if (c.runs) {
      ASSERT_TRUE(pty.WaitFor("S)chedule     Q)uit")) << pty.Text();
      ASSERT_TRUE(pty.Send("q"));
      ASSERT_TRUE(pty.WaitFor("Program completed...")) << pty.Text();
      EXPECT_TRUE(pty.terminal().unknown().empty()) << pty.terminal().unknown().front();
      pty.Clear();
      ASSERT_TRUE(pty.Send("x"));
    }
    EXPECT_EQ(EndProgram(program, false, &pty), c.runs ? 0 : 1);
    // The note is the last thing written, after the terminal is given back.
    const std::string last = "korveda: " + c.note + "\r\n";
    EXPECT_GE(pty.bytes().size(), last.size());
    EXPECT_EQ(pty.bytes().substr(pty.bytes().size() - std::min(pty.bytes().size(), last.size())), last) << pty.bytes();
  }
}

// A locale of ISO-8859-1 made in `dir` for LOCPATH, which installs nothing;
// false when it cannot be made.
::testing::AssertionResult MakeLatin1Locale(const ScratchDir& dir) {
  const std::string localedef = DebianTool("localedef", "libc-bin");
  if (localedef.empty()) return ::testing::AssertionFailure() << "no localedef (apt-get install libc-bin)";
  if (ReadFile("/usr/share/i18n/locales/de_DE").empty())
    return ::testing::AssertionFailure() << "no locale sources (apt-get install locales)";
  Shell(localedef + " -i de_DE -f ISO-8859-1 " + Quote(dir.path() + "/de_DE.ISO-8859-1") + " 2>&1");
  if (ReadFile(dir.path() + "/de_DE.ISO-8859-1/LC_CTYPE").empty())
    return ::testing::AssertionFailure() << "localedef made no de_DE.ISO-8859-1";
  return ::testing::AssertionSuccess();
}

// A terminal in an ISO-8859-1 locale: keys are read in it, the screen is
// written in it (a character it lacks as '?'), one byte a cell and none of
// them an 8-bit control, and the data file stays UTF-8.
TEST(TerminalCharset, ALatin1LocaleReadsAndWritesLatin1AndTheFileStaysUtf8) {
  ScratchDir locales;
  ASSERT_TRUE(MakeLatin1Locale(locales));
  // A table saved by the program in UTF-8, with characters Latin-1 has and lacks.
  Session maker;
  maker.Run(
      "D UA1<ret>R1<ret>\xc5\x81\xc3\xb3"
      "d\xc5\xba \xc3\x9c"
      "ber<ret>MN<ret>OP<ret>FS Qn");
  // Back at the suite's menu: DECISION has let go of its file.
  ASSERT_NE(maker.Screen().find("S)chedule     Q)uit"), std::string::npos) << maker.Screen();
  ASSERT_NE(maker.dir()
                .Get("None.ACT")
                .find("\xc5\x81\xc3\xb3"
                      "d\xc5\xba \xc3\x9c"
                      "ber"),
            std::string::npos);

  const PtySetup setup{80, 25, {"TERM=xterm-256color", "LOCPATH=" + locales.path(), "LC_ALL=de_DE.ISO-8859-1"}};
  const PtyProgram program = StartWithoutControllingTerminal(maker.dir().path(), setup);
  ASSERT_GE(program.master, 0);
  PtyScreen pty(program.master, bench::VtScreen(kScreenRows, bench::VtScreen::Charset::Latin1));
  struct Step {
    std::string keys, shown;
  };
  for (const Step& step : std::vector<Step>{{"", "S)chedule     Q)uit"},
                                            {"d", "Press any key to continue..."},
                                            {"x", "F)ile"},
                                            {"flNone\r", "Loading data... Succesful"},
                                            // Ł and ź are not in Latin-1.
                                            {" ", "Backup data (y/n)?"},
                                            {"n",
                                             "  1 R1  ?\xc3\xb3"
                                             "d? \xc3\x9c"
                                             "ber"},
                                            {"ua2\r", "Enter Reference: ["},
                                            {"R2\r", "Enter Task"},
                                            // Typed in Latin-1: "Müller Åse ß".
                                            {"M\xfcller \xc5se \xdf", "M\xc3\xbcller \xc3\x85se \xc3\x9f"},
                                            {"\r", "Enter For"},
                                            {"\xe9\r", "Enter By"},
                                            {"OP\r", "  2 R2  M\xc3\xbcller \xc3\x85se \xc3\x9f"},
                                            {"fs", "Saving data... Succesful"}}) {
    ASSERT_TRUE(pty.Send(step.keys));
    ASSERT_TRUE(pty.WaitFor(step.shown)) << "for '" << step.shown << "':\n" << pty.Text();
  }
  // On the wire: each character one byte of Latin-1, no UTF-8, no 8-bit control.
  const std::string& wire = pty.bytes();
  EXPECT_NE(wire.find("?\xf3"
                      "d? \xdc"
                      "ber"),
            std::string::npos);
  EXPECT_NE(wire.find("M\xfcller \xc5se \xdf"), std::string::npos);
  EXPECT_EQ(std::count_if(
                wire.begin(), wire.end(),
                [](char c) { return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0; }),
            0);
  EXPECT_TRUE(pty.terminal().unknown().empty()) << pty.terminal().unknown().front();
  // The file holds UTF-8, as from any other terminal.
  const std::string saved = maker.dir().Get("None.ACT");
  EXPECT_NE(saved.find("\xc5\x81\xc3\xb3"
                       "d\xc5\xba \xc3\x9c"
                       "ber"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("M\xc3\xbcller \xc3\x85se \xc3\x9f"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\n\xc3\xa9"), std::string::npos) << saved;
  EXPECT_EQ(EndProgram(program), 128 + SIGTERM);
}

}  // namespace
}  // namespace korveda
