// The real program on a real terminal: tmux runs it in an 80x25 pane, keys go
// in with send-keys and the pane is read back with capture-pane.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "real_program.h"

namespace korveda {
namespace {

using namespace std::chrono_literals;
using namespace korveda::testing;
using Lines = std::vector<std::string>;

constexpr auto kScreenTimeout = 10s;  // generous: the program may be built with sanitizers

// Field 3 of /proc/<pid>/stat ('Z' for a zombie), or nothing when the process is gone.
std::optional<char> ProcessState(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
  return stat[close + 2];
}

bool Alive(pid_t pid) {
  const std::optional<char> state = ProcessState(pid);
  return state && *state != 'Z' && *state != 'X';
}

// User plus system CPU time in clock ticks.
long CpuTicks(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  return ticks;
}

// The program's own screen: the title at the top of the text area and the main menu.
::testing::AssertionResult WaitForMainMenu(ProgramPane& pane) {
  if (pane.WaitFor([&](const Lines& s) {
        return ProgramPane::At(s, 5, 1, 21) == kSuiteTitleLine.substr(4) &&
               ProgramPane::At(s, 5, 21, 9) == "MAIN MENU" && ProgramPane::At(s, 5, 24, 19) == "S)chedule     Q)uit";
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no main menu; the pane shows " << ::testing::PrintToString(pane.Screen())
                                       << " at " << pane.Show("#{pane_width}x#{pane_height}");
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEDA_NEEDS_TOOL("tmux", "tmux"); }
};

TEST_F(TerminalTest, ShowsTheTitleAndMenuIgnoresKeysWithoutACharacterAndQuitsWithCodeZero) {
  ProgramPane pane;
  ASSERT_TRUE(WaitForMainMenu(pane));
  const pid_t program = pane.Program().value_or(0);
  ASSERT_GT(program, 0);

  // Bright text reaches the terminal as bold; the cursor waits just after "MAIN MENU ".
  const Lines styled = pane.Screen(true);
  EXPECT_NE(styled[0].find("\x1b[1mKORVEDA   version 1.1"), std::string::npos) << styled[0];
  EXPECT_NE(styled[20].find("\x1b[1mMAIN MENU"), std::string::npos) << styled[20];
  EXPECT_EQ(styled[2].find("\x1b[1m"), std::string::npos) << styled[2];
  EXPECT_EQ(pane.Show("#{cursor_x},#{cursor_y}"), "14,20");

  // Waiting for a key costs no processor time.
  const long before = CpuTicks(program);
  std::this_thread::sleep_for(1s);
  EXPECT_LE(CpuTicks(program) - before, 10);

  const Lines menu = pane.Screen();
  // Cursor and function keys, one by one and run together, then sequences
  // the terminal description does not know: none may act as a letter (the
  // letters in them would start BUDGET, SCHEDULE, REGISTER, About or Q)uit).
  for (const char* key : {"Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "IC", "DC", "F1", "F2", "F10",
                          "F12", "BTab", "Escape", "Up Escape F1 Escape Left"})
    pane.Keys(key);
  for (const char* bytes : {"1b 5b 31 3b 37 42", "1b 5b 31 3b 37 53", "1b 4f 32 52", "1b 5b 5b 41",
                            "1b 5b 32 33 3b 37 7e", "1b 5b 31 3b 37 44", "1b 5b 31 3b 37 51"})
    pane.Keys(std::string("-H ") + bytes);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pane.Screen(), menu);
  EXPECT_TRUE(Alive(program));

  // Q, hard on the heels of an Escape: the closing message proves that every
  // key before it reached the main menu and did nothing, and that an Escape
  // does not swallow the key after it.
  pane.Keys("Escape q");
  ASSERT_TRUE(pane.WaitFor([&](const Lines& s) {
    return pane.At(s, 5, 22, 20) == "Program completed..." && pane.At(s, 5, 23, 10) == "Thank you!" &&
           pane.At(s, 5, 24, 14) == "Press any key";
  })) << ::testing::PrintToString(pane.Screen());
  EXPECT_EQ(pane.Show("#{cursor_x},#{cursor_y}"), "18,23");  // after "Press any key "
  EXPECT_EQ(pane.At(pane.Screen(), 5, 1, 21), "KORVEDA   version 1.1");
  EXPECT_EQ(pane.ExitCode(200ms), std::nullopt) << "ended before the key after the closing message";
  pane.Keys("x");
  EXPECT_EQ(pane.ExitCode(kScreenTimeout), 0);
  EXPECT_TRUE(pane.TerminalGivenBack());
  EXPECT_FALSE(Alive(program));
}

TEST_F(TerminalTest, ATooSmallTerminalSaysBothSizes80x24ShowsTheTopRowsAndALargerOneTheScreenAtItsTopLeft) {
  ProgramPane pane("TMUX=$pane_tmux LC_ALL=C.UTF-8");
  ASSERT_TRUE(WaitForMainMenu(pane));
  const Lines normal = pane.Screen();

  // tmux is asked what takes the room: the message names the status line
  // only where giving it back would be enough, and a split where the pane
  // shares its window. The window stands for the terminal tmux runs in,
  // less its status line; each case resizes it, as the status line's going
  // would, for the program asks tmux again at each new size.
  struct Small {
    const char* status;
    int columns, rows;
    bool split;
    Lines message;
  };
  const std::string size_80x23 = "This terminal is 80x23; KORVEDA needs 80x25 (80x24 at least)";
  for (const Small& small : {
           Small{"on", 80, 23, false, {size_80x23, "", "In tmux: set -g status off"}},
           Small{"on", 79, 25, false, {"This terminal is 79x25; KORVEDA needs 80x25 (80x24 at least)"}},
           Small{"off", 80, 23, false, {size_80x23}},
           Small{"on", 40, 10, false, {"This terminal is 40x10; KORVEDA needs", "80x25 (80x24 at least)"}},
           Small{"on",
                 80,
                 25,
                 true,
                 {"This terminal is 80x12; KORVEDA needs 80x25 (80x24 at least)", "",
                  "This tmux pane is split; zoom it with tmux resize-pane -Z"}},
       }) {
    SCOPED_TRACE(std::string("status ") + small.status + " " + std::to_string(small.columns) + "x" +
                 std::to_string(small.rows) + (small.split ? " split" : ""));
    pane.Tmux(std::string("set -g status ") + small.status);
    pane.Tmux("resize-window -t k -x " + std::to_string(small.columns) + " -y " + std::to_string(small.rows));
    if (small.split) pane.Tmux("split-window -d -v -t k.0 'exec sleep 600'");
    Lines expected = small.message;
    expected.resize(static_cast<std::size_t>(small.split ? 12 : small.rows));
    ASSERT_TRUE(pane.WaitFor([&](const Lines& s) { return s == expected; }))
        << ::testing::PrintToString(pane.Screen()) << " at " << pane.Show("#{pane_width}x#{pane_height}");
    // A key the user cannot see the effect of is dropped: Q would have quit.
    pane.Keys("q");
    if (small.split) {
      // Zoomed, the pane has the whole window and the screen comes back.
      pane.Tmux("resize-pane -Z -t k.0");
      ASSERT_TRUE(pane.WaitFor([&](const Lines& s) { return s == normal; })) << ::testing::PrintToString(pane.Screen());
      pane.Tmux("kill-pane -t k.1");
    }
  }
  pane.Tmux("set -g status off");

  // 80x24: the screen less its lowest blank row that does not hold the
  // cursor (row 21 here), the cursor where it was.
  pane.Tmux("resize-window -t k -x 80 -y 24");
  int left_out = kScreenRows;
  while (left_out == 21 || normal[static_cast<std::size_t>(left_out - 1)].find_first_not_of(' ') != std::string::npos)
    --left_out;
  Lines view = normal;
  view.erase(view.begin() + (left_out - 1));
  ASSERT_TRUE(pane.WaitFor([&](const Lines& s) { return s == view; })) << ::testing::PrintToString(pane.Screen());
  EXPECT_EQ(pane.Show("#{cursor_x},#{cursor_y}"), left_out < 21 ? "14,19" : "14,20");

  pane.Tmux("resize-window -t k -x 80 -y 25");
  ASSERT_TRUE(pane.WaitFor([&](const Lines& s) { return s == normal; })) << ::testing::PrintToString(pane.Screen());

  pane.Tmux("resize-window -t k -x 100 -y 30");
  ASSERT_TRUE(pane.WaitFor([&](const Lines& s) {
    if (s.size() != 30) return false;
    for (int row = 1; row <= 25; ++row)
      if (s[row - 1] != normal[row - 1]) return false;
    for (int row = 26; row <= 30; ++row)
      if (!s[row - 1].empty()) return false;
    return true;
  })) << ::testing::PrintToString(pane.Screen());
  EXPECT_EQ(pane.Show("#{cursor_x},#{cursor_y}"), "14,20");

  pane.Keys("q");
  ASSERT_TRUE(pane.WaitFor([&](const Lines& s) { return pane.At(s, 5, 22, 20) == "Program completed..."; }));
  pane.Keys("Enter");
  EXPECT_EQ(pane.ExitCode(kScreenTimeout), 0);
  EXPECT_TRUE(pane.TerminalGivenBack());
}

TEST_F(TerminalTest, TypedTextIsUtf8AndEveryCharacterTakesOneCell) {
  // The second has no locale at all, as on a fresh system: text is still UTF-8.
  for (const char* environment : {"LC_ALL=C.UTF-8", "env -u LC_ALL -u LC_CTYPE -u LANG"}) {
    SCOPED_TRACE(environment);
    ProgramPane pane(environment);
    ASSERT_TRUE(WaitForMainMenu(pane));
    // DECISION, past its help page, File menu, Load: the file name prompt.
    pane.Keys("d");
    ASSERT_TRUE(pane.WaitFor([](const Lines& s) {
      return std::any_of(s.begin(), s.end(),
                         [](const std::string& l) { return l.find("Press any key") != std::string::npos; });
    })) << ::testing::PrintToString(pane.Screen());
    pane.Keys("x");
    pane.Keys("f");
    pane.Keys("l");
    auto prompt = [&](const std::string& inside) {
      return pane.WaitFor(
          [&](const Lines& s) { return std::find(s.begin(), s.end(), "Enter Filename: [" + inside + "]") != s.end(); },
          3s);
    };
    ASSERT_TRUE(prompt("    ")) << ::testing::PrintToString(pane.Screen());
    // A character two columns wide would push the bracket along: it shows as '?'.
    pane.Keys("-l 'G\xc3\xb6\xe2\x82\xac\xe6\x97\xa5'");
    EXPECT_TRUE(prompt("G\xc3\xb6\xe2\x82\xac?")) << ::testing::PrintToString(pane.Screen());
    pane.Keys("BSpace");
    pane.Keys("BSpace");
    EXPECT_TRUE(prompt("G\xc3\xb6  ")) << ::testing::PrintToString(pane.Screen());
    pane.Keys("Escape");
    EXPECT_TRUE(prompt("    ")) << ::testing::PrintToString(pane.Screen());
  }
}

TEST_F(TerminalTest, TerminationHangUpAndInterruptEndTheProgramAndGiveTheTerminalBack) {
  struct Case {
    const char* what;
    int signal;
    bool from_keyboard;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}, {"Ctrl-C", SIGINT, true}}) {
    SCOPED_TRACE(c.what);
    ProgramPane pane;
    ASSERT_TRUE(WaitForMainMenu(pane));
    const pid_t program = pane.Program().value_or(0);
    ASSERT_GT(program, 0);
    if (c.from_keyboard) {
      pane.Keys("C-c");
    } else {
      ASSERT_EQ(kill(program, c.signal), 0);
    }
    EXPECT_EQ(pane.ExitCode(5s), 128 + c.signal);
    EXPECT_TRUE(WaitUntil([&] { return !Alive(program); }, 1s));
    EXPECT_TRUE(pane.TerminalGivenBack());
  }
}

TEST_F(TerminalTest, ACrashSignalGivesTheTerminalBackBeforeTheProgramDies) {
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS}) {
    SCOPED_TRACE(signal);
    // The sanitizers' own reports of a crash are not what is tested here.
    ProgramPane pane("LC_ALL=C.UTF-8 ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:detect_leaks=0");
    ASSERT_TRUE(WaitForMainMenu(pane));
    const pid_t program = pane.Program().value_or(0);
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, signal), 0);
    EXPECT_EQ(pane.ExitCode(5s), 128 + signal);
    EXPECT_TRUE(pane.TerminalGivenBack());
  }
}

