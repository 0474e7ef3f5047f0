// The data file is always there: `import --force` and `edit` make the old
// file the backup by a second name (or a copy) and put the new one in its
// place by one rename, so that a reader finds the old table or the new, never
// none, and a write that fails (a full disk) leaves it as it was. Proven on
// the real binary by the directory's own events, on a full file system, and
// by two users editing one table in a group's directory while it is read.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "edit_run.h"

namespace korveda::testing {
namespace {

// The names that entered the directory by a rename, and those that left it
// (removed, or renamed away), as the kernel reports them.
class NameEvents {
 public:
  explicit NameEvents(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
  }
  ~NameEvents() { close(fd_); }
  NameEvents(const NameEvents&) = delete;
  NameEvents& operator=(const NameEvents&) = delete;

  void Collect() {
    alignas(inotify_event) char buffer[65536];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        const std::string name = event->len > 0 ? std::string(event->name) : std::string();
        (event->mask & IN_MOVED_TO ? arrived : left).push_back(name);
        at += sizeof(inotify_event) + event->len;
      }
    }
  }
  std::vector<std::string> arrived, left;

 private:
  int fd_;
};

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(AlwaysThere, ImportForceAndEditNeverTakeTheDataFileAway) {
  struct Case {
    const char* what;
    std::string command;
  };
  const Case cases[] = {
      {"import --force", "import new.csv --to JB1.ACT --force"},
      {"edit", "edit JB1.ACT"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string old_file = WriteDataFile(DecisionProfile(), Decision());
    dir.Put("JB1.ACT", old_file);
    dir.Put("JB1.AXT", "an older backup\r\n");
    dir.Put("new.csv", "ref,task,for,by,done,when\nR1,Pour,PM,JB,,\n");
    const std::string editor = Editor(dir, "cp " + Quote(dir.path() + "/new.csv") + " \"$1\"", "true");
    Environment env({{"VISUAL", editor}, {"TMPDIR", "/tmp"}});
    NameEvents events(dir.path());
    const Result r = Korveda(dir, c.command);
    ASSERT_EQ(r.code, 0) << c.what << r.err;
    events.Collect();
    EXPECT_FALSE(Holds(events.left, "JB1.ACT")) << c.what << ": JB1.ACT was gone for a moment";
    // The new file came in by a rename over the old one.
    EXPECT_TRUE(Holds(events.arrived, "JB1.ACT")) << c.what;
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get("JB1.ACT"), contents));
    EXPECT_EQ(contents.rows[0].text[1], "Pour                                       ") << c.what;
    EXPECT_EQ(dir.Get("JB1.AXT"), old_file) << c.what;
    // The backup is a name of its own again: no save of one changes the other.
    struct stat data {
    }, backup{};
    ASSERT_EQ(stat((dir.path() + "/JB1.ACT").c_str(), &data), 0);
    ASSERT_EQ(stat((dir.path() + "/JB1.AXT").c_str(), &backup), 0);
    EXPECT_NE(data.st_ino, backup.st_ino) << c.what;
    EXPECT_EQ(backup.st_nlink, 1u) << c.what;
    // No temporary name is left behind.
    for (const std::string& name : dir.Names()) EXPECT_NE(name[0], '.') << c.what << ": " << name;
  }
}

TEST(AlwaysThere, ImportForceOnAFullDiskLeavesTheDataFileAndTheBackupAsTheyWere) {
  SmallDisk disk;
  REQUIRE_SMALL_DISK(disk);
  ScratchDir dir;
  const std::string old_file = WriteDataFile(DecisionProfile(), Decision());
  Shell("printf %s " + Quote(old_file) + " > " + Quote(disk.path() + "/JB1.ACT") + " && printf older > " +
        Quote(disk.path() + "/JB1.AXT"));
  dir.Put("new.csv", "ref,task,for,by,done,when\nR1,Pour,PM,JB,,\n");
  disk.Fill();
  const Result r = Korveda(dir, "import new.csv --to " + Quote(disk.path() + "/JB1.ACT") + " --force");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(": disk write error; the old file is as it was"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(disk.path() + "/JB1.ACT"), old_file);
  EXPECT_EQ(ReadFile(disk.path() + "/JB1.AXT"), "older");
  EXPECT_EQ(DirectoryNames(disk.path()), (std::vector<std::string>{"JB1.ACT", "JB1.AXT", "filler"}));
}

