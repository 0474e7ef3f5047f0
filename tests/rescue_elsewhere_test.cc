// Unsaved work whose rescue file cannot be written beside the data file (a
// full disk, a read-only or deleted directory) goes to $HOME, and then to
// $TMPDIR (or /tmp), still new with mode 0600; once the terminal is given
// back, one line on standard error says where it went, or that it could not
// be written anywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "endable_session.h"
#include "real_program.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

// New files cannot be made in the blocked directories: each fails with its errno.
class BlockedDirectories : public SysCalls {
 public:
  // Each key is a directory path without a trailing slash, each value the errno that creating a
  // file under it reports. While the map is empty, nothing is refused.
  std::map<std::string, int> blocked;

  int Open(const char* path, int flags, mode_t mode) override {
    // An open without O_CREAT passes through, so files already in a blocked directory can still be
    // read.
    if (flags & O_CREAT) {
      const std::string file = path;
      // The slash is part of the comparison: blocking /tmp/a refuses /tmp/a/x but not /tmp/ab/x.
      // Matching is by spelling, so a relative path to the same place would not be caught.
      for (const auto& [directory, err] : blocked)
        if (file.compare(0, directory.size() + 1, directory + "/") == 0) {
          errno = err;
          return -1;
        }
    }
    return SysCalls::Open(path, flags, mode);
  }
};