TEST_F(TerminalTest, ATerminalTypeThatCannotPlaceTheCursorIsRefused) {
  struct Case {
    const char* type;
    const char* message;
  };
  // (Types without an entry: in terminal_size_test.)
  for (const Case& c : {Case{"dumb", "korveda: the terminal cannot place the cursor (TERM is not set right)"}}) {
    SCOPED_TRACE(c.type);
    ProgramPane pane(std::string("LC_ALL=C.UTF-8 TERM=") + c.type);
    EXPECT_EQ(pane.ExitCode(kScreenTimeout), 1);
    const Lines screen = pane.Screen();
    EXPECT_NE(std::find(screen.begin(), screen.end(), c.message), screen.end()) << ::testing::PrintToString(screen);
    EXPECT_TRUE(pane.TerminalGivenBack());
  }
}

TEST_F(TerminalTest, ClosingTheTerminalEndsTheProgram) {
  // Without the leak check of a sanitizer build: it stops the exiting process
  // with ptrace, and the SIGCONT the kernel sends along with a hang-up cancels
  // that stop, so the check would wait for ever. The hang-up's way out is
  // leak-checked by the SIGHUP case above.
  ProgramPane pane("LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0");
  ASSERT_TRUE(WaitForMainMenu(pane));
  const pid_t program = pane.Program().value_or(0);
  ASSERT_GT(program, 0);
  pane.Tmux("kill-server");
  EXPECT_TRUE(WaitUntil([&] { return !Alive(program); }, 5s))
      << "still running after its terminal closed: " << ReadFile("/proc/" + std::to_string(program) + "/stat") << " in "
      << ReadFile("/proc/" + std::to_string(program) + "/wchan");
}

