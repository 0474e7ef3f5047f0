// korveda print on the real binary: the bytes on standard output, or with
// --lp the job handed to a stand-in for lp as the P)rint menu hands it, and
// the code page an old printer asks for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "apps/suite_apps.h"
#include "data_file_text.h"
#include "harness.h"
#include "real_program.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// The program with these arguments (already quoted for the shell) in the
// directory, after the environment assignments, with only the stand-in lp
// (when there is one) before the system's commands on PATH.
Result Korveda(const ScratchDir& dir, const std::string& environment, const std::string& arguments) {
  ScratchDir capture;
  const std::string err = capture.path() + "/stderr";
  int status = 0;
  Result result;
  result.out = Shell("cd " + Quote(dir.path()) + " && env " + environment + " " + Quote(KORVEDA_BINARY) + " " +
                         arguments + " 2>" + Quote(err),
                     &status);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFile(err);
  return result;
}

class PrintCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    Install(R"(for a in "$@"; do printf '%s\n' "$a"; done > DIR/args
/bin/cat > DIR/job
echo 'request id is office-1 (1 file(s))'
)");
    bin.Put("lpstat", "#!/bin/sh\necho 'scheduler is running'\n");
    chmod((bin.path() + "/lpstat").c_str(), 0755);
    data.Put("JB1.ACT", File(DecisionProfile()));
    data.Put("SC1.SHD", File(ScheduleProfile()));
  }
  // Two rows, the first with characters CP437 has and lacks.
  static std::string File(const AppProfile& profile) {
    DataSet table = TableOf(
        profile, 2,
        [](int r, std::size_t f) { return r == 1 && f == 1 ? std::string(kAccented) : "f" + std::to_string(f); },
        [](int, std::size_t) { return 0.0; }, [](int, std::size_t) { return std::string("X "); });
    table.file_ref = "JB1";
    table.description = "Depot";
    for (int i = 0; i < profile.key_texts.count; ++i) table.key_texts.push_back("key        ");
    return WriteDataFile(profile, table);
  }
  static constexpr const char* kAccented =
      "Pr\xc3\xbc"
      "fung \xe2\x80\x93 \xc3\x96lwanne";
  void Install(std::string body) {
    for (std::size_t at = 0; (at = body.find("DIR/", at)) != std::string::npos; at += seen.path().size())
      body.replace(at, 3, seen.path());
    bin.Put("lp", "#!/bin/sh\n" + body);
    chmod((bin.path() + "/lp").c_str(), 0755);
  }
  std::string Path() const { return "PATH=" + Quote(bin.path()) + ":/usr/bin:/bin"; }

  ScratchDir bin, seen, data;
};

TEST_F(PrintCommand, WithLpTheJobGoesToLpWithTheTitleAndOptionsOfPrint) {
  struct Case {
    const char* arguments;
    const char* plain;  // the same print-out on standard output
    const char* args;
  };
  const Case cases[] = {
      {"print JB1.ACT --lp", "print JB1.ACT",
       "-t\nKORVEDA DECISION JB1\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n"},
      {"print SC1.SHD --lp -d office", "print SC1.SHD",
       "-d\noffice\n-t\nKORVEDA SCHEDULE JB1\n-o\ndocument-format=text/plain\n-o\ncpi=12\n-o\nlpi=7\n"},
      {"print --full --lp SC1.SHD --destination 'dot matrix'", "print SC1.SHD --full",
       "-d\ndot matrix\n-t\nKORVEDA SCHEDULE JB1\n-o\ndocument-format=text/plain\n-o\ncpi=17\n-o\nlpi=8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    unlink((seen.path() + "/job").c_str());
    const Result plain = Korveda(data, Path(), c.plain);
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_FALSE(plain.out.empty());
    const Result spooled = Korveda(data, Path(), c.arguments);
    EXPECT_EQ(spooled.code, 0) << spooled.err;
    EXPECT_EQ(spooled.out, "");
    EXPECT_EQ(spooled.err, "");
    EXPECT_EQ(seen.Get("args"), c.args);
    EXPECT_EQ(seen.Get("job"), plain.out);
  }
}

TEST_F(PrintCommand, AJobLpCannotTakeEndsWithTheReasonAndExitCode1) {
  Install("/bin/cat > /dev/null\necho 'lp: Error - The printer or class does not exist.' >&2\nexit 1\n");
  const Result failed = Korveda(data, Path(), "print JB1.ACT --lp -d nowhere");
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "korveda: JB1.ACT: printer not ready: The printer or class does not exist.\n");
  // A queue without --lp is a mistake on the command line.
  const Result mistaken = Korveda(data, Path(), "print JB1.ACT -d office");
  EXPECT_EQ(mistaken.code, 2);
  EXPECT_NE(mistaken.err.find("print: -d QUEUE goes with --lp"), std::string::npos) << mistaken.err;
  EXPECT_FALSE(seen.Has("args"));
}

