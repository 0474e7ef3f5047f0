// The real program with an unsaved row, in a tmux pane told to end by a
// hang-up or a termination signal, and on a terminal that simply goes away:
// the row is in the rescue file, the terminal is given back and the exit
// code says what ended it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/suite_apps.h"
#include "harness.h"
#include "real_program.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::string Dump(const Lines& lines) { return ::testing::PrintToString(lines); }

TEST(HangUp, TheRealProgramRescuesAnUnsavedRowAndGivesTheTerminalBack) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  struct Case {
    const char* what;
    int signal;
    bool unsaved;
  };
  for (const Case& c : {Case{"hang-up", SIGHUP, true}, Case{"termination", SIGTERM, true},
                        Case{"interrupt", SIGINT, true}, Case{"hang-up with nothing unsaved", SIGHUP, false}}) {
    SCOPED_TRACE(c.what);
    ProgramPane pane;
    pane.data().Put("AB.ACT",
                    CrLf({"  AB", "  1", "A1", "Saved task", "JS", "KL", ".", "1/1/27", "", "5", "3", "1989"}));
    ASSERT_TRUE(pane.WaitForLine(21, "    MAIN MENU")) << Dump(pane.Screen());
    pane.Keys("d");
    ASSERT_TRUE(pane.WaitForLine(16, "    Press any key to continue...")) << Dump(pane.Screen());
    pane.Keys("x");
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
    pane.Keys("f l");
    pane.Type("AB");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitForLine(23, "Loading data... Succesful")) << Dump(pane.Screen());
    pane.Keys("x n");
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
    if (c.unsaved) {
      TypeRescuedRow(pane);
      ASSERT_TRUE(pane.WaitForLine(6, "  2 R2  Rescued task")) << Dump(pane.Screen());
      ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
    }
    const std::optional<pid_t> program = FindProgram(pane.data().path());
    ASSERT_TRUE(program.has_value());
    ASSERT_EQ(kill(*program, c.signal), 0);
    EXPECT_EQ(pane.ExitCode(), 128 + c.signal);

    // The terminal is back to line editing and echo, on its main screen.
    EXPECT_TRUE(pane.TerminalGivenBack());

    // The data file as it was; the rescue file beside it, private to the user.
    std::vector<std::string> expected{"AB.ACT"};
    if (c.unsaved) expected.push_back("AB.ACT.save");
    EXPECT_EQ(pane.data().Names(), expected);
    EXPECT_EQ(pane.data().Get("AB.ACT").substr(0, 12), "  AB\r\n  1\r\nA");
    if (!c.unsaved) continue;
    struct stat info {};
    ASSERT_EQ(stat((pane.data().path() + "/AB.ACT.save").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(DecisionProfile(), pane.data().Get("AB.ACT.save"), contents));
    ASSERT_EQ(contents.row_count, 2);
    // The page on screen padded the fields in the table itself.
    EXPECT_EQ(Chomp(contents.rows[0].text[1]), "Saved task");
    EXPECT_EQ(Chomp(contents.rows[1].text[0]), "R2");
    EXPECT_EQ(Chomp(contents.rows[1].text[1]), "Rescued task");
    EXPECT_EQ(Chomp(contents.rows[1].text[3]), "OP");

    // Renamed to the data file, the rescue file loads like any other.
    ASSERT_EQ(rename((pane.data().path() + "/AB.ACT.save").c_str(), (pane.data().path() + "/AB.ACT").c_str()), 0);
    Session s;
    s.dir().Put("AB.ACT", pane.data().Get("AB.ACT"));
    s.Run("D FLAB<ret> n");
    EXPECT_EQ(s.Trimmed(6).substr(0, 20), "  2 R2  Rescued task");
  }
}