// A terminal that goes away without a hang-up signal (it is no controlling
// terminal): reads fail, and the program must end instead of spinning.
TEST(TerminalEndOfInput, AClosedTerminalWithoutAHangUpEndsTheProgram) {
  ScratchDir dir;
  const PtyProgram program = StartWithoutControllingTerminal(dir.path());
  ASSERT_GE(program.master, 0);
  ASSERT_GT(program.pid, 0);
  const int master = program.master;
  const pid_t child = program.pid;

  PtyScreen shown(master);
  const bool drawn = shown.WaitFor("S)chedule     Q)uit", kScreenTimeout);
  EXPECT_TRUE(drawn) << shown.Text();
  close(master);

  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 5s);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "still running after its terminal closed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Keys byte by byte: a character whose bytes come in separate reads is one
// character, and an Escape with nothing after it answers once the Escape
// delay is over.
TEST(TerminalInput, ACharacterSplitAcrossReadsIsOneAndALoneEscapeAnswersAfterTheDelay) {
  ScratchDir dir;
  const PtyProgram program = StartWithoutControllingTerminal(dir.path());
  ASSERT_GE(program.master, 0);
  ASSERT_GT(program.pid, 0);
  PtyScreen pty(program.master);
  ASSERT_TRUE(pty.WaitFor("S)chedule     Q)uit")) << pty.Text();
  ASSERT_TRUE(pty.Send("d"));
  ASSERT_TRUE(pty.WaitFor("Press any key")) << pty.Text();
  ASSERT_TRUE(pty.Send("x"));
  ASSERT_TRUE(pty.WaitFor("F)ile")) << pty.Text();
  ASSERT_TRUE(pty.Send("fl"));
  ASSERT_TRUE(pty.WaitFor("Enter Filename: [    ]")) << pty.Text();
  ASSERT_TRUE(pty.Send("G\xc3"));
  std::this_thread::sleep_for(5ms);  // read apart, well within the Escape delay
  ASSERT_TRUE(pty.Send("\xb6"));
  EXPECT_TRUE(pty.WaitFor("Enter Filename: [G\xc3\xb6  ]")) << pty.Text();
  ASSERT_TRUE(pty.Send("\x1b"));
  EXPECT_TRUE(pty.WaitFor("Enter Filename: [    ]")) << "a lone Escape did not clear the entry: " << pty.Text();
  kill(program.pid, SIGTERM);
  int status = 0;
  waitpid(program.pid, &status, 0);
  close(program.master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
}

// Ctrl-Z under a shell with job control: the terminal is given back as it
// was before the process stops, and on its return it is taken again and the
// whole screen drawn afresh.
TEST(TerminalStop, AStopGivesTheTerminalBackAndTheReturnDrawsTheScreenAgain) {
  ScratchDir dir;
  const PtyProgram program = StartAsForegroundJob(dir.path());
  ASSERT_GE(program.master, 0);
  ASSERT_GT(program.pid, 0);
  PtyScreen pty(program.master);
  ASSERT_TRUE(pty.WaitFor("S)chedule     Q)uit")) << pty.Text();
  auto line_editing = [&] {
    struct termios settings {};
    EXPECT_EQ(tcgetattr(program.master, &settings), 0);
    // Output flow control (off while the program runs) is the user's again too.
    return (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO) && (settings.c_iflag & ICRNL) &&
           (settings.c_iflag & IXON) && (settings.c_oflag & ONLCR);
  };
  EXPECT_FALSE(line_editing());

  pty.Clear();
  ASSERT_EQ(kill(program.pid, SIGTSTP), 0);
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(program.pid) == 'T'; }, 5s)) << "not stopped";
  pty.Drain();
  EXPECT_NE(pty.bytes().find("\x1b[?1049l"), std::string::npos) << "the full-screen page was not left";
  EXPECT_TRUE(line_editing());

  pty.Clear();
  ASSERT_EQ(kill(program.pid, SIGCONT), 0);
  ASSERT_TRUE(WaitUntil([&] {
    pty.Drain();
    return pty.bytes().find("S)chedule") != std::string::npos;
  })) << pty.Text();
  EXPECT_EQ(pty.bytes().find("\x1b[?1049h"), 0u) << "the full-screen page was not taken again first";
  EXPECT_NE(pty.bytes().find("\x1b[H\x1b[2J"), std::string::npos) << "the screen was not drawn afresh";
  EXPECT_TRUE(pty.WaitFor("S)chedule     Q)uit")) << pty.Text();
  EXPECT_FALSE(line_editing());

  ASSERT_TRUE(pty.Send("q"));
  EXPECT_TRUE(pty.WaitFor("Program completed...")) << pty.Text();
  ASSERT_TRUE(pty.Send("\r"));
  int status = 0;
  ASSERT_TRUE(WaitUntil([&] { return waitpid(program.keeper, &status, WNOHANG) == program.keeper; }));
  close(program.master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Whether a line of the pane starts with the text.
bool HasLine(const Lines& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
}

// Waits for a line of the pane that starts with the text.
::testing::AssertionResult Shows(ProgramPane& pane, const std::string& start,
                                 std::chrono::milliseconds timeout = kScreenTimeout) {
  if (pane.WaitFor([&](const Lines& s) { return HasLine(s, start); }, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no line \"" << start << "\" on " << ::testing::PrintToString(pane.Screen());
}

// DECISION from the suite menu, past its help page, at its main menu.
::testing::AssertionResult OpenDecision(ProgramPane& pane) {
  if (!WaitForMainMenu(pane)) return ::testing::AssertionFailure() << "no suite menu";
  pane.Keys("d");
  if (auto help = Shows(pane, "    Press any key to continue..."); !help) return help;
  pane.Keys("x");
  return Shows(pane, "MAIN MENU");
}

// Types the text and Enter.
void Answer(ProgramPane& pane, const std::string& text) {
  pane.Type(text);
  pane.Keys("Enter");
}

// U)pdate A)dd row `row`: waits for the first field's prompt.
::testing::AssertionResult StartRow(ProgramPane& pane, int row) {
  pane.Keys("u a");
  Answer(pane, std::to_string(row));
  return Shows(pane, "Enter Reference: [");
}

// Every signal whose default would end the program at once takes the way
// out that a hang-up takes: a row typed into a fresh table is in the rescue
// file, the terminal is given back and the exit code is 128 + the signal.
// SIGQUIT comes from the keyboard (Ctrl-\), the others from kill.
TEST_F(TerminalTest, EverySignalThatWouldEndTheProgramRescuesTheRow) {
  for (const int signal :
       {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGSTKFLT, SIGRTMIN + 1}) {
    SCOPED_TRACE(strsignal(signal));
    ProgramPane pane("trap '' QUIT; LC_ALL=C.UTF-8");  // Ctrl-\ must end the program only, not the recording shell
    ASSERT_TRUE(OpenDecision(pane));
    TypeRescuedRow(pane);
    ASSERT_TRUE(Shows(pane, "  2 R2  Rescued task"));
    ASSERT_TRUE(Shows(pane, "MAIN MENU"));
    if (signal == SIGQUIT) {
      pane.Keys("'C-\\'");
    } else {
      const std::optional<pid_t> program = pane.Program();
      ASSERT_TRUE(program.has_value());
      ASSERT_EQ(kill(*program, signal), 0);
    }
    EXPECT_EQ(pane.ExitCode(kScreenTimeout), 128 + signal);
    EXPECT_TRUE(pane.TerminalGivenBack());
    ASSERT_TRUE(pane.data().Has("None.ACT.save"));
    EXPECT_TRUE(HoldsRescuedRow(pane.data().Get("None.ACT.save")));
  }
}

// Under a file-size limit the save fails and says so; the program goes on and
// the data file is as it was, with nothing left beside it.
TEST_F(TerminalTest, ASaveBeyondAFileSizeLimitReportsADiskWriteError) {
  // dash counts the limit in blocks of 512 bytes.
  ProgramPane pane("LC_ALL=C.UTF-8 sh -c 'ulimit -f 1; exec \"$0\"'");
  std::string file = "  AB\r\n 40\r\n";
  for (int row = 1; row <= 40; ++row)
    file += "A" + std::to_string(row) + "\r\nTask number " + std::to_string(row) + "\r\nJS\r\nKL\r\n.\r\n1/1/27\r\n";
  file += "\r\n5\r\n3\r\n1989\r\n";
  ASSERT_GT(file.size(), 1024u);
  pane.data().Put("AB.ACT", file);
  ASSERT_TRUE(OpenDecision(pane));
  pane.Keys("f l");
  Answer(pane, "AB");
  ASSERT_TRUE(Shows(pane, "Loading data... Succesful"));
  pane.Keys("x n");
  ASSERT_TRUE(Shows(pane, "MAIN MENU"));
  pane.Keys("f s");
  ASSERT_TRUE(Shows(pane, "Saving data... disk write error"));
  pane.Keys("x");
  ASSERT_TRUE(Shows(pane, "MAIN MENU"));
  EXPECT_FALSE(pane.Ended()) << "the program ended";
  EXPECT_EQ(pane.data().Get("AB.ACT"), file);
  for (const std::string& name : pane.data().Names()) EXPECT_FALSE(name.starts_with(".AB.ACT")) << name;
}

// "pasted text", a line end, "fcn" and a line end pasted at the last field of
// a row: the paste ends the field and the rest of it is dropped, on every
// terminal type, the DEC ones included (F)ile C)lear, n would clear the table).
TEST_F(TerminalTest, APasteIntoAnEntryNeverRunsMenuKeys) {
  for (const char* term : {"tmux-256color", "xterm", "vt100"}) {
    SCOPED_TRACE(term);
    ProgramPane pane(std::string("TERM=") + term + " LC_ALL=C.UTF-8");
    ASSERT_TRUE(OpenDecision(pane));
    ASSERT_TRUE(StartRow(pane, 3));
    for (const char* field : {"R", "T", "F"}) {
      Answer(pane, field);
    }
    ASSERT_TRUE(Shows(pane, "Enter By: ["));
    pane.Paste("pasted text\nfcn\n");
    ASSERT_TRUE(pane.WaitFor([&](const Lines& s) {
      return pane.At(s, 1, 7, 8) == "  3 R   " && s[6].find("paste") != std::string::npos &&
             pane.At(s, 1, 21, 9) == "MAIN MENU";
    })) << ::testing::PrintToString(pane.Screen());
    // Nothing of the paste's rest comes later, and a paste at the menu is dropped whole.
    pane.Paste("fcn\n");
    std::this_thread::sleep_for(500ms);
    const Lines after = pane.Screen();
    EXPECT_EQ(pane.At(after, 1, 7, 8), "  3 R   ") << ::testing::PrintToString(after);
    EXPECT_EQ(pane.At(after, 1, 21, 9), "MAIN MENU") << ::testing::PrintToString(after);
    EXPECT_FALSE(HasLine(after, "FILE MENU")) << ::testing::PrintToString(after);
    // Typed keys are menu choices as ever.
    pane.Keys("f");
    EXPECT_TRUE(Shows(pane, "FILE MENU"));
  }
}

// Which of bracketed paste's on and off strings reached the terminal, in order.
std::string PasteModes(const std::string& bytes) {
  std::string modes;
  const std::string prefix = "\x1b[?2004";
  for (std::size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1))
    if (at + prefix.size() < bytes.size()) modes += bytes[at + prefix.size()];
  return modes;
}

// Ctrl-Z under a shell with job control: bracketed paste and the full-screen
// mode are off and the terminal's settings are the shell's while the program
// is stopped; after fg the screen is drawn again and paste is on; at the end
// it is off.
TEST_F(TerminalTest, SuspendAndTheEndTurnBracketedPasteOff) {
  ProgramPane pane(
      "while [ ! -e piped ]; do sleep 0.05; done; LC_ALL=C.UTF-8 bash -c 'set -m; \"$0\"; stty -a > stopped.tmp; "
      "mv stopped.tmp stopped; while [ ! -e go ]; do sleep 0.05; done; fg >/dev/null'");
  const std::string log = pane.data().path() + "/terminal.log";
  pane.Tmux("pipe-pane -t k -O " + Quote("cat >> " + Quote(log)));
  pane.data().Put("piped", "");
  ASSERT_TRUE(WaitForMainMenu(pane));
  EXPECT_EQ(PasteModes(ReadFile(log)), "h");

  pane.Keys("C-z");
  ASSERT_TRUE(WaitUntil([&] { return pane.data().Has("stopped"); }, kScreenTimeout))
      << ::testing::PrintToString(pane.Screen());
  EXPECT_TRUE(WaitUntil([&] { return PasteModes(ReadFile(log)) == "hl"; })) << PasteModes(ReadFile(log));
  EXPECT_EQ(pane.Show("#{alternate_on}"), "0");
  const std::string stopped = pane.data().Get("stopped");
  for (const char* setting : {" icanon", " echo ", " icrnl"})
    EXPECT_NE(stopped.find(setting), std::string::npos) << setting << " is off while stopped";

  pane.data().Put("go", "");
  ASSERT_TRUE(WaitForMainMenu(pane));
  EXPECT_EQ(pane.Show("#{alternate_on}"), "1");
  EXPECT_TRUE(WaitUntil([&] { return PasteModes(ReadFile(log)) == "hlh"; })) << PasteModes(ReadFile(log));
  // Paste is on again: a paste at the menu is dropped, not taken for Q)uit.
  pane.Paste("q");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(WaitForMainMenu(pane));

  pane.Keys("q");
  ASSERT_TRUE(pane.WaitFor([&](const Lines& s) { return pane.At(s, 5, 22, 20) == "Program completed..."; }));
  pane.Keys("x");
  EXPECT_EQ(pane.ExitCode(kScreenTimeout), 0);
  EXPECT_TRUE(WaitUntil([&] { return PasteModes(ReadFile(log)) == "hlhl"; })) << PasteModes(ReadFile(log));
  EXPECT_TRUE(pane.TerminalGivenBack());
}

// A crash cannot save from its handler, but it gives the terminal back:
// settings, main screen and bracketed paste off.
TEST_F(TerminalTest, ACrashGivesTheTerminalBack) {
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(signal));
    ProgramPane pane("while [ ! -e piped ]; do sleep 0.05; done; LC_ALL=C.UTF-8");
    const std::string log = pane.data().path() + "/terminal.log";
    pane.Tmux("pipe-pane -t k -O " + Quote("cat >> " + Quote(log)));
    pane.data().Put("piped", "");
    ASSERT_TRUE(WaitForMainMenu(pane));
    const std::optional<pid_t> program = pane.Program();
    ASSERT_TRUE(program.has_value());
    ASSERT_EQ(kill(*program, signal), 0);
    EXPECT_EQ(pane.ExitCode(kScreenTimeout), 128 + signal);
    EXPECT_TRUE(pane.TerminalGivenBack());
    EXPECT_TRUE(WaitUntil([&] { return PasteModes(ReadFile(log)) == "hl"; })) << PasteModes(ReadFile(log));
  }
}

