// A project directory that several users share: a sticky one that anyone may
// write (as /tmp), and a group's setgid one. Root and other users run the
// real program there while a neighbour plants links, files and directories
// at the names it uses: nothing the neighbour planted is followed or
// written, the lock lets exactly one writer in, a colleague's file keeps its
// group, and no planted name blocks a save.
#include <gtest/gtest.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_lock.h"
#include "harness.h"
#include "real_program.h"
#include "text.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

constexpr gid_t kGroup = 60000;       // the team's group
constexpr gid_t kOtherGroup = 60010;  // a second group some of the team share

// A user other than root, as setpriv makes one for the command that follows.
struct User {
  uid_t uid;
  gid_t gid;
  std::string groups;  // supplementary groups, "" for none
  std::string Prefix() const {
    return "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
           (groups.empty() ? std::string(" --clear-groups") : " --groups=" + groups) + " ";
  }
};

const User kNobody{65534, 65534, ""};
const User kFirst{60001, kGroup, ""};
const User kSecond{60002, kGroup, ""};
const User kThird{60003, kGroup, ""};

// Skips the test unless it runs as root with setpriv at hand; fails naming
// the package when setpriv is missing.
#define REQUIRE_ROOT_AND_SETPRIV()                                                                   \
  do {                                                                                               \
    if (geteuid() != 0) GTEST_SKIP() << "other users plant files here: this test runs as root only"; \
    KORVEDA_NEEDS_TOOL("tmux", "tmux");                                                              \
    KORVEDA_NEEDS_TOOL("setpriv", "util-linux");                                                     \
  } while (0)

// A directory under /tmp that the other users can reach, in one of the two
// shared forms.
class SharedDir {
 public:
  // Sticky and world-writable (as /tmp), the group's setgid one, one that
  // anyone may write without the sticky bit, and one of its owner's alone.
  enum Kind { kSticky, kSetgid, kOpen, kPrivate };
  explicit SharedDir(Kind kind, uid_t owner = 0) {
    char name[] = "/tmp/korveda-shared-XXXXXX";
    if (mkdtemp(name)) path_ = name;
    EXPECT_FALSE(path_.empty());
    EXPECT_EQ(chown(path_.c_str(), owner, kind == kSetgid ? kGroup : 0), 0);
    const mode_t modes[] = {01777, 02775, 0777, 0700};
    EXPECT_EQ(chmod(path_.c_str(), modes[kind]), 0);
  }
  ~SharedDir() { Shell("rm -rf " + Quote(path_)); }
  SharedDir(const SharedDir&) = delete;
  SharedDir& operator=(const SharedDir&) = delete;