// The permission bits of the name itself: lstat does not follow a link. A name that cannot be
// examined gives 0, which fails the comparison with 0600.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The first row's reference in a rescue file, as typed.
std::string FirstReference(const std::string& bytes) {
  FileContents contents;
  // The row count is checked before rows[0] is touched. The marker differs from any reference
  // typed here, so a damaged rescue shows up as a plain mismatch.
  if (!ReadDataFile(DecisionProfile(), bytes, contents) || contents.row_count < 1) return "<not a data file>";
  std::string text = contents.rows[0].text[0];
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Runs a session in process against three directories and lists each of them afterwards, so a file
// left behind in a directory that failed is noticed as well as a missing rescue.
TEST(RescueElsewhere, EachDirectoryThatFailsHandsTheWorkOnAndTheNoteSaysWhereItWent) {
  enum Where { kData, kHome, kTemporary, kNowhere };
  struct Case {
    const char* what;
    // Places not listed here accept new files.
    std::map<Where, int> blocked;
    Names home_before;  // rescue files already in $HOME
    Where where;
    const char* name;
  };
  // In the third case the data directory refuses and home already holds None.ACT.save, so the work
  // stays at home under the next number instead of moving on to the temporary directory.
  const Case cases[] = {
      {"beside the data file", {}, {}, kData, "None.ACT.save"},
      {"a full disk", {{kData, ENOSPC}}, {}, kHome, "None.ACT.save"},
      {"a read-only directory, a taken name at home", {{kData, EROFS}}, {"None.ACT.save"}, kHome, "None.ACT.save.1"},
      {"a deleted directory and a home that takes nothing",
       {{kData, ENOENT}, {kHome, EACCES}},
       {},
       kTemporary,
       "None.ACT.save"},
      {"nowhere at all", {{kData, EROFS}, {kHome, EROFS}, {kTemporary, ENOSPC}}, {}, kNowhere, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir home, temporary;
    for (const std::string& name : c.home_before) home.Put(name, "an earlier rescue");
    BlockedDirectories sys;
    EndableSession s(sys);
    // kNowhere has no entry, so at() would throw for it; that case must leave the loop before its
    // path is built.
    const std::map<Where, std::string> paths = {
        {kData, s.dir().path()}, {kHome, home.path()}, {kTemporary, temporary.path()}};
    // The session's own directory is known only once the session exists, so the blocks are set
    // here, before the first key.
    for (const auto& [where, err] : c.blocked) sys.blocked[paths.at(where)] = err;
    s.platform().rescue_directories = {home.path(), temporary.path()};
    s.Run("D UR1<ret>Q9<ret>");
    ASSERT_TRUE(s.EndInput());

    // A directory that failed must hold just what it held before. The rescue goes last because
    // None.ACT.save.1 sorts after None.ACT.save.
    std::map<Where, Names> expected = {{kData, {}}, {kHome, c.home_before}, {kTemporary, {}}};
    if (c.where != kNowhere) expected[c.where].push_back(c.name);
    EXPECT_EQ(s.dir().Names(), expected[kData]);
    EXPECT_EQ(home.Names(), expected[kHome]);
    EXPECT_EQ(temporary.Names(), expected[kTemporary]);
    for (const std::string& name : c.home_before) EXPECT_EQ(home.Get(name), "an earlier rescue");
    if (c.where == kNowhere) {
      EXPECT_EQ(s.platform().notes, Names{"unsaved DECISION data could not be written anywhere (tried " +
                                          s.dir().path() + ", " + home.path() + ", " + temporary.path() + ")"});
      continue;
    }
    const std::string path = paths.at(c.where) + "/" + c.name;
    // Exactly one note is expected, even when other directories were tried first.
    EXPECT_EQ(s.platform().notes, Names{"unsaved DECISION data written to " + path});
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(FirstReference(ReadFile(path)), "Q9");
  }
}

TEST(RescueElsewhere, NothingUnsavedLeavesNoNote) {
  EndableSession s;
  ScratchDir home;
  s.platform().rescue_directories = {home.path()};
  // FS saves and the blank answers its pause, so the change is already in None.ACT when the input
  // ends.
  s.Run("D UR1<ret>Q9<ret>FS ");
  ASSERT_TRUE(s.EndInput());
  EXPECT_TRUE(s.platform().notes.empty());
  EXPECT_EQ(s.dir().Names(), Names{"None.ACT"});
  EXPECT_TRUE(home.Names().empty());
}

// The real program, told to end while its working directory is gone: the
// work lands in $HOME or $TMPDIR and standard error says so after the
// terminal is restored.
TEST(RescueElsewhere, TheRealProgramInADeletedDirectoryRescuesElsewhereAndSaysWhere) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  enum Where { kData, kHome, kTemporary, kNowhere };
  struct Case {
    const char* what;
    bool delete_directory, home_exists, temporary_exists;
    Where where;
  };
  const Case cases[] = {
      {"a directory that is still there", false, true, true, kData},
      {"a deleted directory", true, true, true, kHome},
      {"a deleted directory and no home", true, false, true, kTemporary},
      {"nowhere to go", true, false, false, kNowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir data, home_dir, temporary_dir;
    // The variable stays set but names a missing subdirectory, so the message can still quote it
    // and the scratch parent can be checked for stray files.
    const std::string home = home_dir.path() + (c.home_exists ? "" : "/missing");
    const std::string temporary = temporary_dir.path() + (c.temporary_exists ? "" : "/missing");
    ProgramPane pane(ProgramPane::Options()
                         .With("LC_ALL=C.UTF-8 HOME=" + Quote(home) + " TMPDIR=" + Quote(temporary))
                         .In(data.path())
                         .CaptureStderr());
    ASSERT_TRUE(pane.WaitForLine(21, "    MAIN MENU"));
    pane.Keys("d");
    ASSERT_TRUE(pane.WaitForLine(16, "    Press any key to continue..."));
    pane.Keys("x u r");
    pane.Type("1");
    pane.Keys("Enter");
    pane.Type("Q9");
    pane.Keys("Enter");
    // The row and the menu must both be back before the signal is sent; sent sooner, it could
    // arrive before the entry was taken, with nothing to rescue.
    ASSERT_TRUE(pane.WaitForLine(5, "  1 Q9")) << ::testing::PrintToString(pane.Screen());
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU"));
    const std::optional<pid_t> program = FindProgram(data.path());
    ASSERT_TRUE(program.has_value());
    if (c.delete_directory) {
      // rmdir removes only an empty directory, so its success also shows that the program had
      // written nothing there yet.
      ASSERT_EQ(rmdir(data.path().c_str()), 0);
    }
    ASSERT_EQ(kill(*program, SIGHUP), 0);
    // With SIGHUP being 1, this is 129, the status a shell reports for a program ended by that
    // signal.
    ASSERT_EQ(pane.ExitCode(), 128 + SIGHUP);

    if (c.where == kNowhere) {
      // Linux adds " (deleted)" to the name of a process's working directory once it has been
      // removed.
      EXPECT_EQ(pane.Stderr(), "korveda: unsaved DECISION data could not be written anywhere (tried " + data.path() +
                                   " (deleted), " + home + ", " + temporary + ")\n");
      continue;
    }
    const std::string directory = c.where == kData ? data.path() : c.where == kHome ? home : temporary;
    const std::string path = directory + "/None.ACT.save";
    EXPECT_EQ(pane.Stderr(), "korveda: unsaved DECISION data written to " + path + "\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(FirstReference(ReadFile(path)), "Q9");
    // Each side is true when the work went elsewhere: for kHome the temporary directory must be
    // empty and home must not, and for kData both must be empty.
    EXPECT_EQ(temporary_dir.AllNames().empty(), c.where != kTemporary);
    EXPECT_EQ(home_dir.AllNames().empty(), c.where != kHome);
  }
}

}  // namespace
}  // namespace korveda::testing
