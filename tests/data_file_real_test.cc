// Data files that are not what they seem, on the real program in tmux: FIFOs,
// devices, sockets, directories and huge files are refused at once and the
// program goes on; saves leave read-only files, files of other users and
// symbolic links as the user set them; and saves killed at random moments
// leave the file whole and no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_lock.h"
#include "harness.h"
#include "real_program.h"
#include "save_kill.h"

namespace korveda::testing {
namespace {

using namespace std::chrono_literals;

std::string PathIn(const ScratchDir& dir, const std::string& name) { return dir.path() + "/" + name; }

// The names in a directory but the lock files, which stay by design.
std::vector<std::string> NamesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    if (!IsLockFileName(entry.path().filename().string())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// DECISION's main menu, past the title screen and the help page.
::testing::AssertionResult OpenDecision(ProgramPane& program) {
  if (!program.WaitForLine(21, "    MAIN MENU")) return ::testing::AssertionFailure() << program.Dump();
  program.Keys("d");
  if (!program.WaitForLine(16, "    Press any key to continue..."))
    return ::testing::AssertionFailure() << program.Dump();
  program.Keys("x");
  if (!program.WaitForLine(21, "MAIN MENU")) return ::testing::AssertionFailure() << program.Dump();
  return ::testing::AssertionSuccess();
}

// F)ile and `choice` ("l", "r", "s"), the reference typed when there is one;
// the line row 22 or 23 then shows; how long that took.
std::chrono::milliseconds FileStep(ProgramPane& program, const std::string& choice, const std::string& ref, int row,
                                   const std::string& expected) {
  program.Keys("f " + choice);
  if (!ref.empty()) {
    EXPECT_TRUE(program.WaitForLine(22, "Enter Filename: [")) << program.Dump();
    program.Type(ref);
  }
  const auto start = std::chrono::steady_clock::now();
  if (!ref.empty()) program.Keys("Enter");
  EXPECT_TRUE(program.WaitForLine(row, expected, 20s)) << program.Dump();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Loads the reference, declines the backup, saves, and is back at the main
// menu; the save's line must start with `saved`.
void LoadThenSave(ProgramPane& program, const std::string& ref, const std::string& saved) {
  SCOPED_TRACE(ref);
  FileStep(program, "l", ref, 23, "Loading data... Succesful");
  program.Keys("x n");
  ASSERT_TRUE(program.WaitForLine(21, "MAIN MENU")) << program.Dump();
  FileStep(program, "s", "", 22, "Saving data... " + saved);
  program.Keys("x");
  ASSERT_TRUE(program.WaitForLine(21, "MAIN MENU")) << program.Dump();
}

const std::string kFile =
    CrLf({"  AB", "  1", "A1", "Saved task", "JS", "KL", ".", "1/1/27", "Desc", "5", "3", "1989"});

TEST(RealFiles, OddFilesAreRefusedAtOnceAndTheProgramGoesOn) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ScratchDir dir;
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  ASSERT_EQ(mkfifo(PathIn(dir, "FIFO.ACT").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", PathIn(dir, "ZERO.ACT").c_str()), 0);
  ASSERT_EQ(symlink(ptsname(terminal), PathIn(dir, "TTY.ACT").c_str()), 0);
  ASSERT_EQ(mkdir(PathIn(dir, "DIRE.ACT").c_str(), 0755), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = PathIn(dir, "SOCK.ACT");
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  sock_path.copy(address.sun_path, sock_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A gigabyte: a valid file at its start, then nothing but zero bytes.
  dir.Put("HUGE.ACT", kFile);
  ASSERT_EQ(truncate(PathIn(dir, "HUGE.ACT").c_str(), off_t{1} << 30), 0);
  // A byte-order mark before the reference, as some editors write.
  dir.Put("BOM.ACT", "\xef\xbb\xbf" + kFile);

  ProgramPane program(ProgramPane::Options().In(dir.path()));
  ASSERT_TRUE(OpenDecision(program));
  struct Case {
    const char* ref;
    const char* message;
  };
  for (const Case c :
       {Case{"FIFO", "File access denied"}, Case{"ZERO", "File access denied"}, Case{"TTY", "File access denied"},
        Case{"DIRE", "File access denied"}, Case{"SOCK", "File access denied"}, Case{"HUGE", "Invalid format"}}) {
    SCOPED_TRACE(c.ref);
    const auto took = FileStep(program, "l", c.ref, 23, std::string("Loading data... ") + c.message);
    std::printf("[ answer   ] %s.ACT: \"%s\" after %lld ms\n", c.ref, c.message, static_cast<long long>(took.count()));
    // No backup question: the program is back at its menu, the table as it was.
    program.Keys("x");
    ASSERT_TRUE(program.WaitForLine(21, "MAIN MENU")) << program.Dump();
    EXPECT_EQ(program.Screen()[0].substr(59), "      FILE REF: None");
  }
  FileStep(program, "l", "BOM", 23, "Loading data... Succesful");
  EXPECT_EQ(program.Screen()[0], "Desc    Updated... 5/3/1989" + std::string(32, ' ') + "      FILE REF:   AB");
  program.Keys("x n");
  ASSERT_TRUE(program.WaitForLine(21, "MAIN MENU")) << program.Dump();
  EXPECT_EQ(dir.Get("BOM.ACT"), "\xef\xbb\xbf" + kFile);
  close(sock);
  close(terminal);
}

TEST(RealFiles, SavesLeaveReadOnlyFilesAsTheyAreAndGoThroughLinks) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ScratchDir dir;
  const std::string read_only = CrLf({"  RO", "  1", "A1", "Kept", ".", ".", ".", ".", "Read only", "1", "2", "2000"});
  dir.Put("RO.ACT", read_only);
  ASSERT_EQ(chmod(PathIn(dir, "RO.ACT").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(PathIn(dir, "store").c_str(), 0755), 0);
  dir.Put("store/real.ACT", CrLf({"  LN", "  1", "A1", "Linked", ".", ".", ".", ".", "Linked", "1", "2", "2000"}));
  ASSERT_EQ(chmod(PathIn(dir, "store/real.ACT").c_str(), 0604), 0);
  ASSERT_EQ(symlink("store/real.ACT", PathIn(dir, "LN.ACT").c_str()), 0);

  ProgramPane program(ProgramPane::Options().In(dir.path()));
  ASSERT_TRUE(OpenDecision(program));
  // Read-only: it loads, but neither the save nor the backup replaces or moves it.
  FileStep(program, "l", "RO", 23, "Loading data... Succesful");
  program.Keys("x y");
  EXPECT_TRUE(program.WaitForLine(22, "Backing up data... File access denied")) << program.Dump();
  program.Keys("x");
  ASSERT_TRUE(program.WaitForLine(21, "MAIN MENU")) << program.Dump();
  FileStep(program, "s", "", 22, "Saving data... File access denied");
  program.Keys("x");
  ASSERT_TRUE(program.WaitForLine(21, "MAIN MENU")) << program.Dump();
  EXPECT_EQ(dir.Get("RO.ACT"), read_only);
  struct stat info {};
  ASSERT_EQ(stat(PathIn(dir, "RO.ACT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);

  // A link: the save replaces its target, with the target's mode, and the link stays.
  LoadThenSave(program, "LN", "Succesful");
  char target[256] = {};
  ASSERT_GT(readlink(PathIn(dir, "LN.ACT").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "store/real.ACT");
  // The program writes the task padded to its width.
  EXPECT_NE(dir.Get("store/real.ACT").find("Linked" + std::string(37, ' ') + "\r\n"), std::string::npos);
  ASSERT_EQ(stat(PathIn(dir, "store/real.ACT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"LN.ACT", "RO.ACT", "store"}));
  EXPECT_EQ(NamesIn(PathIn(dir, "store")), std::vector<std::string>{"real.ACT"});
}

// Run as a user who may rename in the directory but not write the file: the
// save refuses it, where a rename would have replaced it.
TEST(RealFiles, AnotherUsersFileIsNotReplacedByAUserWhoMayNotWriteIt) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ASSERT_EQ(geteuid(), 0u) << "the test runs the program as another user, which takes root";
  KORVEDA_NEEDS_TOOL("setpriv", "util-linux");
  const std::string setpriv = DebianTool("setpriv", "util-linux");
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string theirs = CrLf({"  OW", "  1", "A1", "Theirs", ".", ".", ".", ".", "Root's", "1", "2", "2000"});
  dir.Put("OW.ACT", theirs);
  ASSERT_EQ(chmod(PathIn(dir, "OW.ACT").c_str(), 0644), 0);
  dir.Put("MY.ACT", CrLf({"  MY", "  1", "A1", "Mine", ".", ".", ".", ".", "Nobody's", "1", "2", "2000"}));
  ASSERT_EQ(chown(PathIn(dir, "MY.ACT").c_str(), 65534, 65534), 0);

  ProgramPane program(ProgramPane::Options()
                          .With("LC_ALL=C.UTF-8 " + Quote(setpriv) + " --reuid=65534 --regid=65534 --clear-groups")
                          .In(dir.path()));
  ASSERT_TRUE(OpenDecision(program));
  LoadThenSave(program, "OW", "File access denied");
  EXPECT_EQ(dir.Get("OW.ACT"), theirs);
  struct stat info {};
  ASSERT_EQ(stat(PathIn(dir, "OW.ACT").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  // The user's own file saves as ever.
  LoadThenSave(program, "MY", "Succesful");
  ASSERT_EQ(stat(PathIn(dir, "MY.ACT").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"MY.ACT", "OW.ACT"}));
}

// The long run is korveda_save_kill (see the README).
TEST(RealFiles, SavesKilledAtRandomMomentsLeaveTheFileWholeAndNoTemporaryFile) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed files");
    ScratchDir dir;
    const SaveKillResult r = RunSaveKill(dir.path(), 40, named ? 7 : 8, named);
    EXPECT_EQ(r.kills, 40);
    EXPECT_EQ(r.whole, 40);
    // Each process is killed after its first save, in the middle of saving.
    EXPECT_GE(r.saves, r.kills) << "a process was killed before it finished a save";
    EXPECT_EQ(r.left_at_end, 0);
    EXPECT_EQ(r.failures, std::vector<std::string>{});
    std::printf("[ kills    ] %s: %d kills, %ld saves, whole after %d, %d temporary files right after a kill\n",
                named ? "named" : "unnamed", r.kills, r.saves, r.whole, r.left_after_kill);
  }
}

}  // namespace
}  // namespace korveda::testing