  const std::string& path() const { return path_; }
  std::string At(const std::string& name) const { return path_ + "/" + name; }
  /// A file of the given owner, group and mode.
  void Put(const std::string& name, const std::string& bytes, uid_t uid = 0, gid_t gid = 0, mode_t mode = 0644) const {
    {
      std::ofstream out(At(name), std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    EXPECT_EQ(chown(At(name).c_str(), uid, gid), 0);
    EXPECT_EQ(chmod(At(name).c_str(), mode), 0);
  }
  std::string Get(const std::string& name) const { return ReadFile(At(name)); }
  Names AllNames() const { return DirectoryNames(path_); }
  /// Runs the shell command in the directory as the user; its exit status.
  int As(const User& user, const std::string& command) const {
    int status = 0;
    Shell("cd " + Quote(path_) + " && " + user.Prefix() + "sh -c " + Quote(command) + " 2>&1", &status);
    return status;
  }

 private:
  std::string path_;
};

struct stat LstatOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info;
}

std::string LinkOf(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

std::string HostName() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

std::string Table(const std::string& ref, const std::string& description) {
  return CrLf({"  " + ref, "  1", "A1", "Held task", "JS", "KL", ".", "1/1/27", description, "5", "3", "1989"});
}

// The real program in a pane, run by the user (root when none) with umask 022.
std::unique_ptr<ProgramPane> Start(const SharedDir& dir, std::optional<User> user = std::nullopt,
                                   const std::string& umask = "022", bool capture_stderr = false) {
  const std::string as = user ? user->Prefix() : std::string();
  ProgramPane::Options options =
      ProgramPane::Options().In(dir.path()).With("umask " + umask + "; " + as + "env LC_ALL=C.UTF-8");
  if (capture_stderr) options.CaptureStderr();
  return std::make_unique<ProgramPane>(options);
}

std::string Dump(ProgramPane& pane) { return pane.Dump(); }

// F)ile L)oad or R)estore of the reference, up to the message on row 23.
::testing::AssertionResult Read(ProgramPane& pane, char key, const std::string& reference, const std::string& message) {
  pane.Keys(std::string("f ") + key);
  pane.Type(reference);
  pane.Keys("Enter");
  const std::string busy = key == 'l' ? "Loading data... " : "Restoring data... ";
  if (!pane.WaitForLine(23, busy + message)) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

// After a read's message: past the key and the backup question (answered
// `backup` when the read worked), to the main menu.
::testing::AssertionResult Onward(ProgramPane& pane, bool asked, bool backup = false) {
  pane.Keys("x");
  if (asked) {
    if (!pane.WaitFor(
            [](const ProgramPane::Lines& s) { return s.size() >= 21 && s[20].find("(y/n)") != std::string::npos; }))
      return ::testing::AssertionFailure() << pane.Dump();
    pane.Keys(backup ? "y" : "n");
    if (backup) {
      if (!pane.WaitForLine(22, "Backing up data... ")) return ::testing::AssertionFailure() << pane.Dump();
      return ::testing::AssertionSuccess();
    }
  }
  if (!pane.WaitForLine(21, "MAIN MENU")) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

// U)pdate O)ther N)ame: the table's reference and description.
void Name(ProgramPane& pane, const std::string& reference, const std::string& description) {
  pane.Keys("u o n");
  pane.Type(reference);
  pane.Keys("Enter");
  pane.Type(description);
  pane.Keys("Enter");
}

// F)ile S)ave, up to its message on row 22.
::testing::AssertionResult Save(ProgramPane& pane, const std::string& message) {
  pane.Keys("f s");
  if (!pane.WaitForLine(22, "Saving data... " + message)) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

// As the pane shows them, without the blank after the question mark.
constexpr const char* kFileExists = "File exists; overwrite (y/n)?";
constexpr const char* kChangedOnDisk = "File changed on disk; overwrite (y/n)?";

// F)ile S)ave over a file this copy did not read or no longer has as it
// read it: the question on row 22, a yes, and the save's message there.
::testing::AssertionResult SaveOver(ProgramPane& pane, const std::string& question, const std::string& message) {
  pane.Keys("f s");
  if (!pane.WaitForLine(22, question)) return ::testing::AssertionFailure() << pane.Dump();
  pane.Keys("y");
  if (!pane.WaitForLine(22, "Saving data... " + message)) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult BackToMenu(ProgramPane& pane) {
  pane.Keys("x");
  if (!pane.WaitForLine(21, "MAIN MENU")) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

// U)pdate O)ther N)ame onto a file that is there already, F)ile S)ave with
// a yes to the "File exists" question up to its message, and back to the menu.
::testing::AssertionResult SaveAsOver(ProgramPane& pane, const std::string& reference, const std::string& description,
                                      const std::string& message) {
  Name(pane, reference, description);
  if (::testing::AssertionResult saved = SaveOver(pane, kFileExists, message); !saved) return saved;
  return BackToMenu(pane);
}

// A load of the reference whose backup is refused, back to the menu.
::testing::AssertionResult LoadWithBackupRefused(ProgramPane& pane, const std::string& reference) {
  if (::testing::AssertionResult read = Read(pane, 'l', reference, "Succesful"); !read) return read;
  if (::testing::AssertionResult onward = Onward(pane, true, true); !onward) return onward;
  if (!pane.WaitForLine(22, "Backing up data... File access denied"))
    return ::testing::AssertionFailure() << Dump(pane);
  return BackToMenu(pane);
}

// ---------------------------------------------------------------- links

// In a sticky directory that anyone may write, root follows no link another
// user planted there: not by a backup, a save or an -o output. Root's own
// links there, and a colleague's link in the group's directory, are followed
// as before.
TEST(SharedDirectory, RootFollowsNoLinkANeighbourPlantedInAStickyDirectory) {
  REQUIRE_ROOT_AND_SETPRIV();
  SharedDir sticky(SharedDir::kSticky);
  ScratchDir root_only;  // 0700: root's own files, out of the neighbour's reach
  root_only.Put("victim", "root's own\n");
  const std::string victim = root_only.path() + "/victim";
  chmod(victim.c_str(), 0600);
  sticky.Put("JOB1.ACT", Table("JOB1", "Root's table"), 0, 0, 0600);
  // The neighbour's links: the backup's name, a data file's name, an output's name.
  for (const char* name : {"JOB1.AXT", "JOB3.ACT", "out.csv"})
    ASSERT_EQ(sticky.As(kNobody, "ln -s " + Quote(victim) + " " + name), 0);
  // A directory link of the neighbour's on the way of root's own link, and of a path given to -o.
  ASSERT_EQ(sticky.As(kNobody, "ln -s " + Quote(root_only.path()) + " evil"), 0);
  ASSERT_EQ(symlink("evil/victim", sticky.At("JOB8.ACT").c_str()), 0);
  // Root's own link to a file of root's, which is followed.
  sticky.Put("stored.ACT", Table("JOB5", "Stored"), 0, 0, 0600);
  ASSERT_EQ(symlink("stored.ACT", sticky.At("JOB5.ACT").c_str()), 0);

  auto root = Start(sticky);
  ASSERT_TRUE(EnterDecision(*root));
  // The backup after a load would copy root's 0600 table through the neighbour's link.
  EXPECT_TRUE(LoadWithBackupRefused(*root, "JOB1"));
  // A save under the reference whose data file is the neighbour's link.
  Name(*root, "JOB3", "Root's words");
  ASSERT_TRUE(SaveOver(*root, kFileExists, "File access denied"));
  ASSERT_TRUE(BackToMenu(*root));
  Name(*root, "JOB8", "Root's words");
  ASSERT_TRUE(SaveOver(*root, kFileExists, "File access denied"));
  ASSERT_TRUE(BackToMenu(*root));
  // Root's own link: saved through, the link kept.
  Name(*root, "JOB5", "Saved through");
  ASSERT_TRUE(SaveOver(*root, kFileExists, "Succesful"));
  ASSERT_TRUE(BackToMenu(*root));

  // An -o output onto the neighbour's link.
  int status = 0;
  const std::string err = Shell(
      Quote(KORVEDA_BINARY) + " -C " + Quote(sticky.path()) + " export JOB1.ACT -o out.csv 2>&1 >/dev/null", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("File access denied"), std::string::npos) << err;
  Shell(Quote(KORVEDA_BINARY) + " -C " + Quote(sticky.path()) + " export JOB1.ACT -o " +
            Quote(sticky.At("evil/out.csv")) + " >/dev/null 2>&1",
        &status);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(root_only.Has("out.csv"));

  EXPECT_EQ(ReadFile(victim), "root's own\n");
  EXPECT_EQ(LstatOf(victim).st_mode & 07777, 0600u);
  EXPECT_EQ(sticky.Get("JOB1.ACT"), Table("JOB1", "Root's table"));
  for (const char* name : {"JOB1.AXT", "JOB3.ACT", "out.csv"}) EXPECT_EQ(LinkOf(sticky.At(name)), victim) << name;
  EXPECT_EQ(LinkOf(sticky.At("JOB5.ACT")), "stored.ACT");
  EXPECT_NE(sticky.Get("stored.ACT").find("Saved through"), std::string::npos);
}

// A directory others may write, the user who plants there, and who works there.
struct Setting {
  const char* what;
  SharedDir::Kind kind;
  User planter;
  std::vector<User> workers;  // uid 0: root
};

const User kRoot{0, 0, ""};

std::vector<Setting> Settings() {
  return {{"group directory 2775", SharedDir::kSetgid, kFirst, {kRoot, kSecond}},
          {"sticky directory 1777", SharedDir::kSticky, kNobody, {kRoot, kFirst}},
          {"open directory 0777", SharedDir::kOpen, kNobody, {kRoot, kFirst}}};
}

std::optional<User> AsUser(const User& user) { return user.uid == 0 ? std::nullopt : std::optional<User>(user); }

// The command line of the program as the user, in the directory, with umask
// 022; the output of the shell and "exit N" at its end.
std::string Command(const SharedDir& dir, const User& user, const std::string& arguments) {
  return Shell("cd " + Quote(dir.path()) + " && umask 022 && " + (user.uid == 0 ? std::string() : user.Prefix()) +
               "env " + arguments + " 2>&1; echo \"exit $?\"");
}

std::string Korveda() { return Quote(KORVEDA_BINARY); }

// Links another user planted in a directory others may write, sticky or not,
// a group's or everyone's, lead no save, backup, edit, import or -o output
// of root or of a member into the worker's own private table: each is
// refused, and that table is untouched. Links of the worker's own and of
// root are followed, and so is another user's link where nobody else may
// write its directory.
TEST(SharedDirectory, AnotherUsersLinkIsFollowedOnlyWhereNobodyElseMayWriteItsDirectory) {
  REQUIRE_ROOT_AND_SETPRIV();
  for (const Setting& setting : Settings())
    for (const User& worker : setting.workers) {
      SCOPED_TRACE(std::string(setting.what) + ", worker uid " + std::to_string(worker.uid));
      SharedDir dir(setting.kind);
      SharedDir own(SharedDir::kPrivate, worker.uid);  // the worker's own files
      own.Put("mine.ACT", Table("MINE", "Worker's own"), worker.uid, worker.gid, 0600);
      const std::string mine = own.At("mine.ACT");
      dir.Put("JOB1.ACT", Table("JOB1", "Worker's table"), worker.uid, kGroup, 0664);
      dir.Put("kept.ACT", Table("JOB9", "Kept"), worker.uid, kGroup, 0664);
      // The planter's links: a backup's name, data files' names, an output's name,
      // and a data file's name that leads to a new file among the worker's own.
      for (const char* name : {"JOB1.AXT", "JOB5.ACT", "JOB7.ACT", "out.csv"})
        ASSERT_EQ(dir.As(setting.planter, "ln -s " + Quote(mine) + " " + name), 0) << name;
      ASSERT_EQ(dir.As(setting.planter, "ln -s " + Quote(own.At("new.ACT")) + " JOB6.ACT"), 0);
      // Root's link, and the worker's own, are followed.
      ASSERT_EQ(symlink("kept.ACT", dir.At("JOB9.ACT").c_str()), 0);
      ASSERT_EQ(dir.As(worker, "ln -s kept.ACT JOB8.ACT"), 0);

      auto pane = Start(dir, AsUser(worker));
      ASSERT_TRUE(EnterDecision(*pane));
      EXPECT_TRUE(LoadWithBackupRefused(*pane, "JOB1"));
      EXPECT_TRUE(SaveAsOver(*pane, "JOB5", "Planted", "File access denied"));
      EXPECT_TRUE(SaveAsOver(*pane, "JOB9", "Through root's link", "Succesful"));
      // JOB8 leads to the file the save through JOB9 just wrote: this copy's
      // own, so no question.
      Name(*pane, "JOB8", "Through my link");
      EXPECT_TRUE(Save(*pane, "Succesful"));
      EXPECT_TRUE(BackToMenu(*pane));

      std::string out = Command(dir, worker, Korveda() + " export JOB1.ACT -o out.csv");
      EXPECT_NE(out.find("out.csv: File access denied"), std::string::npos) << out;
      EXPECT_NE(out.find("exit 1"), std::string::npos) << out;
      ASSERT_NE(Command(dir, worker, Korveda() + " export JOB1.ACT -o " + Quote(own.At("x.csv"))).find("exit 0"),
                std::string::npos);
      out = Command(dir, worker, Korveda() + " import " + Quote(own.At("x.csv")) + " --to JOB6.ACT");
      EXPECT_NE(out.find("exit 1"), std::string::npos) << out;
      out = Command(dir, worker, "EDITOR='sed -i s/Held/Edited/' " + Korveda() + " edit JOB7.ACT");
      EXPECT_NE(out.find("exit 1"), std::string::npos) << out;

      EXPECT_EQ(own.Get("mine.ACT"), Table("MINE", "Worker's own")) << "mine.ACT must be untouched";
      EXPECT_EQ(LstatOf(mine).st_mode & 07777, 0600u);
      EXPECT_EQ(own.AllNames(), (Names{"mine.ACT", "x.csv"}));
      for (const char* name : {"JOB1.AXT", "JOB5.ACT", "JOB7.ACT", "out.csv"}) EXPECT_EQ(LinkOf(dir.At(name)), mine);
      EXPECT_EQ(dir.Get("JOB1.ACT"), Table("JOB1", "Worker's table"));
      EXPECT_NE(dir.Get("kept.ACT").find("Through my link"), std::string::npos);
      EXPECT_EQ(LinkOf(dir.At("JOB9.ACT")), "kept.ACT");

      // Where nobody else may write the directory, another user's link there
      // (root made it and gave it away) is followed as before.
      own.Put("report.csv", "old report\n", worker.uid, worker.gid, 0644);
      ASSERT_EQ(symlink("report.csv", own.At("link.csv").c_str()), 0);
      ASSERT_EQ(lchown(own.At("link.csv").c_str(), setting.planter.uid, setting.planter.gid), 0);
      out = Command(dir, worker, Korveda() + " export JOB1.ACT -o " + Quote(own.At("link.csv")));
      EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
      EXPECT_NE(own.Get("report.csv").find("Held task"), std::string::npos);
      EXPECT_EQ(LinkOf(own.At("link.csv")), "report.csv");
    }
}

// ---------------------------------------------------------------- the lock

// The reason a refused copy is shown under "File access denied".
std::string HeldBy(const std::string& who, ProgramPane& holder) {
  const std::optional<pid_t> pid = holder.Program();
  return "held by " + who + " on " + HostName() + " (pid " + (pid ? std::to_string(*pid) : std::string("?")) + ")";
}

// Whoever may write a data file takes the one exclusive lock: never a shared
// one, and never none because of what a neighbour put at the lock file's
// name. A copy that may only read takes none and keeps nobody out.
TEST(SharedDirectory, EveryoneWhoMayWriteTakesTheOneExclusiveLock) {
  REQUIRE_ROOT_AND_SETPRIV();
  ScratchDir root_only;
  root_only.Put("victim", "root's own\n");
  const std::string victim = root_only.path() + "/victim";
  SharedDir sticky(SharedDir::kSticky);
  // Planted at the lock file's names of root's tables: a link to root's
  // file, a directory, a FIFO; and, before a colleague's table, a file the
  // colleague may not write nor (the directory is sticky) remove.
  struct Plant {
    const char* ref;
    std::string command;
  };
  const Plant plants[] = {{"LNK1", "ln -s " + Quote(victim) + " .LNK1.ACT.lock"},
                          {"DIR1", "mkdir .DIR1.ACT.lock"},
                          {"FIF1", "mkfifo .FIF1.ACT.lock"},
                          {"COL1", "echo planted > .COL1.ACT.lock && chmod 644 .COL1.ACT.lock"}};
  for (const Plant& plant : plants) {
    sticky.Put(std::string(plant.ref) + ".ACT", Table(plant.ref, "Table"),
               plant.ref == std::string("COL1") ? kFirst.uid : 0, 0, 0644);
    ASSERT_EQ(sticky.As(kNobody, plant.command), 0) << plant.command;
  }
  auto root = Start(sticky);
  auto colleague = Start(sticky, kFirst);
  ASSERT_TRUE(EnterDecision(*root));
  ASSERT_TRUE(EnterDecision(*colleague));
  for (const char* ref : {"LNK1", "DIR1", "FIF1"}) {
    SCOPED_TRACE(ref);
    EXPECT_TRUE(Read(*root, 'l', ref, "File access denied"));
    ASSERT_TRUE(Onward(*root, false));
  }
  EXPECT_TRUE(Read(*colleague, 'l', "COL1", "File access denied"));
  ASSERT_TRUE(Onward(*colleague, false));
  EXPECT_EQ(ReadFile(victim), "root's own\n");
  EXPECT_EQ(LinkOf(sticky.At(".LNK1.ACT.lock")), victim);
  EXPECT_TRUE(S_ISDIR(LstatOf(sticky.At(".DIR1.ACT.lock")).st_mode));
  EXPECT_TRUE(S_ISFIFO(LstatOf(sticky.At(".FIF1.ACT.lock")).st_mode));
  EXPECT_EQ(sticky.Get(".COL1.ACT.lock"), "planted\n");
  EXPECT_EQ(LstatOf(sticky.At(".COL1.ACT.lock")).st_uid, kNobody.uid);

  // The group's directory: a writer's lock file takes the data file's group
  // and mode whatever the writer's umask, so the next writer can lock it; a
  // reader (not of the group) takes no lock and keeps no writer out.
  SharedDir group(SharedDir::kSetgid);
  group.Put("JOB4.ACT", Table("JOB4", "Shared"), kFirst.uid, kGroup, 0664);
  {
    auto first = Start(group, User{kFirst.uid, kFirst.uid, std::to_string(kGroup)}, "077");
    ASSERT_TRUE(EnterDecision(*first));
    ASSERT_TRUE(Read(*first, 'l', "JOB4", "Succesful"));
    const struct stat lock = LstatOf(group.At(".JOB4.ACT.lock"));
    EXPECT_EQ(lock.st_mode & 07777, 0664u);
    EXPECT_EQ(lock.st_gid, kGroup);
    EXPECT_EQ(group.Get(".JOB4.ACT.lock").rfind("uid 60001 on " + HostName() + " (pid ", 0), 0u)
        << group.Get(".JOB4.ACT.lock");
    ASSERT_TRUE(Onward(*first, true));
    auto second = Start(group, kSecond);
    ASSERT_TRUE(EnterDecision(*second));
    EXPECT_TRUE(Read(*second, 'l', "JOB4", "File access denied"));
    EXPECT_TRUE(second->WaitForLine(24, HeldBy("uid 60001", *first))) << Dump(*second);
  }
  auto reader = Start(group, kNobody);
  ASSERT_TRUE(EnterDecision(*reader));
  ASSERT_TRUE(Read(*reader, 'l', "JOB4", "Succesful"));
  ASSERT_TRUE(Onward(*reader, true));
  EXPECT_EQ(group.AllNames(), (Names{"JOB4.ACT"}));
  auto writer = Start(group, kSecond);
  ASSERT_TRUE(EnterDecision(*writer));
  EXPECT_TRUE(Read(*writer, 'l', "JOB4", "Succesful"));
  ASSERT_TRUE(Onward(*writer, true));
  Name(*writer, "JOB4", "Writer's");
  EXPECT_TRUE(Save(*writer, "Succesful"));
  // The reader cannot save over the writer's file, which replaced the one it read.
  Name(*reader, "JOB4", "Reader's");
  EXPECT_TRUE(SaveOver(*reader, kChangedOnDisk, "File access denied"));
  EXPECT_NE(group.Get("JOB4.ACT").find("Writer's"), std::string::npos);
}

// The lock is the file's, not the letters typed: once one copy has loaded
// JOB1 and backed it up (only JOB1.AXT is left), another user's restore of
// "job1" is refused while the first holds it.
TEST(SharedDirectory, ARestoreInOtherLettersIsRefusedWhileTheFileIsHeld) {
  REQUIRE_ROOT_AND_SETPRIV();
  for (const SharedDir::Kind kind : {SharedDir::kSticky, SharedDir::kSetgid}) {
    SCOPED_TRACE(kind == SharedDir::kSticky ? "sticky directory" : "group directory");
    SharedDir dir(kind);
    const User first = kind == SharedDir::kSticky ? User{0, 0, ""} : kFirst;
    dir.Put("JOB1.ACT", Table("JOB1", "Current"), first.uid, kGroup, 0664);
    dir.Put("JOB1.AXT", Table("JOB1", "Older"), first.uid, kGroup, 0664);
    auto holder = Start(dir, first.uid == 0 ? std::nullopt : std::optional<User>(first));
    ASSERT_TRUE(EnterDecision(*holder));
    ASSERT_TRUE(Read(*holder, 'l', "JOB1", "Succesful"));
    ASSERT_TRUE(Onward(*holder, true, true));
    ASSERT_TRUE(holder->WaitForLine(22, "Backing up data... Succesful")) << Dump(*holder);
    ASSERT_EQ(dir.Get("JOB1.AXT"), Table("JOB1", "Current"));
    auto other = Start(dir, kSecond);
    ASSERT_TRUE(EnterDecision(*other));
    EXPECT_TRUE(Read(*other, 'r', "job1", "File access denied"));
    EXPECT_TRUE(other->WaitForLine(24, HeldBy(first.uid == 0 ? "root" : "uid 60001", *holder))) << Dump(*other);
    ASSERT_TRUE(Onward(*other, false));
    EXPECT_TRUE(Read(*other, 'l', "job1", "File access denied"));
    ASSERT_TRUE(Onward(*other, false));
    // The command line's import over it is refused too, and says who holds it.
    int status = 0;
    const std::string err =
        Shell("cd " + Quote(dir.path()) + " && " + kSecond.Prefix() + Quote(KORVEDA_BINARY) +
                  " export JOB1.AXT > /tmp/korveda-shared-import.csv && " + kSecond.Prefix() + Quote(KORVEDA_BINARY) +
                  " import /tmp/korveda-shared-import.csv --to JOB1.ACT --force 2>&1; echo \"exit $?\"; rm -f "
                  "/tmp/korveda-shared-import.csv",
              &status);
    EXPECT_NE(err.find("File access denied (another copy of the program holds it: " +
                       HeldBy(first.uid == 0 ? "root" : "uid 60001", *holder) + ")"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("exit 1"), std::string::npos) << err;
    EXPECT_EQ(dir.Get("JOB1.AXT"), Table("JOB1", "Current"));
    EXPECT_EQ(dir.AllNames(), (Names{".JOB1.ACT.lock", "JOB1.AXT"}));
  }
}

// A run that loaded ten tables, one missing reference among them, leaves
// only the data files: every lock file goes when its lock does.
TEST(SharedDirectory, ARunThatLoadedTenTablesLeavesNoLockFileBehind) {
  REQUIRE_ROOT_AND_SETPRIV();
  for (const SharedDir::Kind kind : {SharedDir::kSticky, SharedDir::kSetgid}) {
    SCOPED_TRACE(kind == SharedDir::kSticky ? "sticky directory" : "group directory");
    SharedDir dir(kind);
    Names data;
    for (int i = 0; i < 10; ++i) {
      const std::string ref = "TB" + std::to_string(i);
      dir.Put(ref + ".ACT", Table(ref, "Table"), kFirst.uid, kGroup, 0664);
      data.push_back(ref + ".ACT");
    }
    auto pane = Start(dir, kFirst);
    ASSERT_TRUE(EnterDecision(*pane));
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(Read(*pane, 'l', "TB" + std::to_string(i), "Succesful"));
      EXPECT_EQ(dir.AllNames().size(), 11u);
      ASSERT_TRUE(Onward(*pane, true));
    }
    ASSERT_TRUE(Read(*pane, 'l', "ZZ", "File not found"));
    ASSERT_TRUE(Onward(*pane, false));
    pane->Keys("q");
    ASSERT_TRUE(pane->WaitForLine(22, "Save data (y/n)?")) << Dump(*pane);
    pane->Keys("n");
    ASSERT_TRUE(pane->WaitForLine(21, "    MAIN MENU")) << Dump(*pane);
    pane->Keys("q");
    ASSERT_TRUE(pane->WaitForLine(24, "    Press any key")) << Dump(*pane);
    pane->Keys("x");
    ASSERT_EQ(pane->ExitCode(), 0);
    EXPECT_EQ(dir.AllNames(), data);
  }
}

// ---------------------------------------------------------------- outputs and locks others planted

// The user name the holder line gives a uid: the account's, else "uid N".
std::string UserNameOf(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry && entry->pw_name ? entry->pw_name : "uid " + std::to_string(uid);
}

// An -o output never writes into another user's file or FIFO in a directory
// others may write: a file of the worker's own, of the umask's mode, takes
// its name where the worker may rename over it, else it is refused. It
// never writes a lock file's name, and a lock that another user created and
// holds names that user whatever its line claims.
TEST(SharedDirectory, AnOutputNeverWritesIntoAnotherUsersFileFifoOrLock) {
  REQUIRE_ROOT_AND_SETPRIV();
  for (const Setting& setting : Settings())
    for (const User& worker : setting.workers) {
      SCOPED_TRACE(std::string(setting.what) + ", worker uid " + std::to_string(worker.uid));
      SharedDir dir(setting.kind);
      dir.Put("JOB1.ACT", Table("JOB1", "Worker's table"), worker.uid, kGroup, 0664);
      // A second name of the planter's file shows any write into it.
      ASSERT_EQ(dir.As(setting.planter,
                       "echo planted > out.csv && chmod 666 out.csv && ln out.csv kept && "
                       "mkfifo -m 666 fifo.csv"),
                0);
      // Only root, or where the directory is not sticky, may take the name from the planter.
      const bool replaced = worker.uid == 0 || setting.kind != SharedDir::kSticky;
      for (const char* name : {"out.csv", "fifo.csv"}) {
        SCOPED_TRACE(name);
        const std::string out = Command(dir, worker, "timeout 10 " + Korveda() + " export JOB1.ACT -o " + name);
        const struct stat info = LstatOf(dir.At(name));
        if (replaced) {
          EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
          EXPECT_TRUE(S_ISREG(info.st_mode));
          EXPECT_EQ(info.st_uid, worker.uid);
          EXPECT_EQ(info.st_mode & 07777, 0644u);
          EXPECT_NE(dir.Get(name).find("Held task"), std::string::npos);
        } else {
          EXPECT_NE(out.find(std::string(name) + ": File access denied\nexit 1"), std::string::npos) << out;
          EXPECT_EQ(info.st_uid, setting.planter.uid);
        }
      }
      EXPECT_EQ(dir.Get("kept"), "planted\n") << "kept (the planter's out.csv) must be untouched";
      if (!replaced) {
        EXPECT_EQ(dir.Get("out.csv"), "planted\n");
        EXPECT_TRUE(S_ISFIFO(LstatOf(dir.At("fifo.csv")).st_mode));
      }

      // The worker holds JOB1: an output onto its lock file's name is refused
      // and the lock stays held.
      auto holder = Start(dir, AsUser(worker));
      ASSERT_TRUE(EnterDecision(*holder));
      ASSERT_TRUE(Read(*holder, 'l', "JOB1", "Succesful"));
      ASSERT_TRUE(Onward(*holder, true));
      const ino_t lock = LstatOf(dir.At(".JOB1.ACT.lock")).st_ino;
      std::string out = Command(dir, worker, Korveda() + " export JOB1.ACT -o .JOB1.ACT.lock");
      EXPECT_NE(out.find(".JOB1.ACT.lock: a lock file of the suite, which -o never replaces; nothing written\nexit 1"),
                std::string::npos)
          << out;
      EXPECT_EQ(LstatOf(dir.At(".JOB1.ACT.lock")).st_ino, lock);
      dir.Put("in.csv", Shell("cd " + Quote(dir.path()) + " && " + Korveda() + " export JOB1.ACT"), 0, 0, 0644);
      out = Command(dir, worker, Korveda() + " import in.csv --to JOB1.ACT --force");
      EXPECT_NE(out.find("another copy of the program holds it"), std::string::npos) << out;

      // The planter holds JOB3 and has its lock file claim root on vm.
      dir.Put("JOB3.ACT", Table("JOB3", "Planter's table"), setting.planter.uid, kGroup, 0666);
      auto planter = Start(dir, setting.planter);
      ASSERT_TRUE(EnterDecision(*planter));
      ASSERT_TRUE(Read(*planter, 'l', "JOB3", "Succesful"));
      ASSERT_TRUE(Onward(*planter, true));
      ASSERT_EQ(
          dir.As(setting.planter, "printf 'root on vm (pid 1) since 2026-01-01 00:00:00 UTC\\n' > .JOB3.ACT.lock"), 0);
      auto refused = Start(dir, AsUser(worker));
      ASSERT_TRUE(EnterDecision(*refused));
      EXPECT_TRUE(Read(*refused, 'l', "JOB3", "File access denied"));
      const std::string held_by = "held by " + UserNameOf(setting.planter.uid);
      EXPECT_TRUE(refused->WaitForLine(24, held_by)) << Dump(*refused);
      EXPECT_EQ(refused->Screen().at(23), held_by);
    }
}

// The planter races the worker's exports, putting at the output's name in
// turn a link to the worker's own table, a FIFO and a file of its own (with
// a second name that shows any write into it). The worker's table is never
// written, no file of the planter's ever holds the export, and no export
// waits on the planter's FIFO.
TEST(SharedDirectory, APlanterRacingAnOutputNeverGetsTheTable) {
  REQUIRE_ROOT_AND_SETPRIV();
  constexpr int kExports = 150;
  for (const Setting& setting : Settings()) {
    // Root where a member could not take the planter's names at all.
    const User& worker = setting.kind == SharedDir::kSticky ? setting.workers.front() : setting.workers.back();
    SCOPED_TRACE(std::string(setting.what) + ", worker uid " + std::to_string(worker.uid));
    SharedDir dir(setting.kind);
    SharedDir own(SharedDir::kPrivate, worker.uid);
    own.Put("mine.csv", "worker's own\n", worker.uid, worker.gid, 0600);
    dir.Put("JOB1.ACT", Table("JOB1", "Worker's table"), worker.uid, kGroup, 0664);
    const std::string loop =
        "i=0; while [ $i -lt 3000 ] && [ ! -e stop ]; do i=$((i+1)); "
        "ln -s " +
        Quote(own.At("mine.csv")) +
        " t$i && mv -f t$i out.csv; "
        "mkfifo -m 666 f$i && mv -f f$i out.csv; "
        "echo planted > p$i && chmod 666 p$i && ln p$i got$i && mv -f p$i out.csv; done; touch done";
    Shell("cd " + Quote(dir.path()) + " && " + setting.planter.Prefix() + "sh -c " + Quote(loop) +
          " >/dev/null 2>&1 </dev/null &");
    const std::string codes = Command(dir, worker,
                                      "sh -c 'for i in $(seq " + std::to_string(kExports) + "); do timeout 10 " +
                                          Korveda() + " export JOB1.ACT -o out.csv >/dev/null 2>&1; echo $?; done'");
    Shell("touch " + Quote(dir.At("stop")));
    ASSERT_TRUE(WaitUntil([&] { return access(dir.At("done").c_str(), F_OK) == 0; }, std::chrono::seconds(60)));
    int written = 0, refused = 0, other = 0;
    std::istringstream lines(codes);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line.rfind("exit", 0) == 0) continue;  // the shell's own end
      ++(line == "0" ? written : line == "1" ? refused : other);
    }
    EXPECT_EQ(written + refused, kExports) << codes;
    EXPECT_EQ(other, 0) << codes;
    EXPECT_EQ(own.Get("mine.csv"), "worker's own\n") << "mine.csv must be untouched";
    int planted = 0;
    for (const std::string& name : dir.AllNames()) {
      if (name.rfind("got", 0) != 0) continue;
      ++planted;
      EXPECT_EQ(dir.Get(name), "planted\n") << name << " (the planter's file) must be untouched";
    }
    const struct stat out = LstatOf(dir.At("out.csv"));
    if (S_ISREG(out.st_mode) && dir.Get("out.csv") != "planted\n") {
      EXPECT_EQ(out.st_uid, worker.uid);
      EXPECT_EQ(out.st_mode & 07777, 0644u);
    }
    std::printf("[ figure   ] %s: %d exports raced by %d plantings: %d written, %d refused\n", setting.what, kExports,
                planted, written, refused);
  }
}

// ---------------------------------------------------------------- groups and names

// A colleague's shared file keeps its group when another member of that
// group saves it; where the saver cannot give the group and the group's
// rights differ from everyone's, the save is refused and the file stays.
TEST(SharedDirectory, ASavedFileKeepsTheGroupItWasSharedWith) {
  REQUIRE_ROOT_AND_SETPRIV();
  SharedDir group(SharedDir::kSetgid);
  // Shared with a group other than the directory's.
  group.Put("SHRD.ACT", Table("SHRD", "Colleague's"), kFirst.uid, kOtherGroup, 0660);
  group.Put("SHRX.ACT", Table("SHRX", "Colleague's"), kFirst.uid, kOtherGroup, 0646);
  group.Put("SHRY.ACT", Table("SHRY", "Colleague's"), kFirst.uid, kOtherGroup, 0666);
  const User member{kSecond.uid, kGroup, std::to_string(kOtherGroup)};
  auto saver = Start(group, member);
  ASSERT_TRUE(EnterDecision(*saver));
  ASSERT_TRUE(Read(*saver, 'l', "SHRD", "Succesful"));
  ASSERT_TRUE(Onward(*saver, true));
  Name(*saver, "SHRD", "Member's");
  ASSERT_TRUE(Save(*saver, "Succesful"));
  ASSERT_TRUE(BackToMenu(*saver));
  struct stat info = LstatOf(group.At("SHRD.ACT"));
  EXPECT_EQ(info.st_gid, kOtherGroup);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  // The colleague, not the owner any more, reads it by the group.
  EXPECT_EQ(group.As(User{kFirst.uid, kFirst.uid, std::to_string(kOtherGroup)}, "cat SHRD.ACT >/dev/null"), 0);

  // Not a member of the group: the group cannot be kept.
  auto outsider = Start(group, kThird);
  ASSERT_TRUE(EnterDecision(*outsider));
  for (const char* ref : {"SHRX", "SHRY"}) {
    SCOPED_TRACE(ref);
    ASSERT_TRUE(Read(*outsider, 'l', ref, "Succesful"));
    ASSERT_TRUE(Onward(*outsider, true));
    Name(*outsider, ref, "Outsider's");
    ASSERT_TRUE(Save(*outsider, ref == std::string("SHRX") ? "File access denied" : "Succesful"));
    ASSERT_TRUE(BackToMenu(*outsider));
  }
  info = LstatOf(group.At("SHRX.ACT"));
  EXPECT_EQ(group.Get("SHRX.ACT"), Table("SHRX", "Colleague's"));
  EXPECT_EQ(info.st_gid, kOtherGroup);
  EXPECT_EQ(info.st_mode & 07777, 0646u);
  // The group has everyone's rights: the mode is kept, whatever the group.
  info = LstatOf(group.At("SHRY.ACT"));
  EXPECT_NE(group.Get("SHRY.ACT").find("Outsider's"), std::string::npos);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
}

// Directories that a neighbour plants at the temporary names a save could
// be given (by its pid, as earlier versions numbered them) block no save.
TEST(SharedDirectory, NamesPlantedAtASavesTemporaryNamesDoNotBlockIt) {
  REQUIRE_ROOT_AND_SETPRIV();
  for (const SharedDir::Kind kind : {SharedDir::kSticky, SharedDir::kSetgid}) {
    SCOPED_TRACE(kind == SharedDir::kSticky ? "sticky directory" : "group directory");
    SharedDir dir(kind);
    const User saver = kind == SharedDir::kSticky ? User{0, 0, ""} : kFirst;
    const User planter = kind == SharedDir::kSticky ? kNobody : kSecond;
    dir.Put("JOB1.ACT", Table("JOB1", "Old"), saver.uid, kGroup, 0664);
    auto pane = Start(dir, saver.uid == 0 ? std::nullopt : std::optional<User>(saver));
    ASSERT_TRUE(EnterDecision(*pane));
    const std::optional<pid_t> pid = pane->Program();
    ASSERT_TRUE(pid.has_value());
    const std::string base = ".JOB1.ACT.tmp" + std::to_string(*pid) + ".";
    ASSERT_EQ(dir.As(planter, "for n in $(seq 0 99); do mkdir " + base + "$n; done"), 0);
    Name(*pane, "JOB1", "New");
    EXPECT_TRUE(SaveOver(*pane, kFileExists, "Succesful"));
    EXPECT_NE(dir.Get("JOB1.ACT").find("New"), std::string::npos);
    for (int n = 0; n < 100; ++n) EXPECT_TRUE(S_ISDIR(LstatOf(dir.At(base + std::to_string(n))).st_mode)) << n;
    EXPECT_EQ(dir.AllNames().size(), 102u);  // the data file, its lock and the planted directories
  }
}

// ---------------------------------------------------------------- two writers

// Two users of the group's directory, umask 022, take turns 200 times: the
// one whose turn it is loads the table, changes it and saves it, while the
// other tries to load it and to save over it. The other is refused every
// time, and each turn finds the change of the turn before: no saved change
// is lost. An earlier copy's lock file that neither may write is there at
// the start, as one of a colleague's umask would be.
TEST(SharedDirectory, TwoWritersOfAGroupDirectoryNeverBothSaveAndLoseNoChange) {
  REQUIRE_ROOT_AND_SETPRIV();
  SharedDir group(SharedDir::kSetgid);
  group.Put("JOB4.ACT", Table("JOB4", "change -1"), kFirst.uid, kGroup, 0664);
  group.Put(".JOB4.ACT.lock", "", kThird.uid, kGroup, 0644);
  std::unique_ptr<ProgramPane> panes[2] = {Start(group, kFirst), Start(group, kSecond)};
  for (auto& pane : panes) ASSERT_TRUE(EnterDecision(*pane));
  const char* const who[2] = {"uid 60001", "uid 60002"};
  int saved = 0, refused = 0;
  constexpr int kTurns = 200;
  for (int turn = 0; turn < kTurns; ++turn) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    ProgramPane& mine = *panes[turn % 2];
    ProgramPane& theirs = *panes[1 - turn % 2];
    ASSERT_TRUE(Read(mine, 'l', "JOB4", "Succesful"));
    // The change of the turn before is what this one loaded.
    ASSERT_TRUE(mine.WaitForLine(1, "change " + std::to_string(turn - 1) + " ")) << Dump(mine);
    ASSERT_TRUE(Onward(mine, true));
    ASSERT_TRUE(Read(theirs, 'l', "JOB4", "File access denied"));
    ASSERT_TRUE(theirs.WaitForLine(24, HeldBy(who[turn % 2], mine))) << Dump(theirs);
    ASSERT_TRUE(Onward(theirs, false));
    Name(theirs, "JOB4", "intruder");
    ASSERT_TRUE(Save(theirs, "File access denied"));
    ASSERT_TRUE(BackToMenu(theirs));
    ++refused;
    // The refused copy throws its attempt away, or its next load would keep
    // it in a rescue file.
    theirs.Keys("f c");
    ASSERT_TRUE(theirs.WaitForLine(22, "Save data (y/n)?")) << Dump(theirs);
    theirs.Keys("n");
    ASSERT_TRUE(theirs.WaitForLine(21, "MAIN MENU")) << Dump(theirs);
    Name(mine, "JOB4", "change " + std::to_string(turn));
    ASSERT_TRUE(Save(mine, "Succesful"));
    ++saved;
    ASSERT_TRUE(BackToMenu(mine));
    ASSERT_NE(group.Get("JOB4.ACT").find("\r\nchange " + std::to_string(turn) + "\r\n"), std::string::npos);
    // F)ile C)lear lets go of the file.
    mine.Keys("f c");
    ASSERT_TRUE(mine.WaitForLine(22, "Save data (y/n)?")) << Dump(mine);
    mine.Keys("n");
    ASSERT_TRUE(mine.WaitForLine(21, "MAIN MENU")) << Dump(mine);
  }
  std::printf("[ figure   ] %d turns: %d saves, %d refused loads and saves, 0 changes lost\n", kTurns, saved, refused);
  EXPECT_EQ(group.AllNames(), (Names{"JOB4.ACT"}));
}

// ---------------------------------------------------------------- backups

// Who keeps JOB1.ACT (theirs, 0664, the team's group): root in the sticky
// directory, a member of the group in the group's.
std::optional<User> SaverOfJob1(const SharedDir& dir, SharedDir::Kind kind) {
  const std::optional<User> saver = kind == SharedDir::kSticky ? std::nullopt : std::optional<User>(kSecond);
  dir.Put("JOB1.ACT", Table("JOB1", "Mine"), saver ? saver->uid : 0, kGroup, 0664);
  return saver;
}

// A load, a backup (the data file renamed to the backup) and the save after
// it: the new data file keeps the old one's owner where the saver may give
// it, its group and mode, as a save over it would, whatever the umask.
// Where the group cannot be kept and its rights differ from everyone's, the
// save is refused and the backup stays as it was. A file a neighbour puts
// at the backup's name between the backup and the save passes on nothing.
TEST(SharedDirectory, ASaveAfterABackupKeepsTheOldFilesGroupAndMode) {
  REQUIRE_ROOT_AND_SETPRIV();
  struct Case {
    const char* what;
    SharedDir::Kind kind;
    std::optional<User> saver;  // root when none
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::optional<User> planter;  // swaps its own file in at the backup's name before the save
    const char* message;
    uid_t owner_after;
    gid_t group_after;
    mode_t mode_after;
  };
  const User member{kSecond.uid, kGroup, std::to_string(kOtherGroup)};
  const Case cases[] = {
      {"a member saves a colleague's 0664 file", SharedDir::kSetgid, kSecond, kFirst.uid, kGroup, 0664, std::nullopt,
       "Succesful", kSecond.uid, kGroup, 0664},
      {"shared with another group the member is in", SharedDir::kSetgid, member, kFirst.uid, kOtherGroup, 0660,
       std::nullopt, "Succesful", kSecond.uid, kOtherGroup, 0660},
      {"root saves a user's file in the sticky directory", SharedDir::kSticky, std::nullopt, kNobody.uid, kGroup, 0660,
       std::nullopt, "Succesful", kNobody.uid, kGroup, 0660},
      {"not in the file's group, the group's rights its own", SharedDir::kSetgid, kThird, kFirst.uid, kOtherGroup, 0646,
       std::nullopt, "File access denied", 0, 0, 0},
      {"not in the file's group, the group's rights everyone's", SharedDir::kSetgid, kThird, kFirst.uid, kOtherGroup,
       0666, std::nullopt, "Succesful", kThird.uid, kGroup, 0666},
      {"a colleague swaps a file in at the backup's name", SharedDir::kSetgid, kSecond, kFirst.uid, kGroup, 0664,
       kThird, "Succesful", kSecond.uid, kGroup, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedDir dir(c.kind);
    dir.Put("JOB1.ACT", Table("JOB1", "Old"), c.owner, c.group, c.mode);
    auto pane = Start(dir, c.saver);
    ASSERT_TRUE(EnterDecision(*pane));
    ASSERT_TRUE(Read(*pane, 'l', "JOB1", "Succesful"));
    ASSERT_TRUE(Onward(*pane, true, true));
    ASSERT_TRUE(pane->WaitForLine(22, "Backing up data... Succesful")) << Dump(*pane);
    ASSERT_TRUE(BackToMenu(*pane));
    const std::string backup = dir.Get("JOB1.AXT");
    if (c.planter) {
      ASSERT_EQ(dir.As(*c.planter, "umask 0; echo planted > planted && chmod 0666 planted && mv -f planted JOB1.AXT"),
                0);
      ASSERT_EQ(LstatOf(dir.At("JOB1.AXT")).st_uid, c.planter->uid);
    }
    Name(*pane, "JOB1", "Saved");
    ASSERT_TRUE(Save(*pane, c.message));
    ASSERT_TRUE(BackToMenu(*pane));
    if (c.owner_after == 0 && c.mode_after == 0) {
      // Refused: no file in the data file's place, the backup as the backup made it.
      EXPECT_EQ(dir.AllNames(), (Names{".JOB1.ACT.lock", "JOB1.AXT"}));
      EXPECT_EQ(dir.Get("JOB1.AXT"), Table("JOB1", "Old"));
      EXPECT_EQ(LstatOf(dir.At("JOB1.AXT")).st_mode & 07777, c.mode);
      continue;
    }
    const struct stat info = LstatOf(dir.At("JOB1.ACT"));
    EXPECT_NE(dir.Get("JOB1.ACT").find("Saved"), std::string::npos);
    EXPECT_EQ(info.st_uid, c.owner_after);
    EXPECT_EQ(info.st_gid, c.group_after);
    EXPECT_EQ(info.st_mode & 07777, c.mode_after);
    if (c.planter) {
      EXPECT_EQ(dir.Get("JOB1.AXT"), "planted\n");
      EXPECT_EQ(LstatOf(dir.At("JOB1.AXT")).st_mode & 07777, 0666u);
    } else {
      EXPECT_EQ(dir.Get("JOB1.AXT"), backup);
    }
    // The colleague who owned the old file may still write the new one.
    if (c.kind == SharedDir::kSetgid && c.group == kGroup && !c.planter) {
      EXPECT_EQ(dir.As(kFirst, "test -w JOB1.ACT"), 0);
    }
  }
}

// A backup takes the data file's own letters: job1.AXT, the backup of a
// table job1 that a neighbour or colleague keeps beside JOB1.ACT, is left as
// it was and named on standard error at the end.
TEST(SharedDirectory, ABackupNeverReplacesAnotherTablesBackupInOtherLetters) {
  REQUIRE_ROOT_AND_SETPRIV();
  for (const SharedDir::Kind kind : {SharedDir::kSticky, SharedDir::kSetgid}) {
    SCOPED_TRACE(kind == SharedDir::kSticky ? "sticky directory" : "group directory");
    SharedDir dir(kind);
    const std::optional<User> saver = SaverOfJob1(dir, kind);
    const User neighbour = kind == SharedDir::kSticky ? kNobody : kFirst;
    auto started = Start(dir, saver, "022", true);
    ProgramPane& pane = *started;
    ASSERT_TRUE(EnterDecision(pane));
    ASSERT_TRUE(Read(pane, 'l', "JOB1", "Succesful"));
    // Put there between the load and the backup.
    ASSERT_EQ(dir.As(neighbour, "umask 002; printf 'their backup' > job1.AXT"), 0);
    ASSERT_TRUE(Onward(pane, true, true));
    ASSERT_TRUE(pane.WaitForLine(22, "Backing up data... Succesful")) << Dump(pane);
    ASSERT_TRUE(BackToMenu(pane));
    EXPECT_EQ(dir.Get("JOB1.AXT"), Table("JOB1", "Mine"));
    EXPECT_EQ(dir.Get("job1.AXT"), "their backup");
    EXPECT_EQ(LstatOf(dir.At("job1.AXT")).st_uid, neighbour.uid);
    // Q)uit saves after a backup without asking; then the program's own end.
    Name(pane, "JOB1", "Mine");
    pane.Keys("q");
    ASSERT_TRUE(pane.WaitForLine(22, "Saving data... Succesful")) << Dump(pane);
    ASSERT_TRUE(LeaveTheSuite(pane));
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
    const std::string at = std::string(real) + "/";
    EXPECT_EQ(pane.Stderr(), "korveda: DECISION backup made as " + at + "JOB1.AXT; " + at +
                                 "job1.AXT, in other letters, was left as it was\n");
    EXPECT_EQ(dir.Get("job1.AXT"), "their backup");
    EXPECT_EQ(dir.AllNames(), (Names{"JOB1.ACT", "JOB1.AXT", "job1.AXT"}));
  }
}

// Between the backup and the save, a neighbour (sticky directory) or a
// colleague (group directory) puts a file of their own where the data file
// was: the save asks, and a no leaves that file and the backup as they are.
TEST(SharedDirectory, AFilePutWhereTheBackupMovedTheDataFileAwayIsNotSavedOverUnasked) {
  REQUIRE_ROOT_AND_SETPRIV();
  for (const SharedDir::Kind kind : {SharedDir::kSticky, SharedDir::kSetgid}) {
    SCOPED_TRACE(kind == SharedDir::kSticky ? "sticky directory" : "group directory");
    SharedDir dir(kind);
    const std::optional<User> saver = SaverOfJob1(dir, kind);
    const User planter = kind == SharedDir::kSticky ? kNobody : kThird;
    auto pane = Start(dir, saver);
    ASSERT_TRUE(EnterDecision(*pane));
    ASSERT_TRUE(Read(*pane, 'l', "JOB1", "Succesful"));
    ASSERT_TRUE(Onward(*pane, true, true));
    ASSERT_TRUE(BackToMenu(*pane));
    ASSERT_EQ(dir.As(planter, "umask 0; printf planted > JOB1.ACT"), 0);
    Name(*pane, "JOB1", "Saved");
    pane->Keys("f s");
    ASSERT_TRUE(pane->WaitForLine(22, kChangedOnDisk)) << Dump(*pane);
    pane->Keys("n");
    ASSERT_TRUE(pane->WaitForLine(23, "Not saved")) << Dump(*pane);
    ASSERT_TRUE(BackToMenu(*pane));
    EXPECT_EQ(dir.Get("JOB1.ACT"), "planted");
    EXPECT_EQ(LstatOf(dir.At("JOB1.ACT")).st_uid, planter.uid);
    EXPECT_EQ(LstatOf(dir.At("JOB1.ACT")).st_mode & 07777, 0666u);
    EXPECT_EQ(dir.Get("JOB1.AXT"), Table("JOB1", "Mine"));
  }
}

}  // namespace
}  // namespace korveda::testing
