#include "printing/spool_printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "base/end_signal.h"
#include "base/stopwatch.h"
#include "console/keys.h"
#include "harness.h"
#include "real_program.h"

namespace korveda {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;

// The process is gone, or a zombie waiting for a parent that never comes.
bool Gone(const std::string& pid) {
  const std::string stat = testing::ReadFile("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// A clock for the spooler's deadlines that stands still until `started` says
// the program waited for is under way, then moves on by `step` at every look,
// so that a deadline passes after a known number of looks and never because
// the machine is slow. Each wait for events is short and real.
class SteppedStopwatch : public Stopwatch {
 public:
  SteppedStopwatch(std::function<bool()> started, std::chrono::milliseconds step)
      : started_(std::move(started)), step_(step) {}
  TimePoint Now() override {
    if (!stepping_) stepping_ = started_();
    if (stepping_) now_ += step_;
    return now_;
  }
  std::chrono::milliseconds Slice(std::chrono::milliseconds left) override { return std::min(left, 10ms); }
  /// How far it moved once stepping began.
  std::chrono::milliseconds Moved() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - TimePoint{});
  }

 private:
  std::function<bool()> started_;
  std::chrono::milliseconds step_;
  bool stepping_ = false;
  TimePoint now_{};
};

// A stand-in for lp, first and only on PATH: it records its arguments, its
// LPDEST, where its output goes and the bytes it was given, then exits with
// the code in the file "code" (0 when there is none).
struct SpoolFixture : ::testing::Test {
  ScratchDir bin;
  ScratchDir seen;
  std::optional<std::string> old_path;
  std::optional<std::string> old_lpdest;

  void SetUp() override {
    if (const char* path = std::getenv("PATH")) old_path = path;
    if (const char* dest = std::getenv("LPDEST")) old_lpdest = dest;
    setenv("PATH", bin.path().c_str(), 1);
    setenv("LPDEST", "plotroom", 1);
  }
  void TearDown() override {
    if (old_path) setenv("PATH", old_path->c_str(), 1);
    if (old_lpdest) {
      setenv("LPDEST", old_lpdest->c_str(), 1);
    } else {
      unsetenv("LPDEST");
    }
  }

  // The script's DIR/ stands for the directory `seen`.
  void InstallLp(std::string body) {
    for (std::size_t at = 0; (at = body.find("DIR/", at)) != std::string::npos; at += seen.path().size())
      body.replace(at, 3, seen.path());
    bin.Put("lp", "#!/bin/sh\n" + body);
    chmod((bin.path() + "/lp").c_str(), 0755);
  }
  void InstallLpstat(std::string body) {
    for (std::size_t at = 0; (at = body.find("DIR/", at)) != std::string::npos; at += seen.path().size())
      body.replace(at, 3, seen.path());
    bin.Put("lpstat", "#!/bin/sh\n" + body);
    chmod((bin.path() + "/lpstat").c_str(), 0755);
  }
  void InstallRecordingLp(int exit_code = 0) {
    InstallLp(R"(for a in "$@"; do printf '%s\n' "$a"; done > DIR/args
printf '%s' "${LPDEST-unset}" > DIR/lpdest
out=$(/bin/readlink /proc/$$/fd/1); err=$(/bin/readlink /proc/$$/fd/2)
printf '%s' "$out" > DIR/stdout; printf '%s' "$err" > DIR/stderr
/bin/cat > DIR/job
echo 'request id is plotroom-7 (1 file(s))'
echo 'lp: chatter' >&2
exit )" + std::to_string(exit_code) +
              "\n");
  }
};

