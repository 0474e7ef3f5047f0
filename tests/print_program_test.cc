// The real program printing through a stand-in for lp on PATH, in a tmux
// pane: what lp is given, what the screen shows while it works or when it
// fails, and that an lp that hangs never holds the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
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
using Lines = ProgramPane::Lines;

std::string Dump(const Lines& lines) { return ::testing::PrintToString(lines); }

bool Shows(const Lines& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The process is gone, or a zombie waiting for a parent that never comes.
bool Gone(const std::string& pid) {
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

Date Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// A directory for the stand-in lp, whose script's DIR/ means the directory
// `seen` where it leaves what it recorded.
class FakeLp {
 public:
  void Install(std::string body) {
    for (std::size_t at = 0; (at = body.find("DIR/", at)) != std::string::npos; at += seen.path().size())
      body.replace(at, 3, seen.path());
    bin.Put("lp", "#!/bin/sh\n" + body);
    chmod((bin.path() + "/lp").c_str(), 0755);
  }
  /// An lpstat for the print server's state: running unless told otherwise.
  void InstallLpstat(bool server_runs = true) {
    bin.Put("lpstat", std::string("#!/bin/sh\necho 'scheduler is ") + (server_runs ? "" : "not ") + "running'\n");
    chmod((bin.path() + "/lpstat").c_str(), 0755);
  }
  /// The environment that puts it first on PATH.
  std::string Environment() const { return "LC_ALL=C.UTF-8 PATH=" + Quote(bin.path()) + ":/usr/bin:/bin"; }

  ScratchDir bin;
  ScratchDir seen;
};

// From the title screen into an application and past its help page.
::testing::AssertionResult Enter(ProgramPane& pane, const std::string& letter) {
  if (!pane.WaitForLine(21, "    MAIN MENU")) return ::testing::AssertionFailure() << Dump(pane.Screen());
  pane.Keys(letter);
  if (!pane.WaitFor([](const Lines& s) { return Shows(s, "Press any key"); }))
    return ::testing::AssertionFailure() << Dump(pane.Screen());
  pane.Keys("x");
  if (!pane.WaitForLine(21, "MAIN MENU")) return ::testing::AssertionFailure() << Dump(pane.Screen());
  return ::testing::AssertionSuccess();
}

class PrintProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEDA_NEEDS_TOOL("tmux", "tmux"); }
};

TEST_F(PrintProgramTest, LpGetsEveryPrintOutAsTheHarnessPrintsItWithItsTitleAndOptions) {
  struct Case {
    const char* letter;
    const char* application;
    std::vector<char> keys;  // after P
  };
  const Case cases[] = {
      {"d", "DECISION", {'T'}},
      {"r", "REGISTER", {'T'}},
      {"s", "SCHEDULE", {'T', 'F'}},
      {"b", "BUDGET", {'T', 'X'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.application);
    FakeLp lp;
    lp.Install(R"(n=$(/bin/cat DIR/count 2>/dev/null || echo 0); n=$((n + 1))
for a in "$@"; do printf '%s\n' "$a"; done > DIR/args.$n
/bin/cat > DIR/job.$n
echo 'request id is office-1 (1 file(s))'
echo $n > DIR/count
)");
    ProgramPane pane(lp.Environment());
    ASSERT_TRUE(Enter(pane, c.letter));
    std::string script = std::string(1, static_cast<char>(c.letter[0] - 'a' + 'A')) + " ";
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      SCOPED_TRACE(std::string("P") + c.keys[i]);
      pane.Keys("p");
      ASSERT_TRUE(pane.WaitForLine(21, "PRINT MENU")) << Dump(pane.Screen());
      pane.Keys(std::string(1, static_cast<char>(c.keys[i] - 'A' + 'a')));
      ASSERT_TRUE(WaitUntil([&] { return Chomp(lp.seen.Get("count")) == std::to_string(i + 1); }))
          << Dump(pane.Screen());
      ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
      script += std::string("P") + c.keys[i];
    }
    // lp's answer never reaches the terminal.
    EXPECT_FALSE(Shows(pane.Screen(), "request id")) << Dump(pane.Screen());
    if (c.letter == std::string("s")) {
      // A key that is no choice ends a page that holds nothing: no job at all.
      pane.Keys("p");
      ASSERT_TRUE(pane.WaitForLine(21, "PRINT MENU")) << Dump(pane.Screen());
      pane.Keys("x");
      ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(Chomp(lp.seen.Get("count")), std::to_string(c.keys.size()));
    }

    Session harness(Today());
    harness.Run(script);
    ASSERT_EQ(harness.printer().jobs().size(), c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      SCOPED_TRACE(std::string("P") + c.keys[i]);
      const std::string n = std::to_string(i + 1);
      const std::string job = lp.seen.Get("job." + n);
      EXPECT_EQ(job, harness.printer().jobs()[i]);
      ASSERT_FALSE(job.empty());
      EXPECT_EQ(job.back(), '\f');
      std::string args = std::string("-t\nKORVEDA ") + c.application + " None\n-o\ndocument-format=text/plain\n";
      args += c.keys[i] == 'F' ? "-o\ncpi=17\n-o\nlpi=8\n" : "-o\ncpi=12\n-o\nlpi=7\n";
      EXPECT_EQ(lp.seen.Get("args." + n), args);
    }
  }
}

