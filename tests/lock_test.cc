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

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_lock.h"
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

TEST(Lock, AFileAnotherCopyHoldsIsRefusedAndNothingIsTouched) {
  struct Case {
    const char* what;
    std::string before;  // at DECISION's main menu, before the operation
    std::string keys;    // the operation, up to its message
    int row;
    std::string busy;   // the text before the message
    std::string after;  // keys that follow the message, back to the main menu
    std::string yes;    // the answer a save of a new table over the file needs, once it may
  };
  const Case cases[] = {
      {"load", "", "FLAB<ret>", 23, "Loading data... ", " ", ""},
      // The reference in other letters finds the same file, and so the same lock.
      {"load in other letters", "", "FLab<ret>", 23, "Loading data... ", " ", ""},
      {"restore", "", "FRAB<ret>", 23, "Restoring data... ", " ", ""},
      {"save under the held reference", "UONAB<ret>Mine<ret>", "FS", 22, "Saving data... ", " ", "y"},
      {"quit's save", "UONAB<ret>Mine<ret>", "Qy", 22, "Saving data... ", " ", "y"},
      {"clear's save", "UONAB<ret>Mine<ret>", "FCy", 22, "Saving data... ", " ", "y"},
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
    s.Run(c.keys + c.yes);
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
    // A lock file is there only while its lock is held: none for the
    // missing ZZ, none left of a lock let go.
    Names lock_files;
    for (const std::string& name : held) lock_files.push_back(LockFileName(name));
    Names present;
    for (const std::string& name : s.dir().AllNames())
      if (IsLockFileName(name)) present.push_back(name);
    EXPECT_EQ(present, lock_files);
  }
  EXPECT_EQ(s.dir().AllNames(), (Names{"AB.AXT", "CD.ACT", "None.ACT", "XY.ACT"}));
}

