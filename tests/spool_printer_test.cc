#include "console/spool_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "harness.h"

namespace korveda {
namespace {

using testing::ScratchDir;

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

  void InstallLp(const std::string& body) {
    bin.Put("lp", "#!/bin/sh\n" + body);
    chmod((bin.path() + "/lp").c_str(), 0755);
  }
  void InstallRecordingLp(int exit_code = 0) {
    std::string script = R"(for a in "$@"; do printf '%s\n' "$a"; done > DIR/args
printf '%s' "${LPDEST-unset}" > DIR/lpdest
out=$(/bin/readlink /proc/$$/fd/1); err=$(/bin/readlink /proc/$$/fd/2)
printf '%s' "$out" > DIR/stdout; printf '%s' "$err" > DIR/stderr
/bin/cat > DIR/job
echo 'request id is plotroom-7 (1 file(s))'
echo 'lp: chatter' >&2
exit )" + std::to_string(exit_code) +
                         "\n";
    for (std::size_t at = 0; (at = script.find("DIR/", at)) != std::string::npos; at += seen.path().size())
      script.replace(at, 3, seen.path());
    InstallLp(script);
  }
};

TEST_F(SpoolFixture, EachJobGoesToLpWholeWithTheFormatItNeeds) {
  struct Case {
    const char* what;
    std::string job;
    const char* args;
  };
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "Row " + std::to_string(i) + " of a long table that fills several pipes\r\n";
  const Case cases[] = {
      {"plain text with line ends and form feeds", "DECISION\r\n  1  Task\r\n\f", "-o\ndocument-format=text/plain\n"},
      {"condensed print codes", std::string("\x0f") + "narrow\r\n" + "\x12" + "\f", "-o\nraw\n"},
      {"an escape sequence",
       "\x1b"
       "E bold\r\n",
       "-o\nraw\n"},
      {"a tab is a control code too", "a\tb\r\n", "-o\nraw\n"},
      {"a job larger than a pipe holds", big, "-o\ndocument-format=text/plain\n"},
      {"UTF-8 text",
       "Gr\xc3\xb6\xc3\x9f"
       "e \xe2\x82\xac\r\n",
       "-o\ndocument-format=text/plain\n"},
  };
  InstallRecordingLp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpoolPrinter printer;
    printer.Send(c.job.substr(0, 3));
    printer.Send(c.job.substr(3));
    EXPECT_TRUE(printer.HasJob());
    EXPECT_TRUE(printer.EndJob());
    EXPECT_FALSE(printer.HasJob());
    EXPECT_EQ(seen.Get("job"), c.job);
    // No -d: the queue is the one LPDEST names, and lp saw it.
    EXPECT_EQ(seen.Get("args"), c.args);
    EXPECT_EQ(seen.Get("lpdest"), "plotroom");
    EXPECT_EQ(seen.Get("stdout"), "/dev/null");
    EXPECT_EQ(seen.Get("stderr"), "/dev/null");
  }
}

TEST_F(SpoolFixture, RawJobsAreThoseWithControlCodesOtherThanLineEndsAndFormFeeds) {
  EXPECT_FALSE(SpoolPrinter::IsRawJob("text\r\n\f"));
  EXPECT_FALSE(SpoolPrinter::IsRawJob("\xc3\xa9\x7f"));
  EXPECT_TRUE(SpoolPrinter::IsRawJob(std::string("a\0b", 3)));
  EXPECT_TRUE(SpoolPrinter::IsRawJob("\x0f"));
  EXPECT_TRUE(SpoolPrinter::IsRawJob("\x12"));
  EXPECT_TRUE(SpoolPrinter::IsRawJob("\x1f"));
}

TEST_F(SpoolFixture, JobsThatCannotBePrintedReportFalse) {
  enum class Lp { Missing, NotExecutable, Script };
  struct Case {
    const char* what;
    Lp lp;
    const char* script;
  };
  const Case cases[] = {
      {"no lp at all", Lp::Missing, ""},
      {"lp that is not executable", Lp::NotExecutable, "exit 0\n"},
      {"lp that fails after reading the job", Lp::Script, "/bin/cat > /dev/null\nexit 1\n"},
      {"lp that fails without reading", Lp::Script, "exit 2\n"},
      {"lp that ends well without reading the job", Lp::Script, "exit 0\n"},
  };
  const std::string big(1 << 20, 'x');  // far more than a pipe holds, so the writer meets a closed pipe
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((bin.path() + "/lp").c_str());
    if (c.lp != Lp::Missing) InstallLp(c.script);
    if (c.lp == Lp::NotExecutable) chmod((bin.path() + "/lp").c_str(), 0644);
    SpoolPrinter printer;
    printer.Send(big);
    EXPECT_FALSE(printer.EndJob());
    EXPECT_FALSE(printer.HasJob());  // the failed job is gone, the next one starts afresh
  }
  // Still alive after the closed pipes, and a working lp prints again.
  InstallRecordingLp();
  SpoolPrinter printer;
  printer.Send("after\r\n");
  EXPECT_TRUE(printer.EndJob());
  EXPECT_EQ(seen.Get("job"), "after\r\n");
}

TEST_F(SpoolFixture, AFailingExitCodeIsAFailureEvenWhenEverythingWasRead) {
  InstallRecordingLp(1);
  SpoolPrinter printer;
  printer.Send("page\r\n\f");
  EXPECT_FALSE(printer.EndJob());
  EXPECT_EQ(seen.Get("job"), "page\r\n\f");
}

}  // namespace
}  // namespace korveda
