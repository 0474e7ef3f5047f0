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
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/suite_apps.h"
#include "framework/data_file.h"
#include "harness.h"
#include "real_program.h"

namespace korveda::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::string Dump(const Lines& lines) { return ::testing::PrintToString(lines); }

TEST(HangUp, TheRealProgramRescuesAnUnsavedRowAndGivesTheTerminalBack) {
  ASSERT_FALSE(TmuxPath().empty()) << "tmux is needed for this test and is not installed (apt-get install tmux)";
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

}  // namespace
}  // namespace korveda::testing