TEST_F(PrintProgramTest, PrintingDataIsOnTheTerminalWhileASlowLpWorks) {
  struct Case {
    const char* letter;
    const char* key;
  };
  for (const Case& c : {Case{"d", "t"}, Case{"s", "f"}, Case{"b", "t"}}) {
    SCOPED_TRACE(c.letter);
    FakeLp lp;
    lp.Install("/bin/cat > DIR/job\n/bin/sleep 2\n: > DIR/done\n");
    ProgramPane pane(lp.Environment());
    ASSERT_TRUE(Enter(pane, c.letter));
    pane.Keys("p");
    ASSERT_TRUE(pane.WaitForLine(21, "PRINT MENU")) << Dump(pane.Screen());
    pane.Keys(c.key);
    bool seen_while_working = false;
    ASSERT_TRUE(WaitUntil([&] {
      const Lines s = pane.Screen();
      seen_while_working =
          s.size() >= 21 && s[20].compare(0, 16, "Printing data...") == 0 && lp.seen.Has("job") && !lp.seen.Has("done");
      return seen_while_working || lp.seen.Has("done");
    })) << Dump(pane.Screen());
    EXPECT_TRUE(seen_while_working) << Dump(pane.Screen());
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU", 10s)) << Dump(pane.Screen());
    EXPECT_TRUE(lp.seen.Has("done"));
  }
}

