/*
 * Runs FileSystem against real files and checks what it leaves behind. The tests that touch files
 * make a fresh ScratchDir, put files, links or devices there, call FileSystem, and then look at
 * the result code and, where it matters, at the names, bytes, modes and owners. Where the real
 * system cannot easily be made to answer as a test needs, a class derived from SysCalls or
 * FaultSys is passed in and changes or records single calls. Several tests walk a table of cases,
 * each with a function that builds its directory. The tests count on /proc, and one of them has to
 * run as root.
 */
#include "files/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fault_sys.h"
#include "harness.h"

namespace korveda {
namespace {

TEST(FileSystem, ErrnoValuesMapOntoTheResultCodes) {
  const std::pair<int, int> read_cases[] = {
      {ENOENT, kFileNotFound},    {ENOTDIR, kPathNotFound},  {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
      {EACCES, kAccessDenied},    {EPERM, kAccessDenied},    {EROFS, kAccessDenied},      {EISDIR, kAccessDenied},
      {ENOMEM, kNotEnoughMemory}, {ENOSPC, kDiskWriteError}, {ELOOP, kUnexpectedError},   {EIO, kUnexpectedError},
      {ENXIO, kAccessDenied},
  };
  for (auto [err, code] : read_cases) EXPECT_EQ(CodeFromErrno(err), code) << err;
  // The second argument replaces the code for an errno that has none of its own: EIO alone gives
  // kUnexpectedError, as in the table above.
  EXPECT_EQ(CodeFromErrno(EIO, kDiskReadError), kDiskReadError);
  EXPECT_EQ(CodeFromErrno(EIO, kDiskWriteError), kDiskWriteError);
}

TEST(FileSystem, WritingReplacesTheFileKeepsItsModeAndLeavesNoTemporaryFile) {
  testing::ScratchDir dir;
  FileSystem files(dir.path());
  dir.Put("A.ACT", "old");
  // With the usual umask of 022 a new file would get 0644, so 0640 afterwards shows that the mode
  // was carried over from the old file.
  ASSERT_EQ(chmod((dir.path() + "/A.ACT").c_str(), 0640), 0);
  EXPECT_EQ(files.WriteFile("A.ACT", "new bytes"), kOk);
  EXPECT_EQ(dir.Get("A.ACT"), "new bytes");
  struct stat info {};
  ASSERT_EQ(stat((dir.path() + "/A.ACT").c_str(), &info), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.ACT"});
}

TEST(FileSystem, ReadingReportsMissingFilesAndDirectories) {
  testing::ScratchDir dir;
  FileSystem files(dir.path());
  EXPECT_EQ(files.ReadFile("NONE.ACT").code(), kFileNotFound);
  ASSERT_EQ(mkdir((dir.path() + "/D.ACT").c_str(), 0755), 0);
  EXPECT_EQ(files.ReadFile("D.ACT").code(), kAccessDenied);
  EXPECT_EQ(files.WriteFile("D.ACT", "x"), kAccessDenied);
  // The directory X does not exist, for which open gives ENOENT, the same as for a missing file.
  // ENOTDIR would need X to be there as something other than a directory.
  EXPECT_EQ(files.ReadFile("X/Y.ACT").code(), kFileNotFound);
  rmdir((dir.path() + "/D.ACT").c_str());
}

TEST(FileSystem, NewFilesAreCreatedOnlyWhereNoneExists) {
  testing::ScratchDir dir;
  FileSystem files(dir.path());
  EXPECT_EQ(files.CreateNewFile("R.save", "rescued"), kOk);
  // This call answers with the negated errno and not with one of the result codes, so a caller can
  // tell a taken name from other failures.
  EXPECT_EQ(files.CreateNewFile("R.save", "again"), -EEXIST);
  EXPECT_EQ(dir.Get("R.save"), "rescued");
  struct stat info {};
  ASSERT_EQ(stat((dir.path() + "/R.save").c_str(), &info), 0);
  // Only the owner may read or write the new file, and the usual umask takes nothing from 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

std::string PathIn(const testing::ScratchDir& dir, const std::string& name) { return dir.path() + "/" + name; }

// Looks at the name itself with lstat, so a link is reported as a link and not as its target. If
// the name is missing, the test fails here and the caller gets a zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Sorted, because a directory is listed in no set order. The test of odd files also uses this on
// /proc/self/fd to count open descriptors.
std::vector<std::string> NamesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives the target of a link, or an empty string for a name that is no link or is missing.
// readlink adds no terminating zero, so the string is built from the returned length.
std::string LinkOf(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

// Opens the path for writing, without waiting, once 10 s have passed unless
// ended first: what lets an open for reading of a FIFO go on.
class WriterIfStillWaiting {
 public:
  // The thread starts while the object is still being built. That works because members are
  // initialised in the order of their declaration and thread_ is the last of them: the mutex, the
  // condition and both flags exist before the thread touches them.
  explicit WriterIfStillWaiting(std::string path)
      : path_(std::move(path)), thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          // True means End came in time and there is nothing to do; false means the 10 s ran out.
          if (done_.wait_for(lock, std::chrono::seconds(10), [this] { return ended_; })) return;
          // Opening a FIFO for writing with O_NONBLOCK fails with ENXIO when nobody is reading, so
          // for a FIFO came_ turns true only if a reader was there. The open also releases a
          // reader that hangs in its own open.
          const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          came_ = fd >= 0;
          if (fd >= 0) close(fd);
        }) {}
  // A std::thread that is still joinable when destroyed ends the program, so the thread is joined
  // here even if Came was not called.
  ~WriterIfStillWaiting() { End(); }
  /// Whether the writer had to come; ends the wait.
  bool Came() {
    // End joins the thread, which is why came_ can be read afterwards without the lock.
    End();
    return came_;
  }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool ended_ = false;
  bool came_ = false;
  std::thread thread_;

  // May run twice, first from Came and then from the destructor; the second time the thread is no
  // longer joinable and nothing is left to wait for.
  void End() {
    {
      // Setting the flag under the lock keeps the wake-up from being lost between the thread's
      // look at ended_ and its going to sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    done_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
};

// A file that is no regular file is refused before a byte is read, however
// long it would take to read it or wait on it; so is one past the bound.
TEST(FileSystem, OddFilesAreRefusedAtOnceWithoutReadingThem) {
  testing::ScratchDir dir;
  // Opens the master side of a pseudo-terminal; TTY.ACT below links to its slave side. The slave
  // can be opened only after grantpt and unlockpt, and O_NOCTTY keeps the terminal from becoming
  // the controlling one of the test.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  // Binding this socket to a path, in the SOCK.ACT case, is what makes the socket file.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    int code;
  };
  const Case cases[] = {
      {"FIFO.ACT", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, kAccessDenied},
      {"ZERO.ACT", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }, kAccessDenied},
      {"NULL.ACT", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }, kAccessDenied},
      {"TTY.ACT", [&](const std::string& p) { ASSERT_EQ(symlink(ptsname(terminal), p.c_str()), 0); }, kAccessDenied},
      {"DIR.ACT", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, kAccessDenied},
      {"SOCK.ACT",
       [&](const std::string& p) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The path has to be shorter than sun_path, so that at least one zero of the cleared
         // struct stays behind it as the terminator.
         ASSERT_LT(p.size(), sizeof address.sun_path);
         p.copy(address.sun_path, p.size());
         ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
       },
       kAccessDenied},
      {"HUGE.ACT",
       [](const std::string& p) {
         const int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(fd, 0);
         // Makes a file of 1 GiB without writing any data. Its size alone has to get it refused.
         ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
         close(fd);
       },
       kInvalidFormat},
      {"OVER.ACT", [&](const std::string& p) { dir.Put(p.substr(dir.path().size() + 1), std::string(4097, 'x')); },
       kInvalidFormat},
  };
  testing::FaultSys sys;
  FileSystem files(dir.path(), sys);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(PathIn(dir, c.name));
    sys.Disarm();
    bool parsed = false;
    // Listing /proc/self/fd opens a descriptor of its own, but it does so in both counts, so the
    // two can be compared.
    const std::size_t open_before = NamesIn("/proc/self/fd").size();
    {
      // An open that waits for a FIFO's writer would hold the test for ever:
      // after a bound far above the microseconds a refusal takes, a writer
      // comes, and that it had to is the failure.
      WriterIfStillWaiting writer(PathIn(dir, c.name));
      // The bound is 4096 bytes and OVER.ACT holds 4097, one too many. The callback records that
      // it ran and returns kOk, so a refusal must come from ReadStream before any parsing starts.
      EXPECT_EQ(files.ReadStream(c.name, 4096, [&](ByteSource&) { return parsed = true, kOk; }), c.code);
      // Came also joins the writer's thread, so no descriptor of that thread can disturb the count
      // below.
      EXPECT_FALSE(writer.Came()) << "the open waited for a writer";
    }
    EXPECT_FALSE(parsed);
    EXPECT_EQ(sys.Count(testing::Op::Read), 0);
    EXPECT_EQ(NamesIn("/proc/self/fd").size(), open_before) << "a descriptor left open";
  }
  // A regular file at the bound is read.
  dir.Put("EDGE.ACT", std::string(4096, 'x'));
  // The bound itself is still allowed: 4096 bytes pass where 4097 were refused above.
  const Result<std::string> bytes = files.ReadFile("EDGE.ACT", 4096);
  EXPECT_EQ(bytes.code(), kOk);
  EXPECT_EQ(bytes->size(), 4096u);
  close(sock);
  close(terminal);
}

// Its size said nothing (as for files in /proc), or it grew: a file is
// stopped at its bound while it is read.
TEST(FileSystem, AFileLongerThanItsSizeSaidIsStoppedAtTheBound) {
  // Reports each file as empty while its bytes can still be read, so that a check of the size
  // beforehand finds nothing wrong.
  struct HidesSizes : SysCalls {
    int Fstat(int fd, struct stat* info) override {
      const int result = SysCalls::Fstat(fd, info);
      info->st_size = 0;
      return result;
    }
  } sys;
  testing::ScratchDir dir;
  dir.Put("A.ACT", std::string(100000, 'x'));
  FileSystem files(dir.path(), sys);
  // One byte below the real length. With the size hidden, only counting the bytes while reading
  // can notice the excess.
  const Result<std::string> cut = files.ReadFile("A.ACT", 99999);
  EXPECT_EQ(cut.code(), kInvalidFormat);
  // The bytes read before the bound was hit are not handed out.
  EXPECT_TRUE(cut->empty());
  const Result<std::string> whole = files.ReadFile("A.ACT", 100000);
  EXPECT_EQ(whole.code(), kOk);
  EXPECT_EQ(whole->size(), 100000u);
}

// What the user set on a data file holds for a save: what may not be
// written stays as it is, a link stays and its target is replaced where it
// lives, with its mode.
TEST(FileSystem, SavesHonourWhatTheUserSetOnTheFile) {
  struct Case {
    const char* what;
    std::function<void(testing::ScratchDir&)> make;
    int code;
    /// Where the data file's bytes live after the save, and the names the directory then holds.
    std::string stored;
    std::vector<std::string> names;
  };
  // The returned function copies name and mode, since it runs later, when the case is set up, and
  // the arguments of this call are gone by then.
  auto file = [](const char* name, mode_t mode) {
    return [=](testing::ScratchDir& d) {
      d.Put(name, "old");
      ASSERT_EQ(chmod(PathIn(d, name).c_str(), mode), 0);
    };
  };
  auto link = [](const char* name, const char* target) {
    return [=](testing::ScratchDir& d) { ASSERT_EQ(symlink(target, PathIn(d, name).c_str()), 0); };
  };
  // Joins two steps into one; nested, it builds the chain of links from three.
  auto both = [](auto a, auto b) {
    return [=](testing::ScratchDir& d) {
      a(d);
      b(d);
    };
  };
  // Mode 0604 is not one that a plain create gives under a usual umask, so finding it after the
  // save shows that it was kept.
  auto in_sub = [](testing::ScratchDir& d) {
    ASSERT_EQ(mkdir(PathIn(d, "sub").c_str(), 0755), 0);
    d.Put("sub/T.ACT", "old");
    ASSERT_EQ(chmod(PathIn(d, "sub/T.ACT").c_str(), 0604), 0);
  };
  // Root passes an access check for writing even on mode 0444 or 0000, so under root the read-only
  // cases come out right only if the mode bits themselves are looked at. An empty stored name
  // means that no regular file's bytes are compared.
  const Case cases[] = {
      {"read-only file, even for root", file("A.ACT", 0444), kAccessDenied, "A.ACT", {"A.ACT"}},
      {"no permission at all", file("A.ACT", 0000), kAccessDenied, "A.ACT", {"A.ACT"}},
      {"writable by its owner", file("A.ACT", 0640), kOk, "A.ACT", {"A.ACT"}},
      {"link beside it", both(file("T.ACT", 0604), link("A.ACT", "T.ACT")), kOk, "T.ACT", {"A.ACT", "T.ACT"}},
      {"link to a read-only file",
       both(file("T.ACT", 0444), link("A.ACT", "T.ACT")),
       kAccessDenied,
       "T.ACT",
       {"A.ACT", "T.ACT"}},
      {"link into a directory", both(in_sub, link("A.ACT", "sub/T.ACT")), kOk, "sub/T.ACT", {"A.ACT", "sub"}},
      {"chain of links",
       both(file("T.ACT", 0604), both(link("B.ACT", "T.ACT"), link("A.ACT", "B.ACT"))),
       kOk,
       "T.ACT",
       {"A.ACT", "B.ACT", "T.ACT"}},
      {"link to a name not there yet", link("A.ACT", "T.ACT"), kOk, "T.ACT", {"A.ACT", "T.ACT"}},
      {"link to a device", link("A.ACT", "/dev/null"), kAccessDenied, "", {"A.ACT"}},
      {"links in a loop",
       both(link("A.ACT", "B.ACT"), link("B.ACT", "A.ACT")),
       kUnexpectedError,
       "",
       {"A.ACT", "B.ACT"}},
      {"FIFO",
       [](testing::ScratchDir& d) { ASSERT_EQ(mkfifo(PathIn(d, "A.ACT").c_str(), 0644), 0); },
       kAccessDenied,
       "",
       {"A.ACT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    c.make(dir);
    // Taken before the save and with lstat, so that the loop below can tell which names were links
    // at the start.
    std::map<std::string, struct stat> before;
    for (const std::string& name : dir.Names()) before[name] = StatOf(PathIn(dir, name));
    // Zero stands for nothing to compare: either the case stores no file, or the link's target is
    // not there before the save creates it.
    const mode_t stored_mode = c.stored.empty() || !dir.Has(c.stored) ? 0 : StatOf(PathIn(dir, c.stored)).st_mode;
    FileSystem files(dir.path());
    EXPECT_EQ(files.WriteFile("A.ACT", "new"), c.code);
    // The full list of names also shows that no temporary file was left, whether the save was done
    // or refused.
    EXPECT_EQ(dir.Names(), c.names);
    // Links stay links.
    for (const auto& [name, info] : before) {
      if (S_ISLNK(info.st_mode)) {
        EXPECT_TRUE(S_ISLNK(StatOf(PathIn(dir, name)).st_mode)) << name;
      }
    }
    if (!c.stored.empty()) {
      // A refused save must leave the old bytes whole, not cut short or partly replaced.
      EXPECT_EQ(dir.Get(c.stored), c.code == kOk ? "new" : "old");
      if (stored_mode != 0) {
        EXPECT_EQ(StatOf(PathIn(dir, c.stored)).st_mode, stored_mode);
      }
    }
    if (dir.Has("sub")) {
      // The save through the link must not leave a temporary file beside the target either.
      EXPECT_EQ(NamesIn(PathIn(dir, "sub")), std::vector<std::string>{"T.ACT"});
    }
  }
}

// A process that may not write the file (one of another user's, which root
// cannot show here) is refused before anything is written.
TEST(FileSystem, AFileTheProcessMayNotWriteIsNotReplaced) {
  // Answers each access check with EACCES, as the system would for another user's file. The call
  // still goes to FaultSys first, but its result is dropped and errno is set after it, so that the
  // call cannot overwrite the value.
  struct OtherUsersFile : testing::FaultSys {
    int Access(const char* path, int mode) override {
      testing::FaultSys::Access(path, mode);
      errno = EACCES;
      return -1;
    }
  } sys;
  testing::ScratchDir dir;
  dir.Put("A.ACT", "old");
  FileSystem files(dir.path(), sys);
  EXPECT_EQ(files.WriteFile("A.ACT", "new"), kAccessDenied);
  EXPECT_EQ(dir.Get("A.ACT"), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.ACT"});
  // The refusal alone would not show that nothing was written to a temporary file first, so the
  // recorded calls are searched for a write.
  for (const testing::Call& call : sys.calls()) EXPECT_NE(call.op, testing::Op::Write);
  // A rename needs rights on the directory and not on the file, so the system itself would let the
  // backup move this file; the refusal has to come from the access check.
  EXPECT_EQ(files.Backup("A.ACT", "A.AXT", 100), kAccessDenied);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.ACT"});
}

TEST(FileSystem, TheNewFileKeepsTheOldOnesOwnerGroupAndMode) {
  ASSERT_EQ(geteuid(), 0u) << "giving a file to another user takes root";
  testing::ScratchDir dir;
  dir.Put("A.ACT", "old");
  const std::string path = PathIn(dir, "A.ACT");
  // Plain numbers serve as owner and group; the system needs no account behind them.
  ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
  // The mode is set after the owner because a chown may clear set-id bits, and 02640 carries the
  // set-group-ID bit. A save that gives the new file its owner and mode has the same order to
  // mind.
  ASSERT_EQ(chmod(path.c_str(), 02640), 0);
  FileSystem files(dir.path());
  ASSERT_EQ(files.WriteFile("A.ACT", "new"), kOk);
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
  EXPECT_EQ(info.st_mode & 07777, 02640u);
  EXPECT_EQ(dir.Get("A.ACT"), "new");
}

// The new file has no name until it is complete: it is linked in under a
// temporary name just before the rename. Where the file system has no
// unnamed files, a named temporary file takes its place.
TEST(FileSystem, TheNewFileIsUnnamedUntilItIsLinkedInOrNamedWhereTheFileSystemRefuses) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "no unnamed files" : "unnamed files");
    testing::ScratchDir dir;
    dir.Put("A.ACT", "old");
    testing::FaultSys sys;
    // Refusing unnamed files leads to the second way of saving, which must end with the same bytes
    // and names.
    sys.RefuseUnnamedFiles(refuse);
    FileSystem files(dir.path(), sys);
    ASSERT_EQ(files.WriteFile("A.ACT", "new"), kOk);
    EXPECT_EQ(dir.Get("A.ACT"), "new");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.ACT"});
    // The temporary name: the pid, then twelve random letters and digits,
    // which the trace shows as "<random>".
    const std::string temp = dir.path() + "/.A.ACT.tmp" + std::to_string(getpid()) + ".<random>";
    const std::string prefix = dir.path() + "/.A.ACT.tmp" + std::to_string(getpid()) + ".";
    // Replaces the random part only if exactly twelve letters or digits follow the prefix. A name
    // of another form stays as it is and makes the comparison with the expected trace fail.
    auto shown = [&](std::string path) {
      if (path.starts_with(prefix) && path.size() == prefix.size() + 12 &&
          std::all_of(path.begin() + static_cast<std::ptrdiff_t>(prefix.size()), path.end(),
                      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
        path = prefix + "<random>";
      return path;
    };
    std::vector<std::string> trace;
    for (const testing::Call& call : sys.calls())
      if (call.op == testing::Op::Open || call.op == testing::Op::Linkat || call.op == testing::Op::Rename)
        trace.push_back(std::string(testing::OpName(call.op)) + " " + shown(call.path) +
                        (call.to.empty() ? "" : " " + shown(call.to)));
    // This entry is expected in both runs: the refused attempt is recorded too, before the named
    // file is tried.
    const std::string unnamed = "open " + dir.path() + " (unnamed file)";
    const std::string rename = "rename " + temp + " " + PathIn(dir, "A.ACT");
    // After the rename the directory is opened once more, since fsync needs a descriptor of the
    // directory to bring the new entry to disk.
    const std::string sync = "open " + dir.path();
    if (refuse) {
      // The named file is opened under its temporary name from the start, so there is no linkat
      // between the open and the rename.
      EXPECT_EQ(trace, (std::vector<std::string>{unnamed, "open " + temp, rename, sync}));
    } else {
      // The entries are indexed below, so a trace of another length has to stop the test here.
      ASSERT_EQ(trace.size(), 4u) << ::testing::PrintToString(trace);
      EXPECT_EQ(trace[0], unnamed);
      // The descriptor's number in the source path can differ from run to run, so only the text
      // around it is compared.
      EXPECT_TRUE(trace[1].starts_with("linkat /proc/self/fd/") && trace[1].ends_with(" " + temp)) << trace[1];
      EXPECT_EQ(trace[2], rename);
      EXPECT_EQ(trace[3], sync);
    }
  }
}

// The temporary name is drawn anew at each try: a name that is taken (by a
// neighbour's file or directory) only makes the save draw again, and where
// the system gives no random bytes the names still differ from try to try.
TEST(FileSystem, ATakenTemporaryNameIsDrawnAgain) {
  // Stands in for a directory where the first names drawn are taken. It notes each name that
  // Linkat is asked to create and can also make the random source fail.
  class Taken : public SysCalls {
   public:
    bool random_fails = false;
    int taken = 0;
    std::vector<std::string> names;
    int Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override {
      names.emplace_back(to);
      // The current name is already in the list, so with taken at 50 the calls 1 to 50 fail with
      // EEXIST and call 51 reaches the real system.
      if (static_cast<int>(names.size()) <= taken) {
        errno = EEXIST;
        return -1;
      }
      return SysCalls::Linkat(from_dir, from, to_dir, to, flags);
    }
    ssize_t Random(void* buffer, size_t size) override {
      if (!random_fails) return SysCalls::Random(buffer, size);
      errno = ENOSYS;
      return -1;
    }
  };
  for (const bool random_fails : {false, true}) {
    SCOPED_TRACE(random_fails ? "no random bytes" : "random bytes");
    testing::ScratchDir dir;
    dir.Put("A.ACT", "old");
    Taken sys;
    sys.random_fails = random_fails;
    sys.taken = 50;
    FileSystem files(dir.path(), sys);
    ASSERT_EQ(files.WriteFile("A.ACT", "new"), kOk);
    EXPECT_EQ(dir.Get("A.ACT"), "new");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.ACT"});
    // Fifty refusals and one success; giving up after fewer tries would already have failed the
    // save above.
    ASSERT_EQ(sys.names.size(), 51u);
    std::vector<std::string> names = sys.names;
    std::sort(names.begin(), names.end());
    // Sorting puts equal names side by side, where unique would drop one and return an earlier
    // end.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "a name was tried twice";
  }
}

// Temporary files that saves of the file left when their process died go at
// its next save; those of a process that still runs, and every other name, stay.
TEST(FileSystem, ASaveRemovesTheTemporaryFilesOfDeadProcessesOnly) {
  const pid_t dead = fork();
  // _exit skips the exit handlers and the flushing of buffers that the child copied from the test
  // process.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // Until it is waited for, an ended child remains as a zombie and its pid still counts as in use.
  // Only after this does the number belong to no process.
  waitpid(dead, nullptr, 0);
  const std::string gone = std::to_string(dead);
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "no unnamed files" : "unnamed files");
    testing::ScratchDir dir;
    // Each name misses the pattern in one way: a process that runs (pid 1), another data file, no
    // part after the pid, no leading dot, a pid that is no number, and a last part with a
    // character other than a letter or digit.
    const std::vector<std::string> stay = {".A.ACT.tmp1.0",     ".B.ACT.tmp" + gone + ".0",
                                           ".A.ACT.tmp" + gone, "A.ACT.tmp" + gone + ".0",
                                           ".A.ACT.tmpx.0",     ".A.ACT.tmp" + gone + ".0-x"};
    for (const std::string& name : stay) dir.Put(name, "keep");
    // Names of earlier versions (a count) and of this one (random letters).
    dir.Put(".A.ACT.tmp" + gone + ".0", "left");
    dir.Put(".A.ACT.tmp" + gone + ".7", "left");
    dir.Put(".A.ACT.tmp" + gone + ".q7Zk02LmXa9B", "left");
    dir.Put("A.ACT", "old");
    testing::FaultSys sys;
    sys.RefuseUnnamedFiles(refuse);
    FileSystem files(dir.path(), sys);
    ASSERT_EQ(files.WriteFile("A.ACT", "new"), kOk);
    std::vector<std::string> expected = stay;
    expected.push_back("A.ACT");
    std::sort(expected.begin(), expected.end());
    // The leftovers must be gone, and the save's own temporary file with them, while each near
    // miss is still there.
    EXPECT_EQ(dir.Names(), expected);
    EXPECT_EQ(dir.Get("A.ACT"), "new");
  }
}

// The backup moves the data file where it could be replaced; through links it
// copies, so that both links stay.
TEST(FileSystem, TheBackupHonoursReadOnlyFilesAndLinks) {
  struct Case {
    const char* what;
    std::function<void(testing::ScratchDir&)> make;
    int code;
    /// Names and bytes after the backup (a link by its target's bytes).
    std::map<std::string, std::string> after;
    std::vector<std::string> links;
  };
  // Builds a case from files, modes and links, in that order: chmod needs the file to exist, and
  // the modes are given for the files themselves, before any link points to them.
  auto put = [](std::map<std::string, std::string> files, std::map<std::string, mode_t> modes = {},
                std::map<std::string, std::string> links = {}) {
    return [=](testing::ScratchDir& d) {
      for (const auto& [name, bytes] : files) d.Put(name, bytes);
      for (const auto& [name, mode] : modes) ASSERT_EQ(chmod(PathIn(d, name).c_str(), mode), 0);
      for (const auto& [name, target] : links) ASSERT_EQ(symlink(target.c_str(), PathIn(d, name).c_str()), 0);
    };
  };
  // In the plain cases A.ACT is missing afterwards, because it was moved. Where either name is a
  // link, both names remain and hold the same bytes. The read-only backup needs a check of its
  // own, since a rename would replace it whatever its mode.
  const Case cases[] = {
      {"plain files", put({{"A.ACT", "data"}, {"A.AXT", "older"}}), kOk, {{"A.AXT", "data"}}, {}},
      {"no older backup", put({{"A.ACT", "data"}}), kOk, {{"A.AXT", "data"}}, {}},
      {"no data file", put({{"A.AXT", "older"}}), kFileNotFound, {{"A.AXT", "older"}}, {}},
      {"read-only data file",
       put({{"A.ACT", "data"}, {"A.AXT", "older"}}, {{"A.ACT", 0444}}),
       kAccessDenied,
       {{"A.ACT", "data"}, {"A.AXT", "older"}},
       {}},
      {"read-only backup",
       put({{"A.ACT", "data"}, {"A.AXT", "older"}}, {{"A.AXT", 0444}}),
       kAccessDenied,
       {{"A.ACT", "data"}, {"A.AXT", "older"}},
       {}},
      {"data file a link",
       put({{"T.ACT", "data"}, {"A.AXT", "older"}}, {}, {{"A.ACT", "T.ACT"}}),
       kOk,
       {{"A.ACT", "data"}, {"A.AXT", "data"}, {"T.ACT", "data"}},
       {"A.ACT"}},
      {"backup a link",
       put({{"A.ACT", "data"}, {"K.AXT", "older"}}, {}, {{"A.AXT", "K.AXT"}}),
       kOk,
       {{"A.ACT", "data"}, {"A.AXT", "data"}, {"K.AXT", "data"}},
       {"A.AXT"}},
      {"backup a link to a read-only file",
       put({{"A.ACT", "data"}, {"K.AXT", "older"}}, {{"K.AXT", 0444}}, {{"A.AXT", "K.AXT"}}),
       kAccessDenied,
       {{"A.ACT", "data"}, {"A.AXT", "older"}, {"K.AXT", "older"}},
       {"A.AXT"}},
      {"data file a link to a device",
       put({{"A.AXT", "older"}}, {}, {{"A.ACT", "/dev/zero"}}),
       kAccessDenied,
       {{"A.ACT", ""}, {"A.AXT", "older"}},
       {"A.ACT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    c.make(dir);
    FileSystem files(dir.path());
    EXPECT_EQ(files.Backup("A.ACT", "A.AXT", 1000), c.code);
    std::map<std::string, std::string> after;
    std::vector<std::string> links;
    for (const std::string& name : dir.Names()) {
      // Reading /dev/zero would not end, so a link to it is entered with empty bytes instead of
      // being read.
      after[name] = LinkOf(PathIn(dir, name)) == "/dev/zero" ? "" : dir.Get(name);
      if (!LinkOf(PathIn(dir, name)).empty()) links.push_back(name);
    }
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(links, c.links);
  }
}

TEST(FileSystem, ANameFindsTheOneFileThatDiffersFromItOnlyInCase) {
  struct Case {
    std::vector<std::string> files;
    std::string name;
    std::optional<std::string> found;
  };
  // An empty found means that FindIgnoringCase names no other file, either because the exact name
  // is there or because there is no single match.
  const Case cases[] = {
      {{"JOB1.ACT"}, "job1.ACT", "JOB1.ACT"},
      {{"job1.act", "JOB1.AXT"}, "JOB1.ACT", "job1.act"},
      {{"JOB1.ACT"}, "JOB1.ACT", std::nullopt},              // the exact name needs no other
      {{"JOB1.ACT", "job1.ACT"}, "job1.ACT", std::nullopt},  // nor when both are there
      {{"JOB1.ACT", "Job1.ACT"}, "job1.ACT", std::nullopt},  // two matches: neither
      {{"JOB1.ACT"}, "JOB2.ACT", std::nullopt},
      {{"JOB1.ACT"}, "JOB1.AC", std::nullopt},
      {{"\xc3\x89T\xc3\x89.ACT"}, "\xc3\xa9t\xc3\xa9.ACT", std::nullopt},  // ASCII letters only
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir;
    // Each file holds its own name, so the bytes read below tell which file was opened.
    for (const std::string& name : c.files) dir.Put(name, name);
    FileSystem files(dir.path());
    EXPECT_EQ(files.FindIgnoringCase(c.name), c.found) << c.name;
    // ReadFile gets the name as typed and has to find the matching file by itself; the result of
    // the call above is not passed on.
    const Result<std::string> bytes = files.ReadFile(c.name);
    const ResultCode code = bytes.code();
    if (c.found) {
      EXPECT_EQ(code, kOk) << c.name;
      EXPECT_EQ(*bytes, *c.found) << c.name;
    } else if (!dir.Has(c.name)) {
      // Two files that match only when case is ignored count as none, so the read fails rather
      // than picking one of them.
      EXPECT_EQ(code, kFileNotFound) << c.name;
    }
  }
}

}  // namespace
}  // namespace korveda