// Two members of a team, in the team's setgid directory, each edit one
// table many times at once, every edit adding one to a counter in it, while
// the table is loaded (exported) over and over. An edit refused while the
// other holds the table's lock (named, or not yet named in its lock file) is
// tried again. KORVEDA_EDIT_RACE_EDITS sets the
// edits of each (30 here), KORVEDA_EDIT_RACE_READERS the loops of loads (1).
TEST(EditRace, TwoUsersEditingOneTableAtOnceLoseNoUpdateAndEveryLoadFindsTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "two other users edit here: this test runs as root only";
  ASSERT_FALSE(Shell("command -v setpriv").empty()) << "setpriv is needed (apt-get install util-linux)";
  const char* edits_set = std::getenv("KORVEDA_EDIT_RACE_EDITS");
  const char* readers_set = std::getenv("KORVEDA_EDIT_RACE_READERS");
  const int edits = edits_set ? std::atoi(edits_set) : 30;
  const int readers = readers_set ? std::atoi(readers_set) : 1;
  char name[] = "/tmp/korveda-race-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string dir = name;
  ASSERT_EQ(chown(dir.c_str(), 0, 60000), 0);
  ASSERT_EQ(chmod(dir.c_str(), 02775), 0);
  DataSet table = Decision();
  table.rows[1].text[1] = "0                                          ";
  {
    std::FILE* out = std::fopen((dir + "/JB1.ACT").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string bytes = WriteDataFile(DecisionProfile(), table);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  ASSERT_EQ(chown((dir + "/JB1.ACT").c_str(), 60001, 60000), 0);
  ASSERT_EQ(chmod((dir + "/JB1.ACT").c_str(), 0664), 0);
  const std::string binary = Quote(KORVEDA_BINARY);
  // The editor: the task of row 1 is the counter.
  const std::string counter =
      "#!/bin/sh\nawk -F, -v OFS=, 'NR == 2 { $2 = $2 + 1 } { print }' \"$1\" > \"$1.new\" "
      "&& mv \"$1.new\" \"$1\"\n";
  const std::string edit_loop =
      "umask 002; made=0; refused=0; failed=0\n"
      "while [ $made -lt $1 ] && [ $failed -lt 5 ] && [ $refused -lt $(($1 * 100)) ]; do\n"
      "  if " +
      binary +
      " edit JB1.ACT 2> err.$2; then made=$((made + 1))\n"
      "  elif grep -q 'JB1.ACT: File access denied (.*); nothing changed' err.$2; then refused=$((refused + 1))\n"
      "  else failed=$((failed + 1)); cat err.$2 >> unexpected.$2; fi\n"
      "done\n"
      "echo $made $refused $failed > result.$2\n";
  const std::string load_loop =
      "loads=0; missing=0; failed=0\n"
      "while [ ! -f result.a ] || [ ! -f result.b ]; do\n"
      "  if ! " +
      binary +
      " export JB1.ACT > /dev/null 2> lerr.$1; then\n"
      "    if grep -q 'File not found' lerr.$1; then missing=$((missing + 1)); else failed=$((failed + 1)); "
      "cat lerr.$1 >> load-errors; fi\n"
      "  fi\n"
      "  loads=$((loads + 1))\n"
      "done\n"
      "echo $loads $missing $failed > loads.$1\n";
  for (const auto& [file, text] :
       {std::pair<std::string, std::string>{"counter.sh", counter}, {"edits.sh", edit_loop}, {"loads.sh", load_loop}}) {
    std::FILE* out = std::fopen((dir + "/" + file).c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(text.c_str(), out);
    std::fclose(out);
    chmod((dir + "/" + file).c_str(), 0755);
  }
  const std::string env = "env VISUAL=" + Quote(dir + "/counter.sh") + " TMPDIR=/tmp ";
  std::string run = "cd " + Quote(dir) + " && { ";
  run += "setpriv --reuid=60001 --regid=60000 --clear-groups " + env + "sh edits.sh " + std::to_string(edits) + " a & ";
  run += "setpriv --reuid=60002 --regid=60000 --clear-groups " + env + "sh edits.sh " + std::to_string(edits) + " b & ";
  for (int r = 0; r < readers; ++r) run += "sh loads.sh " + std::to_string(r) + " & ";
  run += "wait; }";
  Shell(run);

  int made_a = 0, refused_a = 0, failed_a = 0, made_b = 0, refused_b = 0, failed_b = 0;
  std::istringstream(ReadFile(dir + "/result.a")) >> made_a >> refused_a >> failed_a;
  std::istringstream(ReadFile(dir + "/result.b")) >> made_b >> refused_b >> failed_b;
  EXPECT_EQ(failed_a + failed_b, 0) << ReadFile(dir + "/unexpected.a") << ReadFile(dir + "/unexpected.b");
  EXPECT_EQ(made_a, edits);
  EXPECT_EQ(made_b, edits);
  int loads = 0, missing = 0, load_failures = 0;
  for (int r = 0; r < readers; ++r) {
    int l = 0, m = 0, f = 0;
    std::istringstream(ReadFile(dir + "/loads." + std::to_string(r))) >> l >> m >> f;
    loads += l;
    missing += m;
    load_failures += f;
  }
  EXPECT_GT(loads, 0);
  EXPECT_EQ(missing, 0) << "of " << loads << " loads";
  EXPECT_EQ(load_failures, 0) << ReadFile(dir + "/load-errors");
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), ReadFile(dir + "/JB1.ACT"), contents));
  EXPECT_EQ(std::atoi(contents.rows[0].text[1].c_str()), made_a + made_b);
  std::printf("edits %d (refused and tried again %d), counter %d, loads %d, missing %d, failed %d\n", made_a + made_b,
              refused_a + refused_b, std::atoi(contents.rows[0].text[1].c_str()), loads, missing, load_failures);
  Shell("rm -rf " + Quote(dir));
}

}  // namespace
}  // namespace korveda::testing