// A terminal that goes away without a hang-up signal (it is not the
// program's controlling terminal): the key wait fails, and the unsaved row
// is rescued all the same on the way out.
TEST(HangUp, ATerminalThatGoesAwayWithoutASignalStillRescuesTheRow) {
  ScratchDir dir;
  const PtyProgram program = StartWithoutControllingTerminal(dir.path());
  ASSERT_GE(program.master, 0);
  ASSERT_GT(program.pid, 0);
  const int master = program.master;
  const pid_t child = program.pid;
  // What the program sends is read until it has been quiet for a while; the
  // text must be on the terminal's screen once something new came.
  PtyScreen shown(master);
  auto settle = [&](const std::string& expect) {
    return WaitUntil([&] {
      shown.Drain(300);
      return !shown.bytes().empty() && shown.Shows(expect);
    });
  };
  auto type = [&](const std::string& keys) {
    shown.Clear();
    ASSERT_TRUE(shown.Send(keys));
  };
  ASSERT_TRUE(settle("S)chedule     Q)uit")) << shown.Text();
  type("d");
  ASSERT_TRUE(settle("Press any key")) << shown.Text();
  type("x");
  ASSERT_TRUE(settle("MAIN MENU")) << shown.Text();
  type("ua");
  ASSERT_TRUE(settle("Enter Row no")) << shown.Text();
  type("3\r");
  ASSERT_TRUE(settle("Enter Reference")) << shown.Text();
  type("P3\rLost connection task\rAB\rCD\r");
  ASSERT_TRUE(settle("Lost connection task")) << shown.Text();
  close(master);

  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "still running after its terminal went away";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ASSERT_EQ(dir.Names(), std::vector<std::string>{"None.ACT.save"});
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get("None.ACT.save"), contents));
  ASSERT_EQ(contents.row_count, 3);
  EXPECT_EQ(Chomp(contents.rows[2].text[0]), "P3");
  EXPECT_EQ(Chomp(contents.rows[2].text[1]), "Lost connection task");
}

// Whether `stty -a` output has the setting on ("ixon") rather than off ("-ixon").
bool SettingOn(const std::string& stty, const std::string& setting) {
  std::istringstream words(stty);
  for (std::string word; words >> word;)
    if (word == setting) return true;
  return false;
}

// Ctrl-S in a terminal with output flow control on (a tmux pane, like most
// terminals, has it): a key the program ignores, so the screen goes on and an
// end signal is acted on at once; the user's setting is back after the end.
TEST(HangUp, CtrlSStopsNoOutputAndAnEndSignalIsActedOnAtOnce) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ProgramPane pane;
  ASSERT_TRUE(pane.WaitForLine(24, "    S)chedule     Q)uit")) << Dump(pane.Screen());
  const std::string tty = pane.Show("#{pane_tty}");
  const std::string running = Shell("stty -a -F " + Quote(tty) + " 2>&1");
  EXPECT_TRUE(SettingOn(running, "-ixon")) << "flow control is on while the program runs: " << running;
  pane.Keys("C-s");
  pane.Keys("d");
  ASSERT_TRUE(pane.WaitForLine(16, "    Press any key to continue...")) << Dump(pane.Screen());
  pane.Keys("C-s x");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
  TypeRescuedRow(pane);
  pane.Keys("C-s");
  ASSERT_TRUE(pane.WaitForLine(6, "  2 R2  Rescued task")) << Dump(pane.Screen());
  const std::optional<pid_t> program = FindProgram(pane.data().path());
  ASSERT_TRUE(program.has_value());
  ASSERT_EQ(kill(*program, SIGTERM), 0);
  // Stopped output would hold a program that waits for it for ever: a bound
  // far above the few milliseconds an end takes.
  EXPECT_EQ(pane.ExitCode(5s), 128 + SIGTERM);
  EXPECT_TRUE(pane.TerminalGivenBack());
  EXPECT_TRUE(SettingOn(pane.Stty(), "ixon")) << pane.Stty();
  ASSERT_TRUE(pane.data().Has("None.ACT.save"));
  EXPECT_TRUE(HoldsRescuedRow(pane.data().Get("None.ACT.save")));
}

