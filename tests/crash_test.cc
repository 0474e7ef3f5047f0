// The real program with an unsaved row, ended by a crash signal: sent from
// outside, and raised by a real fault in its process (a library preloaded by
// the test writes through a null pointer when a print job opens the code page
// CP437). The row is in the rescue file, the terminal is given back, and the
// program ends by the signal itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "real_program.h"

namespace korveda::testing {
namespace {

// The program on a terminal of the test's own, driven a screen at a time.
class CrashedProgram {
 public:
  CrashedProgram(ScratchDir& dir, const PtySetup& setup)
      : program_(StartWithoutControllingTerminal(dir.path(), setup)), shown_(program_.master) {}
  ~CrashedProgram() {
    if (program_.pid > 0 && !reaped_) {
      kill(program_.pid, SIGKILL);
      waitpid(program_.pid, nullptr, 0);
    }
    if (program_.master >= 0) close(program_.master);
  }
  CrashedProgram(const CrashedProgram&) = delete;
  CrashedProgram& operator=(const CrashedProgram&) = delete;

  bool started() const { return program_.master >= 0 && program_.pid > 0; }
  pid_t pid() const { return program_.pid; }
  // The keys, then until the screen shows the text.
  ::testing::AssertionResult Type(const std::string& keys, const std::string& expect) {
    shown_.Clear();
    if (!keys.empty() && !shown_.Send(keys)) return ::testing::AssertionFailure() << "could not type " << keys;
    const bool seen = WaitUntil([&] {
      shown_.Drain(100);
      return shown_.Shows(expect);
    });
    if (seen) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << expect << "\" after " << keys << ":\n" << shown_.Text();
  }
  // The wait status once the program has ended; -1 when it goes on.
  int Status() {
    int status = -1;
    if (!WaitUntil([&] { return waitpid(program_.pid, &status, WNOHANG) == program_.pid; })) return -1;
    reaped_ = true;
    shown_.Drain(100);
    return status;
  }
  PtyScreen& shown() { return shown_; }

 private:
  PtyProgram program_;
  PtyScreen shown_;
  bool reaped_ = false;
};

const std::string kSavedTable =
    CrLf({"  AB", "  1", "A1", "Saved task", "JS", "KL", ".", "1/1/27", "", "5", "3", "1989"});

// From the title screen: DECISION with AB loaded.
void LoadTable(CrashedProgram& program) {
  ASSERT_TRUE(program.Type("", "S)chedule     Q)uit"));
  ASSERT_TRUE(program.Type("d", "Press any key"));
  ASSERT_TRUE(program.Type("x", "MAIN MENU"));
  ASSERT_TRUE(program.Type("fl", "Filename"));
  ASSERT_TRUE(program.Type("AB\r", "Loading data... Succesful"));
  ASSERT_TRUE(program.Type("xn", "MAIN MENU"));
}

// Then row 2 typed and not saved.
void TypeUnsavedRow(CrashedProgram& program) {
  LoadTable(program);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(program.Type("ua", "Enter Row no"));
  ASSERT_TRUE(program.Type("2\r", "Enter Reference"));
  ASSERT_TRUE(program.Type("R2\rRescued task\rMN\rOP\r", "Rescued task"));
  ASSERT_TRUE(program.Type("", "MAIN MENU"));
}

// No core file among the table's: the program starts under prlimit.
PtySetup CrashSetup(std::vector<std::string> environment = {}) {
  PtySetup setup;
  setup.wrapper = {DebianTool("prlimit", "util-linux"), "--core=0"};
  setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
  return setup;
}

void ExpectRescuedAfter(CrashedProgram& program, ScratchDir& dir, int signal) {
  const int status = program.Status();
  ASSERT_NE(status, -1) << "still running after the signal";
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), signal);
  ASSERT_EQ(dir.Names(), (std::vector<std::string>{"AB.ACT", "AB.ACT.save"}));
  EXPECT_EQ(dir.Get("AB.ACT"), kSavedTable);
  EXPECT_TRUE(HoldsRescuedRow(dir.Get("AB.ACT.save")));
  struct stat info {};
  ASSERT_EQ(stat((dir.path() + "/AB.ACT.save").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // Told on the terminal, after the program's screen has gone.
  EXPECT_TRUE(program.shown().Shows("korveda: unsaved DECISION data written to")) << program.shown().Text();
  EXPECT_FALSE(program.shown().Shows("MAIN MENU")) << program.shown().Text();
}

TEST(Crash, EveryCrashSignalWritesTheRescueFileAndEndsTheProgramByThatSignal) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    dir.Put("AB.ACT", kSavedTable);
    CrashedProgram program(dir, CrashSetup());
    ASSERT_TRUE(program.started());
    TypeUnsavedRow(program);
    if (HasFatalFailure()) return;
    ASSERT_EQ(kill(program.pid(), signal), 0);
    ExpectRescuedAfter(program, dir, signal);
  }
}

TEST(Crash, ARealFaultWritesTheRescueFileAndEndsTheProgramBySigsegv) {
  ScratchDir dir;
  dir.Put("AB.ACT", kSavedTable);
  // The sanitizers' runtime would refuse a library loaded before it.
  CrashedProgram program(dir, CrashSetup({"LD_PRELOAD=" KORVEDA_CRASH_FAULT, "ASAN_OPTIONS=verify_asan_link_order=0",
                                          "KORVEDA_PRINT_ENCODING=CP437"}));
  ASSERT_TRUE(program.started());
  TypeUnsavedRow(program);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(program.Type("p", "PRINT MENU"));
  ASSERT_TRUE(program.shown().Send("t"));
  ExpectRescuedAfter(program, dir, SIGSEGV);
}

TEST(Crash, ACrashWithNothingUnsavedWritesNoRescueFile) {
  ScratchDir dir;
  dir.Put("AB.ACT", kSavedTable);
  CrashedProgram program(dir, CrashSetup());
  ASSERT_TRUE(program.started());
  LoadTable(program);
  if (HasFatalFailure()) return;
  ASSERT_EQ(kill(program.pid(), SIGSEGV), 0);
  const int status = program.Status();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"AB.ACT"});
}

}  // namespace
}  // namespace korveda::testing