TEST_F(SpoolFixture, EachJobGoesToLpWholeAsPlainTextWithItsTitleAndOptions) {
  struct Case {
    const char* what;
    std::string job;
    PrintJob description;
    const char* args;
  };
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "Row " + std::to_string(i) + " of a long table that fills several pipes\r\n";
  const Case cases[] = {
      {"plain text with line ends and form feeds",
       "DECISION\r\n  1  Task\r\n\f",
       {"KORVEDA DECISION JOB1", false},
       "-t\nKORVEDA DECISION JOB1\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n"},
      // The codes stay in the bytes for a printer on a raw queue; a page
      // printer is told by the options.
      {"condensed print",
       std::string("\x0f\r\n") + "narrow\r\n" + "\x12\r\n" + "\f",
       {"KORVEDA SCHEDULE P1", true},
       "-t\nKORVEDA SCHEDULE P1\n-o\ndocument-format=text/plain\n-o\ncpi=17\n-o\nlpi=8\n"},
      {"control codes do not make a job raw",
       "\x0f"
       "a\tb\x1b"
       "E\r\n",
       {"KORVEDA SCHEDULE P1", false},
       "-t\nKORVEDA SCHEDULE P1\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n"},
      {"a job larger than a pipe holds",
       big,
       {"KORVEDA BUDGET BIG", false},
       "-t\nKORVEDA BUDGET BIG\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n"},
      {"UTF-8 text",
       "Gr\xc3\xb6\xc3\x9f"
       "e \xe2\x82\xac\r\n",
       {"KORVEDA REGISTER G\xc3\xb6", false},
       "-t\nKORVEDA REGISTER G\xc3\xb6\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n"},
      // No shell between: a reference of shell syntax stays one argument and runs nothing.
      {"a title of shell syntax",
       "x\r\n\f",
       {"KORVEDA DECISION $(touch DIR/ran) 'a\" -d x;*", false},
       "-t\nKORVEDA DECISION $(touch DIR/ran) 'a\" -d x;*\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n"},
  };
  InstallRecordingLp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpoolPrinter printer;
    printer.Send(c.job.substr(0, 3));
    printer.Send(c.job.substr(3));
    EXPECT_TRUE(printer.HasJob());
    const PrintOutcome outcome = printer.EndJob(c.description);
    EXPECT_TRUE(outcome.printed);
    EXPECT_EQ(outcome.reason, "");
    EXPECT_FALSE(printer.HasJob());
    EXPECT_EQ(seen.Get("job"), c.job);
    // No -d: the queue is the one LPDEST names, and lp saw it.
    EXPECT_EQ(seen.Get("args"), c.args);
    EXPECT_EQ(seen.Get("lpdest"), "plotroom");
    // Its output and errors go to the program, never to the terminal.
    EXPECT_EQ(seen.Get("stdout").substr(0, 5), "pipe:");
    EXPECT_EQ(seen.Get("stderr").substr(0, 5), "pipe:");
    EXPECT_NE(seen.Get("stdout"), seen.Get("stderr"));
    EXPECT_FALSE(seen.Has("ran"));
  }
}

TEST_F(SpoolFixture, JobsThatCannotBePrintedSayWhy) {
  enum class Lp { Missing, NotExecutable, Script };
  struct Case {
    const char* what;
    Lp lp;
    const char* script;
    const char* reason;
  };
  const Case cases[] = {
      {"no lp at all", Lp::Missing, "", "lp: command not found"},
      {"lp that is not executable", Lp::NotExecutable, "exit 0\n", "lp: permission denied"},
      {"lp that explains on its errors after reading the job", Lp::Script,
       "/bin/cat > /dev/null\necho 'request id? none' \necho 'lp: Error - No default destination.' >&2\n"
       "echo 'second line' >&2\nexit 1\n",
       "No default destination."},
      {"the first line that holds something, its tabs made blanks", Lp::Script,
       "printf '\\n  \\r\\n\\tlp: Destination \"x\" is not accepting jobs.\\r\\n' >&2\nexit 1\n",
       "Destination \"x\" is not accepting jobs."},
      {"a message on standard output only", Lp::Script, "echo 'lp: only here'\nexit 3\n", "only here"},
      {"a reason without lp's name", Lp::Script, "echo 'Error - spooler on fire' >&2\nexit 1\n", "spooler on fire"},
      {"lp's name alone is no reason", Lp::Script, "echo 'lp: ' >&2\nexit 4\n", "lp ended with exit code 4"},
      {"lp that fails without a word", Lp::Script, "exit 2\n", "lp ended with exit code 2"},
      {"lp ended by a signal", Lp::Script, "kill -9 $$\n", "lp was ended by signal 9"},
      {"lp that ends well without reading the job", Lp::Script, "exit 0\n", "lp did not take the whole job"},
      // Far more than a pipe holds, on both streams: lp must not stall on them.
      {"lp that talks a lot", Lp::Script,
       "/bin/cat > /dev/null\n/usr/bin/yes 'lp: noisy' | /usr/bin/head -c 1000000 >&2\n"
       "/usr/bin/yes out | /usr/bin/head -c 1000000\nexit 1\n",
       "noisy"},
  };
  const std::string big(1 << 20, 'x');  // far more than a pipe holds, so the writer meets a closed pipe
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((bin.path() + "/lp").c_str());
    if (c.lp != Lp::Missing) InstallLp(c.script);
    if (c.lp == Lp::NotExecutable) chmod((bin.path() + "/lp").c_str(), 0644);
    SpoolPrinter printer;
    printer.Send(big);
    const PrintOutcome outcome = printer.EndJob({"KORVEDA DECISION AB", false});
    EXPECT_FALSE(outcome.printed);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_FALSE(printer.HasJob());  // the failed job is gone, the next one starts afresh
  }
  // Still alive after the closed pipes, and a working lp prints again.
  InstallRecordingLp();
  SpoolPrinter printer;
  printer.Send("after\r\n");
  EXPECT_TRUE(printer.EndJob({"KORVEDA DECISION AB", false}).printed);
  EXPECT_EQ(seen.Get("job"), "after\r\n");
}