// Bytes the terminal holds that its reader has not read yet.
int Unread(int master) {
  int count = 0;
  return ioctl(master, FIONREAD, &count) == 0 ? count : -1;
}

// A terminal whose reader stops reading (a stalled link) while the program
// draws: the program waits for the terminal to take its screen, and an end
// signal then still rescues the row, puts the settings back and ends it
// within a second, without the screen or the reset strings getting through.
void EndWhileTheTerminalTakesNoOutput(int signal) {
  ScratchDir dir;
  // The foreground job of its terminal, so that a change of size reaches it.
  const PtyProgram program = StartAsForegroundJob(dir.path());
  ASSERT_GE(program.master, 0);
  ASSERT_GT(program.pid, 0);
  const int master = program.master;
  // A program left blocked by a failed check would hold the test run's
  // output open: it is killed and its keeper reaped on every way out.
  bool reaped = false;
  int status = 0;
  struct Reaper {
    const PtyProgram& program;
    bool& reaped;
    int& status;
    ~Reaper() {
      if (!reaped) {
        kill(program.pid, SIGKILL);
        waitpid(program.keeper, &status, 0);
      }
      close(program.master);
    }
  } reaper{program, reaped, status};
  PtyScreen shown(master);
  auto settle = [&](const std::string& expect) {
    return WaitUntil([&] {
      shown.Drain(200);
      return shown.Shows(expect);
    });
  };
  ASSERT_TRUE(settle("S)chedule     Q)uit")) << shown.Text();
  ASSERT_TRUE(shown.Send("d"));
  ASSERT_TRUE(settle("Press any key")) << shown.Text();
  ASSERT_TRUE(shown.Send("x"));
  ASSERT_TRUE(settle("MAIN MENU")) << shown.Text();
  ASSERT_TRUE(shown.Send("ua3\rP3\rStalled link task\rAB\rCD\r"));
  ASSERT_TRUE(settle("Stalled link task")) << shown.Text();

  // Every change of the window's size draws the whole screen again; nothing
  // is read from here on, so the terminal's buffers fill.
  auto resize = [&](int columns, int rows) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
  };
  for (int i = 0; i < 300; ++i) {
    resize(80 + i % 2, 25 + i % 2);
    std::this_thread::sleep_for(2ms);
  }
  std::this_thread::sleep_for(300ms);
  // The reading side holds a full buffer (4 KiB; more waits behind it).
  const int unread = Unread(master);
  ASSERT_GE(unread, 4000);
  // The terminal takes no more: one more redraw adds nothing.
  resize(82, 27);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Unread(master), unread) << "the terminal still takes output";

  ASSERT_EQ(kill(program.pid, signal), 0);
  reaped = WaitUntil([&] { return waitpid(program.keeper, &status, WNOHANG) == program.keeper; }, 5s);
  ASSERT_TRUE(reaped) << "still running 5 s after the signal, with the terminal taking no output";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
  ASSERT_EQ(dir.Names(), std::vector<std::string>{"None.ACT.save"});
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get("None.ACT.save"), contents));
  ASSERT_EQ(contents.row_count, 3);
  EXPECT_EQ(Chomp(contents.rows[2].text[1]), "Stalled link task");
  // The settings are the terminal's own again, though nothing more got through.
  struct termios settings {};
  ASSERT_EQ(tcgetattr(master, &settings), 0);
  EXPECT_TRUE((settings.c_lflag & ICANON) && (settings.c_lflag & ECHO) && (settings.c_iflag & ICRNL) &&
              (settings.c_iflag & IXON) && (settings.c_oflag & ONLCR));
}

TEST(HangUp, AnEndSignalWhileTheTerminalTakesNoOutputStillRescuesTheRowAndEnds) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    EndWhileTheTerminalTakesNoOutput(signal);
  }
}

}  // namespace
}  // namespace korveda::testing