TEST_F(PrintCommand, TheCodePageOfTheEnvironmentIsTheOneOnOutputAndToLp) {
  const Result utf8 = Korveda(data, Path(), "print JB1.ACT");
  ASSERT_EQ(utf8.code, 0) << utf8.err;
  std::string expected = utf8.out;
  const std::string from = kAccented;
  const std::size_t at = expected.find(from);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, from.size(),
                   "Pr\x81"
                   "fung ? \x99lwanne");
  for (const char* arguments : {"print JB1.ACT", "print JB1.ACT --lp"}) {
    SCOPED_TRACE(arguments);
    const Result coded = Korveda(data, Path() + " KORVEDA_PRINT_ENCODING=CP437", arguments);
    EXPECT_EQ(coded.code, 0) << coded.err;
    EXPECT_EQ(std::string(arguments).find("--lp") == std::string::npos ? coded.out : seen.Get("job"), expected);
  }
  unlink((seen.path() + "/job").c_str());
  for (const char* arguments : {"print JB1.ACT", "print JB1.ACT --lp"}) {
    SCOPED_TRACE(arguments);
    const Result unknown = Korveda(data, Path() + " KORVEDA_PRINT_ENCODING=NO-SUCH-PAGE", arguments);
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err,
              "korveda: JB1.ACT: printer not ready: KORVEDA_PRINT_ENCODING names no code page known here: "
              "NO-SUCH-PAGE\n");
    EXPECT_FALSE(seen.Has("job"));
  }
}

// The process is gone, or a zombie waiting for a parent that never comes.
bool Gone(const std::string& pid) {
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// Ctrl-C while lp works: lp is ended with the program, so it cannot go on to
// print the part of the job it had read.
TEST_F(PrintCommand, InterruptedWhileLpWorksTheProgramEndsLpAndExitsWith130) {
  Install("echo $$ > DIR/pid.tmp\n/bin/mv DIR/pid.tmp DIR/pid\nexec /bin/sleep 600\n");
  const std::string path = bin.path() + ":/usr/bin:/bin";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(data.path().c_str()) != 0) _exit(120);
    setenv("PATH", path.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(KORVEDA_BINARY, "korveda", "print", "JB1.ACT", "--lp", static_cast<char*>(nullptr));
    _exit(121);
  }
  ASSERT_TRUE(WaitUntil([&] { return seen.Has("pid"); }));
  const std::string lp = Chomp(seen.Get("pid"));
  ASSERT_EQ(kill(child, SIGINT), 0);
  int status = 0;
  EXPECT_TRUE(WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(5)));
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(WaitUntil([&] { return Gone(lp); }, std::chrono::seconds(2))) << "lp " << lp << " still runs";
  if (!Gone(lp)) kill(std::stoi(lp), SIGKILL);
}

}  // namespace
}  // namespace korveda::testing