TEST_F(SpoolFixture, AQueueGivenGoesToLpBeforeEverythingElse) {
  InstallRecordingLp();
  SpoolPrinter printer(SpoolPrinter::kDefaultLimit, "dot matrix;x");
  printer.Send("page\r\n\f");
  EXPECT_TRUE(printer.EndJob({"KORVEDA DECISION AB", false}).printed);
  EXPECT_EQ(seen.Get("args"),
            "-d\ndot matrix;x\n-t\nKORVEDA DECISION AB\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n");
  EXPECT_EQ(seen.Get("job"), "page\r\n\f");
}

// With the print server down lp names only the destination it could not look
// up; lpstat -r tells whether the server runs.
TEST_F(SpoolFixture, WhenLpFailsAndNoPrintServerRunsTheReasonSaysSo) {
  struct Case {
    const char* what;
    const char* lpstat;  // none: no lpstat on PATH
    const char* reason;
  };
  const char* const kLp =
      "/bin/cat > /dev/null\n"
      "echo 'lp: Error - LPDEST environment variable names default destination that does not exist.' >&2\nexit 1\n";
  const char* const kLpReason = "LPDEST environment variable names default destination that does not exist.";
  const Case cases[] = {
      {"no server", "echo \"$@\" > DIR/lpstat\necho 'scheduler is not running'\n", "print server not running"},
      {"a server that runs", "echo \"$@\" > DIR/lpstat\necho 'scheduler is running'\n", kLpReason},
      {"no lpstat to ask", nullptr, kLpReason},
      {"an lpstat that hangs", "echo \"$@\" > DIR/lpstat\nexec /bin/sleep 600\n", kLpReason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((bin.path() + "/lpstat").c_str());
    unlink((seen.path() + "/lpstat").c_str());
    if (c.lpstat) InstallLpstat(c.lpstat);
    InstallLp(kLp);
    // The clock moves once lpstat has been asked, so a hanging one is given
    // up on after its five seconds, counted in looks.
    SteppedStopwatch stopwatch([&] { return seen.Has("lpstat"); }, 1s);
    SpoolPrinter printer(SpoolPrinter::kDefaultLimit, {}, stopwatch);
    printer.Send("page\r\n\f");
    const PrintOutcome outcome = printer.EndJob({"KORVEDA DECISION AB", false});
    EXPECT_LE(stopwatch.Moved(), 6s);
    EXPECT_FALSE(outcome.printed);
    EXPECT_EQ(outcome.reason, c.reason);
    if (c.lpstat) {
      EXPECT_EQ(seen.Get("lpstat"), "-r\n");
    }
  }
  // A job that prints asks nothing more.
  unlink((seen.path() + "/lpstat").c_str());
  InstallLpstat("echo ran > DIR/lpstat\n");
  InstallRecordingLp();
  SpoolPrinter printer;
  printer.Send("page\r\n\f");
  EXPECT_TRUE(printer.EndJob({"KORVEDA DECISION AB", false}).printed);
  EXPECT_FALSE(seen.Has("lpstat"));
}

TEST_F(SpoolFixture, AFailingExitCodeIsAFailureEvenWhenEverythingWasRead) {
  InstallRecordingLp(1);
  SpoolPrinter printer;
  printer.Send("page\r\n\f");
  const PrintOutcome outcome = printer.EndJob({"KORVEDA DECISION AB", false});
  EXPECT_FALSE(outcome.printed);
  EXPECT_EQ(outcome.reason, "chatter");
  EXPECT_EQ(seen.Get("job"), "page\r\n\f");
}

TEST_F(SpoolFixture, AnLpThatDoesNotFinishInTimeIsEndedWithAllItStarted) {
  struct Case {
    const char* what;
    const char* script;
    std::size_t job_size;
  };
  const Case cases[] = {
      // The job does not fit the pipe: a blocking write would wait for ever.
      {"lp that never reads a large job", "echo $$ > DIR/pids\nexec /bin/sleep 600\n", 1 << 20},
      {"lp that reads the job, then waits on a child",
       "/bin/cat > /dev/null\n/bin/sleep 600 &\necho $$ $! > DIR/pids\nwait\n", 100},
      {"lp whose child holds its output open after it hangs",
       "/bin/sleep 600 &\necho $$ $! > DIR/pids\n/bin/cat > /dev/null\nexec /bin/sleep 600\n", 100},
  };
  // Each limit as the program words it; the program's own 30 seconds too,
  // counted in looks at a clock that moves once lp has started all it starts.
  const std::pair<std::chrono::milliseconds, const char*> limits[] = {{300ms, "300 ms"},
                                                                      {SpoolPrinter::kDefaultLimit, "30 seconds"}};
  for (const Case& c : cases) {
    for (const auto& [limit, worded] : limits) {
      SCOPED_TRACE(std::string(c.what) + ", " + worded);
      unlink((seen.path() + "/pids").c_str());
      InstallLp(c.script);
      const std::chrono::milliseconds step = limit / 10;
      SteppedStopwatch stopwatch([&] { return seen.Has("pids"); }, step);
      SpoolPrinter printer(limit, {}, stopwatch);
      printer.Send(std::string(c.job_size, 'x'));
      const PrintOutcome outcome = printer.EndJob({"KORVEDA DECISION AB", false});
      EXPECT_FALSE(outcome.printed);
      EXPECT_EQ(outcome.reason, std::string("lp did not finish within ") + worded);
      // Ended at the first look past the limit, not before.
      EXPECT_GE(stopwatch.Moved(), limit);
      EXPECT_LE(stopwatch.Moved(), limit + 2 * step);
      ASSERT_TRUE(seen.Has("pids"));
      std::istringstream pids(seen.Get("pids"));
      int count = 0;
      for (std::string pid; pids >> pid; ++count)
        EXPECT_TRUE(testing::WaitUntil([&] { return Gone(pid); }, 2s)) << pid << " still runs";
      EXPECT_GE(count, 1);
    }
  }
  // The limit is the program's 30 seconds unless told otherwise.
  EXPECT_EQ(SpoolPrinter::kDefaultLimit, 30s);
}

// The program is told to end while lp hangs: lp is ended and the wait
// throws at once, carrying the signal. In a process of its own, because the
// handlers and the noted signal stay for the rest of the process.
TEST_F(SpoolFixture, AnEndSignalDuringTheWaitEndsLpAndTheWait) {
  InstallLp("echo $$ > DIR/pid\nkill -HUP $PPID\nexec /bin/sleep 600\n");
  EXPECT_EXIT(
      {
        InstallEndSignalHandlers();
        // A clock that never moves: only the signal can end the wait.
        SteppedStopwatch frozen([] { return false; }, 1s);
        SpoolPrinter printer(SpoolPrinter::kDefaultLimit, {}, frozen);
        printer.Send(std::string(1 << 20, 'x'));
        int code = 10;
        try {
          printer.EndJob({"KORVEDA DECISION AB", false});
        } catch (const InputEnded& ended) {
          code = ended.signal == SIGHUP ? 0 : 11;
        }
        const std::string pid = testing::Chomp(seen.Get("pid"));
        if (pid.empty() || !testing::WaitUntil([&] { return Gone(pid); }, 2s)) code = 13;
        std::_Exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korveda