// Keys are UTF-8 whatever the locale says: typed, pasted, and a byte that is
// no UTF-8 kept as it is; all of it reaches the saved file whole.
TEST_F(TerminalTest, TextIsReadAsUtf8WhateverTheLocale) {
  for (const char* locale : {"LC_ALL=C", "LC_ALL=xx_YY.UTF-8", "LANG=C LC_CTYPE=POSIX"}) {
    SCOPED_TRACE(locale);
    ProgramPane pane(locale);
    ASSERT_TRUE(OpenDecision(pane));
    ASSERT_TRUE(StartRow(pane, 1));
    Answer(pane, "R");
    Answer(pane, "Müller");
    ASSERT_TRUE(Shows(pane, "Enter For: ["));
    pane.Paste("Grüße\n");
    ASSERT_TRUE(Shows(pane, "Enter By: ["));
    pane.Keys("-H 41 ff 5a");
    pane.Keys("Enter");
    const std::string row = "  1 R   Müller ";
    ASSERT_TRUE(pane.WaitFor([&](const Lines& s) {
      return pane.At(s, 1, 5, row.size()) == row && pane.At(s, 1, 21, 9) == "MAIN MENU";
    })) << ::testing::PrintToString(pane.Screen());
    pane.Keys("f s");
    ASSERT_TRUE(Shows(pane, "Saving data... Succesful"));
    const std::string saved = pane.data().Get("None.ACT");
    EXPECT_NE(saved.find("\r\nMüller" + std::string(37, ' ') + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nGrüße\r\nA\xffZ  \r\n"), std::string::npos) << saved;
  }
}

// ESCDELAY is taken when it is a whole number of milliseconds from 1 to
// 1000; anything else gives 25 ms. An Escape alone clears the entry once
// its delay has passed.
TEST_F(TerminalTest, EscapeDelayIsAWholeNumberFrom1To1000Or25Milliseconds) {
  struct Case {
    const char* value;
    bool slow;
  };
  for (const Case& c : {Case{"abc", false},
                        {"-5", false},
                        {"", false},
                        {"0", false},
                        {"1001", false},
                        {"12x", false},
                        {"1000", true}}) {
    SCOPED_TRACE(std::string("ESCDELAY=") + c.value);
    ProgramPane pane("ESCDELAY=" + Quote(c.value) + " LC_ALL=C.UTF-8");
    ASSERT_TRUE(OpenDecision(pane));
    pane.Keys("f l");
    pane.Type("ab");
    auto prompt = [&](const std::string& inside) {
      return [inside](const Lines& s) {
        return std::find(s.begin(), s.end(), "Enter Filename: [" + inside + "]") != s.end();
      };
    };
    ASSERT_TRUE(pane.WaitFor(prompt("ab  "))) << ::testing::PrintToString(pane.Screen());
    pane.Keys("Escape");
    // A second's delay cannot answer sooner; 25 ms leave room for slow screen reads.
    if (c.slow) {
      EXPECT_FALSE(pane.WaitFor(prompt("    "), 850ms)) << "the Escape answered before its delay";
      EXPECT_TRUE(pane.WaitFor(prompt("    "), 3s)) << ::testing::PrintToString(pane.Screen());
    } else {
      EXPECT_TRUE(pane.WaitFor(prompt("    "), 850ms)) << ::testing::PrintToString(pane.Screen());
    }
  }
}

// Escape and the text after it arriving in one read, as from a fast typist
// on a slow link: Escape, then the text, unless the bytes are a key of the
// terminal, an xterm form of one or another whole control sequence, which
// is one key that does nothing.
TEST_F(TerminalTest, EscapeFollowedByTextIsEscapeThenThatText) {
  ProgramPane pane;
  ASSERT_TRUE(OpenDecision(pane));
  ASSERT_TRUE(StartRow(pane, 3));
  Answer(pane, "R");
  Answer(pane, "junk\x1bMain move");
  pane.Type("ab\x1b[1;5" + std::string("Acd"));
  pane.Keys("Enter");
  pane.Keys("Enter");
  ASSERT_TRUE(StartRow(pane, 4));
  pane.Keys("Enter");
  Answer(pane, "x\x1b[draft] plan");
  pane.Keys("Enter");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor([&](const Lines& s) {
    return pane.At(s, 1, 8, 21) == "  4     xraft] plan  " && pane.At(s, 1, 21, 9) == "MAIN MENU";
  })) << ::testing::PrintToString(pane.Screen());
  const Lines screen = pane.Screen();
  EXPECT_EQ(pane.At(screen, 1, 7, 57), "  3 R   Main move" + std::string(35, ' ') + "abcd ")
      << ::testing::PrintToString(screen);
}

// "ESC [ d" is shift-left on rxvt (its terminal description says so) and a
// whole control sequence elsewhere: one key, nothing in any menu. Escape
// then 'd' is Escape and the 'd' that starts DECISION.
TEST_F(TerminalTest, OnlyTheTerminalsOwnKeysAndXtermFormsAreOneKey) {
  for (const char* term : {"rxvt", "tmux-256color"}) {
    SCOPED_TRACE(term);
    ProgramPane pane(std::string("TERM=") + term + " LC_ALL=C.UTF-8");
    ASSERT_TRUE(WaitForMainMenu(pane));
    pane.Keys("-H 1b 5b 64");
    const auto help = [](const Lines& s) { return HasLine(s, "    Press any key to continue..."); };
    EXPECT_FALSE(pane.WaitFor(help, 500ms)) << ::testing::PrintToString(pane.Screen());
    EXPECT_TRUE(WaitForMainMenu(pane));
    pane.Keys("-H 1b 64");
    EXPECT_TRUE(pane.WaitFor(help)) << ::testing::PrintToString(pane.Screen());
  }
}

}  // namespace
}  // namespace korveda