TEST_F(PrintProgramTest, AFailingLpShowsItsFirstLineUnderPrinterNotReady) {
  struct Case {
    const char* what;
    const char* script;  // none: no lp on PATH
    bool server_runs;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"a destination that takes no jobs",
       "/bin/cat > /dev/null\necho 'request id is office-1'\n"
       "echo 'lp: Error - Destination \"office\" is not accepting jobs.' >&2\necho 'second line' >&2\nexit 1\n",
       true,
       {"Destination \"office\" is not accepting", "jobs."}},
      {"an lp that speaks only on its output",
       "echo 'lp: Error - No default destination.'\nexit 1\n",
       true,
       {"No default destination."}},
      {"no print server",
       "/bin/cat > /dev/null\n"
       "echo 'lp: Error - LPDEST environment variable names default destination that does not exist.' >&2\nexit 1\n",
       false,
       {"print server not running"}},
      {"no lp at all", nullptr, true, {"lp: command not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLp lp;
    if (c.script) lp.Install(c.script);
    lp.InstallLpstat(c.server_runs);
    ProgramPane pane(c.script ? lp.Environment() : "LC_ALL=C.UTF-8 PATH=" + Quote(lp.bin.path()));
    ASSERT_TRUE(Enter(pane, "d"));
    pane.Keys("p");
    ASSERT_TRUE(pane.WaitForLine(21, "PRINT MENU")) << Dump(pane.Screen());
    pane.Keys("t");
    const int pause = 22 + static_cast<int>(c.shown.size());
    ASSERT_TRUE(pane.WaitForLine(pause, "Press any key")) << Dump(pane.Screen());
    const Lines s = pane.Screen();
    EXPECT_EQ(s[20], "Printer not ready") << Dump(s);
    for (std::size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(s[21 + i], c.shown[i]) << Dump(s);
    // Nothing else of what lp said is anywhere on the terminal.
    for (const char* other : {"request id", "second line", "Error", "LPDEST"}) EXPECT_FALSE(Shows(s, other)) << other;
    pane.Keys("x");
    EXPECT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
  }
}

// Keys typed while lp works are for the menus after the print: when it fails
// they are dropped, and the message stays until a key typed after it.
TEST_F(PrintProgramTest, KeysTypedWhileAFailingLpWorksLeaveTheMessageStanding) {
  FakeLp lp;
  lp.Install(
      "/bin/cat > /dev/null\n: > DIR/started\n/bin/sleep 1.5\necho 'lp: Error - No default destination.' >&2\nexit "
      "1\n");
  lp.InstallLpstat();
  ProgramPane pane(lp.Environment());
  ASSERT_TRUE(Enter(pane, "d"));
  pane.Keys("p t");
  ASSERT_TRUE(WaitUntil([&] { return lp.seen.Has("started"); })) << Dump(pane.Screen());
  ASSERT_TRUE(pane.WaitForLine(21, "Printing data...")) << Dump(pane.Screen());
  // The first would take the message away, the next would open the File and Update menus.
  pane.Keys("x");
  pane.Keys("f");
  pane.Keys("u");
  ASSERT_TRUE(pane.WaitForLine(21, "Printer not ready", 10s)) << Dump(pane.Screen());
  std::this_thread::sleep_for(500ms);
  Lines s = pane.Screen();
  EXPECT_EQ(s[20], "Printer not ready") << Dump(s);
  EXPECT_EQ(s[21], "No default destination.") << Dump(s);
  EXPECT_EQ(s[22], "Press any key") << Dump(s);
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
  // Type-ahead stays everywhere else: keys typed while a working lp is waited for run after it.
  lp.Install("/bin/cat > /dev/null\n: > DIR/started2\n/bin/sleep 1.5\n");
  pane.Keys("p t");
  ASSERT_TRUE(WaitUntil([&] { return lp.seen.Has("started2"); })) << Dump(pane.Screen());
  pane.Keys("u");
  EXPECT_TRUE(pane.WaitForLine(21, "UPDATE MENU", 10s)) << Dump(pane.Screen());
}

// The program is told to end while lp hangs: it ends at once, the unsaved
// row in the rescue file, lp ended with it.
TEST_F(PrintProgramTest, AnEndSignalWhileLpHangsRescuesTheRowAndEndsAtOnce) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    FakeLp lp;
    lp.Install("echo $$ > DIR/pid.tmp\n/bin/mv DIR/pid.tmp DIR/pid\nexec /bin/sleep 600\n");
    ProgramPane pane(lp.Environment());
    ASSERT_TRUE(Enter(pane, "d"));
    TypeRescuedRow(pane);
    ASSERT_TRUE(pane.WaitForLine(6, "  2 R2  Rescued task")) << Dump(pane.Screen());
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << Dump(pane.Screen());
    pane.Keys("p t");
    ASSERT_TRUE(WaitUntil([&] { return lp.seen.Has("pid"); })) << Dump(pane.Screen());
    ASSERT_TRUE(pane.WaitForLine(21, "Printing data...")) << Dump(pane.Screen());
    const std::optional<pid_t> program = pane.Program();
    ASSERT_TRUE(program.has_value());
    ASSERT_EQ(kill(*program, signal), 0);
    // lp's own limit is 30 seconds: only the signal ends the wait within 5.
    EXPECT_EQ(pane.ExitCode(5s), 128 + signal);
    const std::string lp_pid = Chomp(lp.seen.Get("pid"));
    EXPECT_TRUE(WaitUntil([&] { return Gone(lp_pid); }, 2s)) << "lp " << lp_pid << " still runs";

    ASSERT_TRUE(pane.data().Has("None.ACT.save")) << ::testing::PrintToString(pane.data().Names());
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(DecisionProfile(), pane.data().Get("None.ACT.save"), contents));
    ASSERT_EQ(contents.row_count, 2);
    EXPECT_EQ(Chomp(contents.rows[1].text[0]), "R2");
    EXPECT_EQ(Chomp(contents.rows[1].text[1]), "Rescued task");
  }
}

}  // namespace
}  // namespace korveda::testing
