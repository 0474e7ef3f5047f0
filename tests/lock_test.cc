// Two copies of the program on one data file: from a load, restore or save
// until the table is cleared, another file is loaded or the application is
// left, a copy holds the lock of that file and its backup; another copy that
// tries to load, restore, back up or save it is told "File access denied"
// and nothing on disk changes. The lock is a kernel lock on a hidden file
// beside the data file, so it dies with the process that holds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/file_lock.h"
#include "harness.h"
#include "real_program.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

const std::string kAbFile =
    CrLf({"  AB", "  1", "A1", "Held task", "JS", "KL", ".", "1/1/27", "Site", "5", "3", "1989"});
const std::string kCdFile =
    CrLf({"  CD", "  1", "C1", "Other task", "MN", "OP", ".", "2/2/27", "Yard", "6", "4", "1990"});

// A lock on a data file's lock file taken the way any other copy of the
// program takes it: an open file of its own with a kernel lock on it.
class ForeignLock {
 public:
  ForeignLock(const ScratchDir& dir, std::string_view data_name) {
    fd_ = open((dir.path() + "/" + LockFileName(data_name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    locked_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~ForeignLock() { Release(); }
  bool locked() const { return locked_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    locked_ = false;
  }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

// True when some open file other than a new one holds the data file's lock.
bool IsHeld(const ScratchDir& dir, std::string_view data_name) {
  const int fd = open((dir.path() + "/" + LockFileName(data_name)).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

// The menu area's part of a screen row.
std::string MenuLine(const Session& s, int row) {
  std::string line = s.Line(row).substr(0, 41);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

TEST(Lock, AFileAnotherCopyHoldsIsRefusedAndNothingIsTouched) {
  struct Case {
    const char* what;
    std::string before;  // at DECISION's main menu, before the operation
    std::string keys;    // the operation, up to its message
    int row;
    std::string busy;   // the text before the message
    std::string after;  // keys that follow the message, back to the main menu
  };
  const Case cases[] = {
      {"load", "", "FLAB<ret>", 23, "Loading data... ", " "},
      // The reference in other letters finds the same file, and so the same lock.
      {"load in other letters", "", "FLab<ret>", 23, "Loading data... ", " "},
      {"restore", "", "FRAB<ret>", 23, "Restoring data... ", " "},
      {"save under the held reference", "UONAB<ret>Mine<ret>", "FS", 22, "Saving data... ", " "},
      {"quit's save", "UONAB<ret>Mine<ret>", "Qy", 22, "Saving data... ", " "},
      {"clear's save", "UONAB<ret>Mine<ret>", "FCy", 22, "Saving data... ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.dir().Put("AB.ACT", kAbFile);
    s.dir().Put("AB.AXT", kCdFile);
    ForeignLock other(s.dir(), "AB.ACT");
    ASSERT_TRUE(other.locked());
    s.Run("D " + c.before);
    const std::string row5 = s.Line(5);
    s.Run(c.keys);
    EXPECT_EQ(MenuLine(s, c.row), c.busy + "File access denied");
    s.Run(c.after);
    // No backup question, the table as it was, and the application still open.
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
    EXPECT_EQ(s.Line(5), row5);
    EXPECT_EQ(s.dir().AllNames(), (Names{".AB.ACT.lock", "AB.ACT", "AB.AXT"}));
    EXPECT_EQ(s.dir().Get("AB.ACT"), kAbFile);
    EXPECT_EQ(s.dir().Get("AB.AXT"), kCdFile);
    EXPECT_EQ(s.dir().Get(".AB.ACT.lock"), "");

    // Once the other copy has let go, the same keys do their work.
    other.Release();
    s.Run(c.keys);
    EXPECT_EQ(MenuLine(s, c.row), c.busy + "Succesful");
  }
}

TEST(Lock, TheLockLastsFromALoadRestoreOrSaveUntilAClearAnotherLoadOrLeaving) {
  Session s;
  s.dir().Put("AB.ACT", kAbFile);
  s.dir().Put("AB.AXT", kAbFile);
  s.dir().Put("CD.ACT", kCdFile);
  ASSERT_EQ(chmod((s.dir().path() + "/CD.ACT").c_str(), 0660), 0);
  struct Step {
    const char* what;
    std::string keys;
    Names held;  // of AB.ACT, CD.ACT, XY.ACT, ZZ.ACT, None.ACT
  };
  const Step steps[] = {
      {"the application's first page", "D ", {}},
      {"a load", "FLAB<ret> n", {"AB.ACT"}},
      {"a load of a missing file keeps the loaded one's", "FLZZ<ret> ", {"AB.ACT"}},
      {"a load of another file", "FLCD<ret> n", {"CD.ACT"}},
      {"a clear", "FCn", {}},
      {"a restore", "FRAB<ret> n", {"AB.ACT"}},
      {"a backup after a load", "FLAB<ret> y ", {"AB.ACT"}},
      {"a save under a new reference", "UONXY<ret>New<ret>FS ", {"XY.ACT"}},
      {"leaving the application", "Qn", {}},
      {"a save of a fresh table", "D FS ", {"None.ACT"}},
      {"leaving after it", "Qn", {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    s.Run(step.keys);
    Names held;
    for (const char* name : {"AB.ACT", "CD.ACT", "XY.ACT", "ZZ.ACT", "None.ACT"})
      if (IsHeld(s.dir(), name)) held.push_back(name);
    EXPECT_EQ(held, step.held);
  }
  // Every lock file is empty and private to nobody: the data file's mode, or 0644.
  const mode_t mask = umask(0);
  umask(mask);
  const std::map<std::string, mode_t> modes = {
      {".AB.ACT.lock", 0644}, {".CD.ACT.lock", 0660}, {".XY.ACT.lock", 0644}, {".None.ACT.lock", 0644}};
  for (const auto& [name, mode] : modes) {
    SCOPED_TRACE(name);
    struct stat info {};
    ASSERT_EQ(stat((s.dir().path() + "/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode & ~mask);
    EXPECT_EQ(info.st_size, 0);
  }
}

// The lock's system calls answering as a file system or another user's lock
// file would; every other call is the real one.
class LockCalls : public SysCalls {
 public:
  /// errno for each open of a lock file for writing, in turn (0: the real call).
  std::vector<int> open_errors;
  /// errno for each lock, in turn (0: the real call).
  std::vector<int> lock_errors;
  std::vector<short> lock_types;

  int OpenLockFile(const char* path, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) == O_RDWR && !open_errors.empty()) {
      const int err = open_errors.front();
      open_errors.erase(open_errors.begin());
      if (err != 0) {
        errno = err;
        return -1;
      }
    }
    return SysCalls::OpenLockFile(path, flags, mode);
  }
  int SetLock(int fd, short type) override {
    lock_types.push_back(type);
    if (!lock_errors.empty()) {
      const int err = lock_errors.front();
      lock_errors.erase(lock_errors.begin());
      if (err != 0) {
        errno = err;
        return -1;
      }
    }
    return SysCalls::SetLock(fd, type);
  }
};

// Where no lock can be had (a directory that takes no new file, a file
// system without locks) the file operations go on unguarded; a lock that is
// busy by the backup refuses the backup.
TEST(Lock, WithoutALockTheOperationsGoOnAndABusyOneRefusesTheBackup) {
  struct Case {
    const char* what;
    std::vector<int> open_errors, lock_errors;
    std::string load, backup, save;
  };
  const Case cases[] = {
      {"a read-only file system", {EROFS, EROFS, EROFS}, {}, "Succesful", "Succesful", "Succesful"},
      {"a full disk", {ENOSPC, ENOSPC, ENOSPC}, {}, "Succesful", "Succesful", "Succesful"},
      {"no locks on this file system", {}, {ENOLCK, ENOLCK, ENOLCK}, "Succesful", "Succesful", "Succesful"},
      {"no open-file locks in this kernel", {}, {EINVAL, EINVAL, EINVAL}, "Succesful", "Succesful", "Succesful"},
      {"another copy takes the lock after the load",
       {},
       {ENOLCK, EAGAIN},
       "Succesful",
       "File access denied",
       "Succesful"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LockCalls sys;
    sys.open_errors = c.open_errors;
    sys.lock_errors = c.lock_errors;
    Session s({2026, 12, 22}, sys);
    s.dir().Put("AB.ACT", kAbFile);
    s.Run("D FLAB<ret>");
    EXPECT_EQ(MenuLine(s, 23), "Loading data... " + c.load);
    s.Run(" y");
    EXPECT_EQ(MenuLine(s, 22), "Backing up data... " + c.backup);
    EXPECT_EQ(s.dir().Names(), c.backup == "Succesful" ? Names{"AB.AXT"} : Names{"AB.ACT"});
    s.Run(" FS");
    EXPECT_EQ(MenuLine(s, 22), "Saving data... " + c.save);
    s.Run(" ");
    EXPECT_EQ(s.dir().Names(), c.backup == "Succesful" ? (Names{"AB.ACT", "AB.AXT"}) : Names{"AB.ACT"});
    EXPECT_NE(s.dir().Get("AB.ACT").find("\r\nHeld task"), std::string::npos);
  }
}

// A lock file that this user may only read (another user's) is locked for
// reading: it keeps out a copy that wants to write, and the load goes on.
TEST(Lock, ALockFileThatMayOnlyBeReadTakesAReadLock) {
  LockCalls sys;
  sys.open_errors = {EACCES};
  Session s({2026, 12, 22}, sys);
  s.dir().Put("AB.ACT", kAbFile);
  s.dir().Put(".AB.ACT.lock", "");
  s.Run("D FLAB<ret>");
  EXPECT_EQ(MenuLine(s, 23), "Loading data... Succesful");
  EXPECT_EQ(sys.lock_types, std::vector<short>{F_RDLCK});
  EXPECT_TRUE(IsHeld(s.dir(), "AB.ACT"));
}

// ---------------------------------------------------------------- the real program

// DECISION's main menu after the help page, from the suite menu.
void EnterDecision(ProgramPane& pane) {
  ASSERT_TRUE(pane.WaitForLine(21, "    MAIN MENU"));
  pane.Keys("d");
  ASSERT_TRUE(pane.WaitForLine(16, "    Press any key to continue..."));
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU"));
}

void Load(ProgramPane& pane, const std::string& reference) {
  pane.Keys("f l");
  pane.Type(reference);
  pane.Keys("Enter");
}

std::string Dump(ProgramPane& pane) { return ::testing::PrintToString(pane.Screen()); }

TEST(LockRealProgram, ASecondCopyIsRefusedUntilTheFirstLeavesAndAKilledCopyHoldsNothing) {
  ASSERT_FALSE(TmuxPath().empty()) << "tmux is needed for this test and could not be installed (apt-get install tmux)";
  ScratchDir files;
  const std::string dir = files.path();
  files.Put("AB.ACT", kAbFile);
  auto first = std::make_unique<ProgramPane>(ProgramPane::Options().In(dir));
  ProgramPane second(ProgramPane::Options().In(dir));

  EnterDecision(*first);
  Load(*first, "AB");
  ASSERT_TRUE(first->WaitForLine(23, "Loading data... Succesful")) << Dump(*first);
  first->Keys("x n");
  ASSERT_TRUE(first->WaitForLine(5, "  1 A1  Held task")) << Dump(*first);

  // The second copy may neither load the file nor save over it.
  EnterDecision(second);
  Load(second, "AB");
  ASSERT_TRUE(second.WaitForLine(23, "Loading data... File access denied")) << Dump(second);
  second.Keys("x");
  ASSERT_TRUE(second.WaitForLine(21, "MAIN MENU")) << Dump(second);
  EXPECT_EQ(second.Screen()[4].substr(0, 5), "  1 .");
  second.Keys("u o n");
  second.Type("AB");
  second.Keys("Enter");
  second.Type("Other copy");
  second.Keys("Enter f s");
  ASSERT_TRUE(second.WaitForLine(22, "Saving data... File access denied")) << Dump(second);
  second.Keys("x");
  EXPECT_EQ(files.Get("AB.ACT"), kAbFile);

  // The first copy leaves DECISION: the second may load the file now.
  first->Keys("q");
  ASSERT_TRUE(first->WaitForLine(22, "Save data (y/n)?")) << Dump(*first);
  first->Keys("n");
  ASSERT_TRUE(first->WaitForLine(21, "    MAIN MENU")) << Dump(*first);
  Load(second, "AB");
  ASSERT_TRUE(second.WaitForLine(23, "Loading data... Succesful")) << Dump(second);
  second.Keys("x n");
  ASSERT_TRUE(second.WaitForLine(5, "  1 A1  Held task")) << Dump(second);

  // The first copy ends; the second, holding the file, is killed outright.
  first->Keys("q");
  ASSERT_TRUE(first->WaitForLine(24, "    Press any key")) << Dump(*first);
  first->Keys("x");
  ASSERT_EQ(first->ExitCode(), 0);
  first.reset();
  const std::optional<pid_t> program = FindProgram(dir);
  ASSERT_TRUE(program.has_value());
  ASSERT_EQ(kill(*program, SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] { return !FindProgram(dir).has_value(); }));

  // No lock outlives its process: a third copy loads the file at once.
  ProgramPane third(ProgramPane::Options().In(dir));
  EnterDecision(third);
  Load(third, "AB");
  ASSERT_TRUE(third.WaitForLine(23, "Loading data... Succesful")) << Dump(third);
  EXPECT_EQ(files.Get("AB.ACT"), kAbFile);
  // The second copy's renamed table, unsaved when it loaded AB, went to a rescue file.
  EXPECT_EQ(files.AllNames(), (Names{".AB.ACT.lock", "AB.ACT", "AB.ACT.save"}));
}

}  // namespace
}  // namespace korveda::testing