// While held, the lock file names its holder on one line, and takes the data
// file's group and read and write bits whatever the umask: whoever may write
// the data file may lock it.
TEST(Lock, TheLockFileNamesItsHolderAndTakesTheDataFilesGroupAndMode) {
  Session s;
  s.dir().Put("AB.ACT", kAbFile);
  s.dir().Put("CD.ACT", kCdFile);
  const std::string cd = s.dir().path() + "/CD.ACT";
  ASSERT_EQ(chmod(cd.c_str(), 0660), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(cd.c_str(), 0, 60000), 0);
  }
  const mode_t mask = umask(077);
  s.Run("D FLAB<ret> n");
  struct stat info {};
  ASSERT_EQ(stat((s.dir().path() + "/.AB.ACT.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  s.Run("FLCD<ret> n");
  umask(mask);
  ASSERT_EQ(stat((s.dir().path() + "/.CD.ACT.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  if (root) {
    EXPECT_EQ(info.st_gid, 60000u);
  }
  const std::string line = s.dir().Get(".CD.ACT.lock");
  const std::string pid = "(pid " + std::to_string(getpid()) + ") since ";
  EXPECT_NE(line.find(" on "), std::string::npos) << line;
  EXPECT_NE(line.find(pid), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(" UTC\n")) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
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

// A file system that refuses to create a name that is there (as some say
// EACCES before EEXIST) does not make a copy go on unlocked past a holder.
TEST(Lock, ACreateRefusedWhereTheLockFileIsThereStillMeetsItsHolder) {
  LockCalls sys;
  sys.open_errors = {EACCES};
  Session s({2026, 12, 22}, sys);
  s.dir().Put("AB.ACT", kAbFile);
  ForeignLock other(s.dir(), "AB.ACT");
  ASSERT_TRUE(other.locked());
  s.Run("D FLAB<ret>");
  EXPECT_EQ(MenuLine(s, 23), "Loading data... File access denied");
  EXPECT_TRUE(sys.open_errors.empty());
}

// A copy that opened the lock file just before its holder let go (and
// removed it) and another copy made a new one: once it has its lock, it finds
// that the name leads elsewhere and locks the file that is there now, so that
// two copies never hold locks on two files of one name.
TEST(Lock, ALockOnAFileNoLongerAtItsNameIsTakenAgainOnTheFileThere) {
  class Replaced : public SysCalls {
   public:
    std::string path;
    int replaced = 0;
    int SetLock(int fd, short type) override {
      if (replaced++ == 0) {
        // The holder's release and a new copy's lock file, between this
        // copy's open and its lock.
        unlink(path.c_str());
        const int other = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (other >= 0) close(other);
      }
      return SysCalls::SetLock(fd, type);
    }
  };
  ScratchDir dir;
  dir.Put("AB.ACT", kAbFile);
  Replaced sys;
  sys.path = dir.path() + "/.AB.ACT.lock";
  FileSystem files(dir.path(), sys);
  FileLock lock;
  ASSERT_EQ(lock.Take(files, "AB.ACT"), kOk);
  EXPECT_EQ(sys.replaced, 2);
  EXPECT_TRUE(IsHeld(dir, "AB.ACT"));
  EXPECT_NE(dir.Get(".AB.ACT.lock").find("(pid " + std::to_string(getpid()) + ")"), std::string::npos);
  lock.Release();
  EXPECT_EQ(dir.AllNames(), Names{"AB.ACT"});
}

// An export's output under a name: no lock file is made where no copy ever
// locked that name; where one is there, a free lock is taken and a held one
// refuses, and the look at the name goes through the system-call seam.
TEST(Lock, AnOutputTakesALockOnlyWhereALockFileIsThere) {
  class Counting : public SysCalls {
   public:
    int looks = 0;
    int LstatLockFile(const char* path, struct stat* info) override {
      ++looks;
      return SysCalls::LstatLockFile(path, info);
    }
  };
  ScratchDir dir;
  Counting sys;
  FileSystem files(dir.path(), sys);
  {
    FileLock lock;
    EXPECT_EQ(lock.TakeIfLocked(files, "OUT.ACT"), kOk);
    EXPECT_FALSE(lock.Holds(files, "OUT.ACT"));
    EXPECT_EQ(dir.AllNames(), Names{});
    EXPECT_GE(sys.looks, 1);
  }
  {
    ForeignLock other(dir, "OUT.ACT");
    ASSERT_TRUE(other.locked());
    FileLock lock;
    EXPECT_EQ(lock.TakeIfLocked(files, "OUT.ACT"), kAccessDenied);
    EXPECT_FALSE(lock.Holds(files, "OUT.ACT"));
    other.Release();
    EXPECT_EQ(lock.TakeIfLocked(files, "OUT.ACT"), kOk);
    EXPECT_TRUE(lock.Holds(files, "OUT.ACT"));
  }
}

// The lock file's own calls, each failing in turn with the errors a disk or
// a file system gives: the load goes on with a lock, goes on without one, or
// is refused with "File access denied"; the data file is untouched, no
// descriptor is left open, and once the table is cleared no lock file is
// left, but where the failing call was the release's own look or removal.
TEST(Lock, EachOfTheLockFilesCallsFailsInTurn) {
  class LockFaults : public SysCalls {
   public:
    int fail_at = 0;  // 1-based, among the lock file's calls; 0: none
    int err = 0;
    std::vector<std::string> calls;
    bool Fails(const char* what) {
      calls.emplace_back(what);
      if (static_cast<int>(calls.size()) != fail_at) return false;
      errno = err;
      return true;
    }
    int OpenLockFile(const char* path, int flags, mode_t mode) override {
      return Fails("open") ? -1 : SysCalls::OpenLockFile(path, flags, mode);
    }
    int SetLock(int fd, short type) override { return Fails("lock") ? -1 : SysCalls::SetLock(fd, type); }
    int CloseLockFile(int fd) override {
      const int result = SysCalls::CloseLockFile(fd);
      return Fails("close") ? -1 : result;
    }
    int FstatLockFile(int fd, struct stat* info) override {
      return Fails("fstat") ? -1 : SysCalls::FstatLockFile(fd, info);
    }
    int LstatLockFile(const char* path, struct stat* info) override {
      return Fails("lstat") ? -1 : SysCalls::LstatLockFile(path, info);
    }
    int UnlinkLockFile(const char* path) override { return Fails("unlink") ? -1 : SysCalls::UnlinkLockFile(path); }
    int FchownLockFile(int fd, uid_t owner, gid_t group) override {
      return Fails("fchown") ? -1 : SysCalls::FchownLockFile(fd, owner, group);
    }
    int FchmodLockFile(int fd, mode_t mode) override {
      return Fails("fchmod") ? -1 : SysCalls::FchmodLockFile(fd, mode);
    }
    int WriteLockFile(int fd, std::string_view text) override {
      return Fails("write") ? -1 : SysCalls::WriteLockFile(fd, text);
    }
    int AccessForLock(const char* path, int mode) override {
      return Fails("access") ? -1 : SysCalls::AccessForLock(path, mode);
    }
  };
  auto open_descriptors = [] { return DirectoryNames("/proc/self/fd").size(); };
  struct Run {
    std::string load;
    Names names;
    std::string data;
    std::vector<std::string> calls;
  };
  auto run = [](LockFaults& sys) {
    Run out;
    Session s({2026, 12, 22}, sys);
    s.dir().Put("AB.ACT", kAbFile);
    s.Run("D FLAB<ret>");
    out.load = MenuLine(s, 23);
    s.Run(" n FCn");
    out.names = s.dir().AllNames();
    out.data = s.dir().Get("AB.ACT");
    out.calls = sys.calls;
    return out;
  };
  LockFaults clean;
  const Run expected = run(clean);
  ASSERT_EQ(expected.load, "Loading data... Succesful");
  ASSERT_EQ(expected.names, Names{"AB.ACT"});
  const std::size_t before = open_descriptors();
  for (std::size_t n = 1; n <= expected.calls.size(); ++n)
    for (const int err : {EIO, EACCES, ENOSPC}) {
      SCOPED_TRACE(expected.calls[n - 1] + " #" + std::to_string(n) + " fails with " + std::to_string(err));
      LockFaults sys;
      sys.fail_at = static_cast<int>(n);
      sys.err = err;
      const Run got = run(sys);
      EXPECT_TRUE(got.load == "Loading data... Succesful" || got.load == "Loading data... File access denied")
          << got.load;
      EXPECT_EQ(got.data, kAbFile);
      const std::string& failed = expected.calls[n - 1];
      const bool release = n > expected.calls.size() - 3;  // the release's look, removal and close
      // A lock refused as held (EACCES is how some systems say so) leaves the
      // file to the holder that would remove it.
      const bool held = failed == "lock" && err == EACCES;
      if (!held && !(release && (failed == "lstat" || failed == "unlink"))) {
        EXPECT_EQ(got.names, Names{"AB.ACT"});
      }
      EXPECT_EQ(open_descriptors(), before) << "a descriptor was left open";
    }
}

// Something other than a lock file at the lock file's name never lets a copy
// go on unlocked: a link (whose target is untouched), a directory, a FIFO, a
// second name of another file. The load is refused and nothing changes.
TEST(Lock, SomethingPlantedAtTheLockFilesNameRefusesTheLoad) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&, const std::string&)> plant;
  };
  const Case cases[] = {
      {"a link to a file",
       [](const ScratchDir&, const std::string& at) { ASSERT_EQ(symlink("victim", at.c_str()), 0); }},
      {"a link to nowhere",
       [](const ScratchDir&, const std::string& at) { ASSERT_EQ(symlink("absent", at.c_str()), 0); }},
      {"a directory", [](const ScratchDir&, const std::string& at) { ASSERT_EQ(mkdir(at.c_str(), 0777), 0); }},
      {"a FIFO", [](const ScratchDir&, const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
      {"a second name of a file",
       [](const ScratchDir& dir, const std::string& at) {
         ASSERT_EQ(link((dir.path() + "/victim").c_str(), at.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.dir().Put("AB.ACT", kAbFile);
    s.dir().Put("victim", "untouched");
    const std::string at = s.dir().path() + "/.AB.ACT.lock";
    c.plant(s.dir(), at);
    struct stat before {};
    ASSERT_EQ(lstat(at.c_str(), &before), 0);
    s.Run("D FLAB<ret>");
    EXPECT_EQ(MenuLine(s, 23), "Loading data... File access denied");
    s.Run(" ");
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
    EXPECT_EQ(s.dir().Get("victim"), "untouched");
    EXPECT_EQ(s.dir().Get("AB.ACT"), kAbFile);
    EXPECT_FALSE(s.dir().Has("absent"));
    struct stat after {};
    ASSERT_EQ(lstat(at.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

// The copy that is refused is told, on the line under the message, who holds
// the lock: the lock file's owner (root, who runs this), with the host and
// process of its line only where the line names that owner; its control
// characters are blanks, and the line is cut to the window.
TEST(Lock, ARefusedCopyIsToldWhoHoldsTheLock) {
  struct Case {
    const char* what;
    std::string line;
    std::string shown;
  };
  const Case cases[] = {
      {"a holder line", "root on host1 (pid 4711) since 2026-12-25 10:00:00 UTC\n", "held by root on host1 (pid 4711)"},
      {"control characters",
       "root on h\x1b]0;x\x07st\r\xc2\x9b"
       "1 (pid 1) since x\nmore\n",
       "held by root on h ]0;x st  1 (pid 1)"},
      {"a long host", "root on " + std::string(60, 'h') + " (pid 2) since x\n",
       "held by root on " + std::string(25, 'h')},
      // A line that names another user than the file's owner says nothing.
      {"another user's name", "nobody on vm (pid 1) since x\n", "held by root"},
      {"a name that only begins as the owner's", "rooted on vm (pid 1)\n", "held by root"},
      {"an empty file", "", "held by root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.dir().Put("AB.ACT", kAbFile);
    ForeignLock other(s.dir(), "AB.ACT");
    ASSERT_TRUE(other.locked());
    s.dir().Put(".AB.ACT.lock", c.line);
    s.Run("D FLAB<ret>");
    EXPECT_EQ(MenuLine(s, 23), "Loading data... File access denied");
    EXPECT_EQ(MenuLine(s, 24), c.shown);
    s.Run(" UONAB<ret>Mine<ret>FS");
    EXPECT_EQ(MenuLine(s, 22), "Saving data... File access denied");
    EXPECT_EQ(MenuLine(s, 23), c.shown);
    s.Run(" ");
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
    EXPECT_EQ(s.dir().Get("AB.ACT"), kAbFile);
  }
}

// ---------------------------------------------------------------- the real program

void Load(ProgramPane& pane, const std::string& reference) {
  pane.Keys("f l");
  pane.Type(reference);
  pane.Keys("Enter");
}

std::string Dump(ProgramPane& pane) { return ::testing::PrintToString(pane.Screen()); }

TEST(LockRealProgram, ASecondCopyIsRefusedUntilTheFirstLeavesAndAKilledCopyHoldsNothing) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ScratchDir files;
  const std::string dir = files.path();
  files.Put("AB.ACT", kAbFile);
  auto first = std::make_unique<ProgramPane>(ProgramPane::Options().In(dir));
  ProgramPane second(ProgramPane::Options().In(dir));

  ASSERT_TRUE(EnterDecision(*first));
  Load(*first, "AB");
  ASSERT_TRUE(first->WaitForLine(23, "Loading data... Succesful")) << Dump(*first);
  first->Keys("x n");
  ASSERT_TRUE(first->WaitForLine(5, "  1 A1  Held task")) << Dump(*first);

  // The second copy may neither load the file nor save over it.
  ASSERT_TRUE(EnterDecision(second));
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
  ASSERT_TRUE(EnterDecision(third));
  Load(third, "AB");
  ASSERT_TRUE(third.WaitForLine(23, "Loading data... Succesful")) << Dump(third);
  EXPECT_EQ(files.Get("AB.ACT"), kAbFile);
  // The second copy's renamed table, unsaved when it loaded AB, went to a rescue file.
  EXPECT_EQ(files.AllNames(), (Names{".AB.ACT.lock", "AB.ACT", "AB.ACT.save"}));
}

}  // namespace
}  // namespace korveda::testing
