// The store of a table in a scratch directory, without a screen: what its
// load, restore, backup and save do to the files and to the table, the rescue
// of work a load would replace, and the lock that keeps another copy of the
// program (here a second process) off the data file while this one has it;
// and that lock between two copies of the real program.
#include "table/table_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "data_file_text.h"
#include "fault_sys.h"
#include "harness.h"
#include "real_program.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

// No dot is put in here, so the profile's extension has to bring its own: for the decision profile
// "AB" becomes "AB.ACT".
std::string DataName(const AppProfile& profile, const std::string& stem) {
  return stem + std::string(profile.data_extension);
}
std::string BackupName(const AppProfile& profile, const std::string& stem) {
  return stem + std::string(profile.backup_extension);
}

// A data file of `rows` rows whose texts and description say `what`.
std::string DataFile(const AppProfile& profile, const std::string& reference, int rows, const std::string& what) {
  // The contents are computed from `rows` and `what`, so files made with different arguments
  // differ in their bytes and a test can tell from the bytes alone which file a table came from.
  // With `what` "Data", row 2 has the text "Data2" and, in column 1, the number 2 * 10 + 1 = 21.
  DataSet data = TableOf(
      profile, rows, [&](int r, std::size_t) { return what + std::to_string(r); },
      [](int r, std::size_t a) { return r * 10.0 + static_cast<double>(a); },
      [](int r, std::size_t c) { return c == 0 ? std::to_string(r % 10) : std::string(". "); });
  // The reference inside the file is given apart from the name the caller stores the file under.
  // The tests on letter case depend on that when they put a table that calls itself "job1" into
  // JOB1.ACT.
  data.file_ref = reference;
  data.description = what;
  data.key_texts.assign(static_cast<std::size_t>(profile.key_texts.count), Pad(what, 11));
  return WriteDataFile(profile, data);
}

// What a save of the table would write.
std::string Bytes(const Table& table) { return WriteDataFile(table.profile(), table.data()); }

// A change as the update menus make it: an entry into row 1, marked.
void Edit(Table& table, const std::string& text) {
  table.UseRow(1);
  table.EnterText(1, 0, text);
  table.MarkChanged();
}

mode_t ModeOf(const std::string& path) {
  // A file that cannot be examined gives 0, which no expected mode equals, so a missing file fails
  // the comparison. Since lstat does not follow links, a link in place of the file would show its
  // own mode.
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The data files whose lock some open file holds, by their lock files.
Names Locked(const ScratchDir& dir) {
  // The result keeps the order of `AllNames()`. One test expects two locked files and compares
  // them in that order.
  Names locked;
  for (const std::string& name : dir.AllNames()) {
    if (!IsLockFileName(name)) continue;
    const int fd = open((dir.path() + "/" + name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // F_OFD_GETLK takes no lock, it asks whether a write lock on the whole file would be refused.
    // It counts locks held through other open files even in this same process, so the store under
    // test is seen too; a plain F_GETLK ignores the caller's own process. The structure has to be
    // zeroed, because this command demands an `l_pid` of 0, and a start and length of 0 mean the
    // whole file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // The kernel sets the type to F_UNLCK when nothing stands in the way. The data file's name is
    // then cut out of the lock file's name: one character is dropped in front, and
    // `LockFileName("")` gives the length of all that is added around a name. For AB.ACT that
    // leaves 6 characters, starting at index 1.
    if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
      locked.push_back(name.substr(1, name.size() - LockFileName("").size()));
    close(fd);
  }
  return locked;
}

// A table and its store for one profile in a scratch directory, the table
// fresh as an application starts it.
struct Stored {
  // `sys` and `fallbacks` let a test make system calls fail and name further directories for a
  // rescue. The store reports what it did with unsaved work by adding lines to `notes`.
  explicit Stored(const AppProfile& p, SysCalls& sys = SysCalls::Real(), Names fallbacks = {})
      : profile(p), files(dir.path(), sys), store(files, p, &notes, std::move(fallbacks)), table(p) {
    table.Clear({2026, 12, 22});
  }
  std::string Data(const std::string& stem) const { return DataName(profile, stem); }
  std::string Backup(const std::string& stem) const { return BackupName(profile, stem); }

  // The order of these members matters. `files` is built from the path of `dir`, and `store` from
  // `files` and the address of `notes`, so each must be declared before its user; on destruction
  // the store goes first, while the directory still exists. The profile is kept by reference and
  // has to outlive this object.
  const AppProfile& profile;
  ScratchDir dir;
  FileSystem files;
  Names notes;
  TableStore store;
  Table table;
};

// ---------------------------------------------------------------- load and restore

TEST(TableStore, ALoadOrRestoreTakesTheFileOnDiskWhateverLettersNameItAndLocksThatFile) {
  struct Case {
    const char* what;
    const char* reference;
    TableStore::Which which;
    // When false, just the backup is put on the disk, as after a backup that moved the data file
    // away.
    bool data_file_there;
  };
  const Case cases[] = {
      {"a load", "AB", TableStore::Which::DataFile, true},
      {"a load in other letters", "ab", TableStore::Which::DataFile, true},
      {"a load with blanks around", " AB  ", TableStore::Which::DataFile, true},
      {"a restore", "AB", TableStore::Which::Backup, true},
      {"a restore in other letters", "aB", TableStore::Which::Backup, true},
      // Once a backup moved the data file away, the lock is still the data file's.
      {"a restore in other letters of a backup alone", "ab", TableStore::Which::Backup, false},
  };
  for (const SuiteApp& app : kSuiteApps)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(app.name) + ": " + c.what);
      Stored s(app.profile());
      // Three rows against two, and different texts: the comparison of bytes below shows which of
      // the two files was read.
      const std::string data = DataFile(s.profile, "AB", 3, "Data"), backup = DataFile(s.profile, "AB", 2, "Backup");
      if (c.data_file_there) s.dir.Put(s.Data("AB"), data);
      s.dir.Put(s.Backup("AB"), backup);
      const Names before = s.dir.Names();

      ASSERT_EQ(s.store.Load(s.table, c.reference, c.which), kOk);
      EXPECT_EQ(Bytes(s.table), c.which == TableStore::Which::DataFile ? data : backup);
      // This is the reference written inside the file, with two blanks in front, and not the text
      // the caller passed: " AB  " and "ab" end here as "  AB" too.
      EXPECT_EQ(s.table.data().file_ref, "  AB");
      EXPECT_FALSE(s.table.data().unsaved);
      EXPECT_FALSE(s.table.edited());
      // A restore reads the backup but locks the data file, since that is the file a later save
      // will write.
      EXPECT_EQ(Locked(s.dir), Names{s.Data("AB")});
      // `Names()` leaves lock files out and `AllNames()` counts them, hence the one extra entry.
      EXPECT_EQ(s.dir.AllNames().size(), before.size() + 1) << "only the lock file is new";
      EXPECT_TRUE(s.notes.empty());

      // The save goes to the file of the table's reference, in its own letters.
      Edit(s.table, "Z9");
      ASSERT_EQ(s.store.Save(s.table), kOk);
      EXPECT_EQ(s.dir.Get(s.Data("AB")), Bytes(s.table));
      // Both files are there in the end even where the case began with the backup alone, because
      // the save makes the data file anew. The list is sorted since the extensions, and so the
      // order of the two names, change with the profile.
      Names after{s.Data("AB"), s.Backup("AB")};
      std::sort(after.begin(), after.end());
      EXPECT_EQ(s.dir.Names(), after);
    }
}

TEST(TableStore, ALoadThatFailsChangesNothing) {
  struct Case {
    const char* what;
    std::string reference;
    // The two codes differ for BAD, DIR and FIFO: something unusable stands under the data file's
    // name, while under the backup's name there is nothing at all.
    int load, restore;  // only the data files are there
  };
  const Case cases[] = {
      {"a missing file", "ZZ", kFileNotFound, kFileNotFound},
      {"a reference with a slash", "a/b", kPathNotFound, kPathNotFound},
      {"an empty reference", "", kPathNotFound, kPathNotFound},
      {"a reference of dots", "..", kPathNotFound, kPathNotFound},
      {"a file of another kind", "BAD", kInvalidFormat, kFileNotFound},
      {"a directory", "DIR", kAccessDenied, kFileNotFound},
      {"a FIFO", "FIFO", kAccessDenied, kFileNotFound},
  };
  for (const SuiteApp& app : kSuiteApps)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(app.name) + ": " + c.what);
      Stored s(app.profile());
      s.dir.Put(s.Data("CD"), DataFile(s.profile, "CD", 2, "Mine"));
      s.dir.Put(s.Data("BAD"), "  BAD\r\n  x\r\n");
      ASSERT_EQ(mkdir((s.dir.path() + "/" + s.Data("DIR")).c_str(), 0755), 0);
      // Nobody writes to this FIFO, so a plain blocking open for reading would wait for ever. The
      // load has to turn it down without waiting.
      ASSERT_EQ(mkfifo((s.dir.path() + "/" + s.Data("FIFO")).c_str(), 0644), 0);
      ASSERT_EQ(s.store.Load(s.table, "CD", TableStore::Which::DataFile), kOk);
      // The edit gives a failing load something to spoil: a replaced table, a cleared mark or a
      // needless rescue file would each show in the checks below.
      Edit(s.table, "Z9");
      const std::string table = Bytes(s.table);
      const Names files = s.dir.AllNames();

      EXPECT_EQ(s.store.Load(s.table, c.reference, TableStore::Which::DataFile), c.load);
      // The restore runs on the same table right after the failed load, so the checks that follow
      // cover both failures together.
      EXPECT_EQ(s.store.Load(s.table, c.reference, TableStore::Which::Backup), c.restore);
      EXPECT_EQ(Bytes(s.table), table);
      EXPECT_TRUE(s.table.data().unsaved);
      EXPECT_TRUE(s.table.edited());
      // No rescue: the work is still in the table. The lock is still the loaded file's.
      EXPECT_EQ(s.dir.AllNames(), files);
      EXPECT_TRUE(s.notes.empty());
      EXPECT_EQ(Locked(s.dir), Names{s.Data("CD")});
    }
}

// ---------------------------------------------------------------- rescue before a load

TEST(TableStore, ALoadOverAnEditedTableWritesItToARescueFileFirst) {
  struct Case {
    const char* what;
    void (*before)(Stored&);  // after a load of AB
    // The rescue file is named after the table being replaced and not after the file being loaded,
    // so the stem is "AB" or "None" here although each case goes on to load CD.
    const char* rescue;       // the stem of the rescue file, or none
    const char* suffix;
  };
  const Case cases[] = {
      {"an edited table", [](Stored& s) { Edit(s.table, "Z9"); }, "AB", ".save"},
      {"a clean load", [](Stored&) {}, nullptr, ""},
      // Unchanged, the table is in the backup it was moved to.
      {"a backup", [](Stored& s) { ASSERT_EQ(s.store.Backup(s.table, "AB"), kOk); }, nullptr, ""},
      {"a change after a backup",
       [](Stored& s) {
         // The backup leaves the table marked unsaved but not edited, and that alone asks for no
         // rescue. The edit after it does, as the backup no longer holds what is in memory.
         ASSERT_EQ(s.store.Backup(s.table, "AB"), kOk);
         Edit(s.table, "Z9");
       },
       "AB", ".save"},
      {"a change saved",
       [](Stored& s) {
         Edit(s.table, "Z9");
         ASSERT_EQ(s.store.Save(s.table), kOk);
       },
       nullptr, ""},
      {"a fresh table edited, its rescue name taken",
       [](Stored& s) {
         // A cleared table goes by the reference "None". With None and its extension plus ".save"
         // already taken, the rescue has to move on to ".save.1" and leave the earlier file as it
         // was.
         s.table.Clear({2026, 12, 22});
         Edit(s.table, "Z9");
         s.dir.Put(s.Data("None") + ".save", "an earlier rescue");
       },
       "None", ".save.1"},
  };
  for (const SuiteApp& app : kSuiteApps)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(app.name) + ": " + c.what);
      Stored s(app.profile());
      s.dir.Put(s.Data("AB"), DataFile(s.profile, "AB", 3, "First"));
      const std::string other = DataFile(s.profile, "CD", 1, "Other");
      s.dir.Put(s.Data("CD"), other);
      ASSERT_EQ(s.store.Load(s.table, "AB", TableStore::Which::DataFile), kOk);
      c.before(s);
      // Taken after the case's own step, so this is exactly what is in memory when the load
      // replaces it, and what the rescue file must contain.
      const std::string work = Bytes(s.table);
      const Names before = s.dir.Names();

      ASSERT_EQ(s.store.Load(s.table, "CD", TableStore::Which::DataFile), kOk);
      EXPECT_EQ(Bytes(s.table), other);
      Names expected = before;
      if (!c.rescue) {
        EXPECT_EQ(s.dir.Names(), expected);
        EXPECT_TRUE(s.notes.empty());
        continue;
      }
      const std::string name = s.Data(c.rescue) + c.suffix;
      expected.push_back(name);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(s.dir.Names(), expected);
      EXPECT_EQ(s.dir.Get(name), work);
      // Rescued work may be read and written by its owner alone.
      EXPECT_EQ(ModeOf(s.dir.path() + "/" + name), 0600u);
      EXPECT_EQ(s.notes, Names{"unsaved " + std::string(app.name) + " data written to " + s.dir.path() + "/" + name});
      // Never over a file that is there.
      for (const std::string& there : before)
        if (there.ends_with(".save")) {
          EXPECT_EQ(s.dir.Get(there), "an earlier rescue");
        }
    }
}

// New files cannot be made in the listed directories.
class NoNewFiles : public SysCalls {
 public:
  // Empty at first, so a test can create its files and load a table before it closes the
  // directories.
  Names directories;
  int Open(const char* path, int flags, mode_t mode) override {
    // The slash after the directory keeps /tmp/a from also matching /tmp/ab/x. Opens without
    // O_CREAT pass through, so files that exist can still be read; a refusal looks like that of a
    // read-only file system, -1 with errno EROFS.
    for (const std::string& directory : directories)
      if ((flags & O_CREAT) && std::string(path).starts_with(directory + "/")) {
        errno = EROFS;
        return -1;
      }
    return SysCalls::Open(path, flags, mode);
  }
};

TEST(TableStore, ALoadWhoseRescueCanGoNowhereFailsAndTheTableStays) {
  enum How { kReadOnly, kFullDisk, kEveryNameTaken };
  struct Case {
    const char* what;
    How how;
  };
  for (const Case& c : {Case{"read-only directories", kReadOnly}, Case{"a full disk", kFullDisk},
                        Case{"every rescue name taken", kEveryNameTaken}}) {
    SCOPED_TRACE(c.what);
    // These objects come before `s` because its file system goes on using `sys` for as long as it
    // lives. What is set on them further down still takes effect.
    ScratchDir elsewhere;
    NoNewFiles read_only;
    FaultSys full;
    // The casts give both sides of the conditional one type, as the two classes have nothing in
    // common but their base.
    SysCalls& sys = c.how == kReadOnly ? static_cast<SysCalls&>(read_only)
                                       : (c.how == kFullDisk ? static_cast<SysCalls&>(full) : SysCalls::Real());
    Stored s(DecisionProfile(), sys, {elsewhere.path()});
    s.dir.Put("AB.ACT", DataFile(s.profile, "AB", 3, "First"));
    s.dir.Put("CD.ACT", DataFile(s.profile, "CD", 1, "Other"));
    ASSERT_EQ(s.store.Load(s.table, "AB", TableStore::Which::DataFile), kOk);
    Edit(s.table, "Z9");
    const std::string work = Bytes(s.table);
    if (c.how == kEveryNameTaken) {
      for (const ScratchDir* dir : {&s.dir, &elsewhere}) {
        dir->Put("AB.ACT.save", "taken");
        // With ".save" this makes 1000 names taken in each directory, up to ".save.999". The load
        // is expected to fail, so the store must give up there and not go on counting.
        for (int n = 1; n < 1000; ++n) dir->Put("AB.ACT.save." + std::to_string(n), "taken");
      }
    }
    // The two obstacles are set up only now, so that the first load and the edit go through. Each
    // has an effect just in the case whose `sys` it is; in the others it is an object nobody
    // calls.
    read_only.directories = {s.dir.path(), elsewhere.path()};
    full.Arm({{Op::Write, 1, Fault::Kind::Fail, ENOSPC}, {Op::Write, 2, Fault::Kind::Fail, ENOSPC}});
    // Listed with lock files and everything else, so a half-written rescue left behind in either
    // directory would be noticed.
    const Names here = s.dir.AllNames(), there = elsewhere.AllNames();

    // The result is the same in all three cases, and the table is not given up: work that cannot
    // be rescued stops the load.
    EXPECT_EQ(s.store.Load(s.table, "CD", TableStore::Which::DataFile), kDiskWriteError);
    EXPECT_EQ(Bytes(s.table), work);
    EXPECT_TRUE(s.table.edited());
    EXPECT_EQ(s.dir.AllNames(), here);
    EXPECT_EQ(elsewhere.AllNames(), there);
    EXPECT_EQ(s.notes, Names{"unsaved DECISION data could not be written anywhere (tried " + s.dir.path() + ", " +
                             elsewhere.path() + ")"});
    // The file the load failed on is not kept locked; the table's own is.
    EXPECT_EQ(Locked(s.dir), Names{"AB.ACT"});
  }
}

// ---------------------------------------------------------------- backup

TEST(TableStore, ABackupMovesTheDataFileAndLeavesTheTableOnlyInMemoryUntilSaved) {
  for (const SuiteApp& app : kSuiteApps)
    for (const char* reference : {"AB", "ab"}) {
      SCOPED_TRACE(std::string(app.name) + " " + reference);
      Stored s(app.profile());
      const std::string data = DataFile(s.profile, "AB", 3, "Data");
      s.dir.Put(s.Data("AB"), data);
      s.dir.Put(s.Backup("AB"), DataFile(s.profile, "AB", 1, "Older"));
      // A mode no umask gives, which the save after the backup keeps.
      ASSERT_EQ(chmod((s.dir.path() + "/" + s.Data("AB")).c_str(), 0604), 0);
      ASSERT_EQ(s.store.Load(s.table, reference, TableStore::Which::DataFile), kOk);

      ASSERT_EQ(s.store.Backup(s.table, reference), kOk);
      EXPECT_EQ(s.dir.Names(), Names{s.Backup("AB")});
      EXPECT_EQ(s.dir.Get(s.Backup("AB")), data);
      EXPECT_TRUE(s.table.data().unsaved);
      EXPECT_FALSE(s.table.edited());
      EXPECT_EQ(Locked(s.dir), Names{s.Data("AB")});

      // The data file this copy moved away is no change by someone else.
      const Result<TableStore::Overwrite> changed = s.store.PrepareSave(s.table);
      ASSERT_EQ(changed.code(), kOk);
      EXPECT_EQ(*changed, TableStore::Overwrite::Free);
      ASSERT_EQ(s.store.Save(s.table), kOk);
      EXPECT_EQ(s.dir.Get(s.Data("AB")), data);
      EXPECT_EQ(s.dir.Get(s.Backup("AB")), data);
      EXPECT_EQ(ModeOf(s.dir.path() + "/" + s.Data("AB")), 0604u);
      EXPECT_FALSE(s.table.data().unsaved);
    }
}

TEST(TableStore, ABackupOfAMissingFileFailsAndTheTableStaysInItsFile) {
  Stored s(RegisterProfile());
  s.dir.Put("AB.REG", DataFile(s.profile, "AB", 3, "Data"));
  ASSERT_EQ(s.store.Load(s.table, "AB", TableStore::Which::DataFile), kOk);
  // The file is removed behind the store's back. The failed backup must not mark the table
  // unsaved, as nothing was moved.
  ASSERT_EQ(s.files.Remove("AB.REG"), kOk);
  EXPECT_EQ(s.store.Backup(s.table, "AB"), kFileNotFound);
  EXPECT_FALSE(s.table.data().unsaved);
  EXPECT_EQ(s.dir.Names(), Names{});
}

// ---------------------------------------------------------------- save

TEST(TableStore, SaveWritesExactlyTheTablesDataFileBytesUnderItsReference) {
  for (const SuiteApp& app : kSuiteApps) {
    SCOPED_TRACE(app.name);
    Stored s(app.profile());
    s.table.data().file_ref = "XY";
    s.table.data().description = "Plan é";
    for (int r = 1; r <= 3; ++r) {
      s.table.UseRow(r);
      for (std::size_t f = 0; f < s.profile.text_widths.size(); ++f)
        s.table.EnterText(r, f, "€" + std::to_string(r * 10 + static_cast<int>(f)));
    }
    s.table.MarkChanged();
    const std::string expected = Bytes(s.table);

    ASSERT_EQ(s.store.Save(s.table), kOk);
    EXPECT_EQ(s.dir.Names(), Names{s.Data("XY")});
    EXPECT_EQ(s.dir.Get(s.Data("XY")), expected);
    EXPECT_FALSE(s.table.data().unsaved);
    EXPECT_FALSE(s.table.edited());
    EXPECT_EQ(Locked(s.dir), Names{s.Data("XY")});

    // A reference that must not reach the disk writes nothing.
    s.table.data().file_ref = "a/b";
    Edit(s.table, "Z9");
    EXPECT_EQ(s.store.PrepareSave(s.table).code(), kPathNotFound);
    EXPECT_EQ(s.store.Save(s.table), kPathNotFound);
    EXPECT_EQ(s.dir.Names(), Names{s.Data("XY")});
    EXPECT_TRUE(s.table.edited());
  }
}

TEST(TableStore, PrepareSaveTellsAChangeByAnotherWriterFromThisCopysOwnSaves) {
  using O = TableStore::Overwrite;
  Stored s(DecisionProfile());
  s.dir.Put("AB.ACT", DataFile(s.profile, "AB", 3, "Data"));
  s.dir.Put("CD.ACT", DataFile(s.profile, "CD", 3, "Other table"));
  // A copy of AB whose first line names CD, as `cp CD.ACT COPY.ACT` makes one.
  s.dir.Put("CP.ACT", DataFile(s.profile, "CD", 2, "Copy"));
  struct Step {
    const char* what;
    void (*act)(Stored&);
    O overwrite;
  };
  const Step steps[] = {
      {"a fresh table named like a file", [](Stored& s) { s.table.data().file_ref = "AB"; }, O::NotRead},
      {"a load", [](Stored& s) { ASSERT_EQ(s.store.Load(s.table, "AB", TableStore::Which::DataFile), kOk); }, O::Free},
      {"this copy's save", [](Stored& s) { ASSERT_EQ(s.store.Save(s.table), kOk); }, O::Free},
      {"another writer replaces the file",
       [](Stored& s) {
         s.dir.Put("new", "someone else's");
         ASSERT_EQ(rename((s.dir.path() + "/new").c_str(), (s.dir.path() + "/AB.ACT").c_str()), 0);
       },
       O::ChangedOnDisk},
      {"asking again", [](Stored&) {}, O::ChangedOnDisk},
      {"saved over it", [](Stored& s) { ASSERT_EQ(s.store.Save(s.table), kOk); }, O::Free},
      {"another writer adds to the file in place",
       [](Stored& s) {
         const int fd = open((s.dir.path() + "/AB.ACT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(write(fd, "x", 1), 1);
         close(fd);
       },
       O::ChangedOnDisk},
      {"saved over it again", [](Stored& s) { ASSERT_EQ(s.store.Save(s.table), kOk); }, O::Free},
      // A file that went away takes the save as it is.
      {"another writer removes it", [](Stored& s) { ASSERT_EQ(s.files.Remove("AB.ACT"), kOk); }, O::Free},
      {"saved where it was", [](Stored& s) { ASSERT_EQ(s.store.Save(s.table), kOk); }, O::Free},
      {"this copy's backup", [](Stored& s) { ASSERT_EQ(s.store.Backup(s.table, "AB"), kOk); }, O::Free},
      {"another writer puts a new file there",
       [](Stored& s) { s.dir.Put("AB.ACT", DataFile(s.profile, "AB", 1, "Theirs")); }, O::ChangedOnDisk},
      {"renamed onto another table", [](Stored& s) { s.table.data().file_ref = "CD"; }, O::NotRead},
      {"a copy that names another table",
       [](Stored& s) { ASSERT_EQ(s.store.Load(s.table, "CP", TableStore::Which::DataFile), kOk); }, O::NotRead},
      {"its own name again", [](Stored& s) { s.table.data().file_ref = "CP"; }, O::Free},
      {"the restore of AB's backup",
       [](Stored& s) { ASSERT_EQ(s.store.Load(s.table, "AB", TableStore::Which::Backup), kOk); }, O::Free},
      {"cleared", [](Stored& s) { s.store.Forget(); }, O::NotRead},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(s);
    const Result<O> overwrite = s.store.PrepareSave(s.table);
    ASSERT_EQ(overwrite.code(), kOk);
    EXPECT_EQ(*overwrite, step.overwrite);
    s.store.CancelSave();
  }
}

// ---------------------------------------------------------------- the lock

TEST(TableStore, TheLockLastsFromALoadOrSaveUntilAnotherFileOrForget) {
  Stored s(DecisionProfile());
  s.dir.Put("AB.ACT", DataFile(s.profile, "AB", 1, "First"));
  s.dir.Put("CD.ACT", DataFile(s.profile, "CD", 1, "Other"));
  struct Step {
    const char* what;
    void (*act)(Stored&);
    Names locked;
  };
  const Step steps[] = {
      {"a fresh table", [](Stored&) {}, {}},
      {"a load",
       [](Stored& s) { ASSERT_EQ(s.store.Load(s.table, "AB", TableStore::Which::DataFile), kOk); },
       {"AB.ACT"}},
      {"a load of a missing file",
       [](Stored& s) { ASSERT_EQ(s.store.Load(s.table, "ZZ", TableStore::Which::DataFile), kFileNotFound); },
       {"AB.ACT"}},
      {"a load of another file",
       [](Stored& s) { ASSERT_EQ(s.store.Load(s.table, "CD", TableStore::Which::DataFile), kOk); },
       {"CD.ACT"}},
      {"a save under a new reference",
       [](Stored& s) {
         s.table.data().file_ref = "XY";
         ASSERT_EQ(s.store.Save(s.table), kOk);
       },
       {"XY.ACT"}},
      {"a save that fails under another reference",
       [](Stored& s) {
         // A directory where the data file would go: the write cannot replace it.
         ASSERT_EQ(mkdir((s.dir.path() + "/QQ.ACT").c_str(), 0755), 0);
         s.table.data().file_ref = "QQ";
         ASSERT_NE(s.store.Save(s.table), kOk);
       },
       {"XY.ACT"}},
      {"a save under another reference prepared and not made",
       [](Stored& s) {
         s.table.data().file_ref = "PP";
         ASSERT_EQ(s.store.PrepareSave(s.table).code(), kOk);
         s.store.CancelSave();
       },
       {"XY.ACT"}},
      {"forgotten", [](Stored& s) { s.store.Forget(); }, {}},
      {"locked for an import", [](Stored& s) { ASSERT_EQ(s.store.Lock("IM.ACT"), kOk); }, {"IM.ACT"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(s);
    EXPECT_EQ(Locked(s.dir), step.locked);
    // A lock file is there only while its lock is held.
    Names lock_files;
    for (const std::string& name : s.dir.AllNames())
      if (IsLockFileName(name)) lock_files.push_back(name);
    EXPECT_EQ(lock_files.size(), step.locked.size());
  }
}

TEST(TableStore, TwoStoresInOneProcessShareTheLockAsOneCopy) {
  Stored first(DecisionProfile());
  first.dir.Put("AB.ACT", DataFile(first.profile, "AB", 2, "Data"));
  FileSystem files(first.dir.path());
  TableStore second(files, DecisionProfile());
  Table table(DecisionProfile());

  ASSERT_EQ(first.store.Load(first.table, "AB", TableStore::Which::DataFile), kOk);
  EXPECT_EQ(second.Load(table, "AB", TableStore::Which::DataFile), kOk);
  const Result<TableStore::Overwrite> changed = second.PrepareSave(table);
  EXPECT_EQ(changed.code(), kOk);
  EXPECT_EQ(*changed, TableStore::Overwrite::Free);
  EXPECT_EQ(second.Save(table), kOk);
  EXPECT_EQ(second.Lock("AB.ACT"), kOk);
  EXPECT_EQ(second.TakeLockHolder(), "");

  // The lock goes with the last store that holds it.
  first.store.Forget();
  EXPECT_EQ(Locked(first.dir), Names{"AB.ACT"});
  second.Forget();
  EXPECT_EQ(Locked(first.dir), Names{});
  EXPECT_EQ(first.dir.AllNames(), Names{"AB.ACT"});
}

// Another copy of the program: a process of its own that takes the data
// file's lock and holds it until told to let go. It is started while this
// process holds no lock: a child shares its parent's open lock files, and
// with them their locks.
class OtherCopy {
 public:
  OtherCopy(const std::string& directory, const std::string& data_name) {
    // `ready` carries the child's one-byte answer, 'y' or 'n', and `hold` keeps the child waiting.
    // The constructor returns after the answer is in, so a test that finds `locked()` true can
    // rely on the lock being held already.
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child has to close its own copy of the writing end. With that open, the read below
      // would never see the end of the pipe and the child would never finish.
      close(hold[1]);
      FileSystem files(directory);
      FileLock lock;
      const char taken = lock.Take(files, data_name) == kOk ? 'y' : 'n';
      if (write(ready[1], &taken, 1) != 1) _exit(1);
      char c;
      // Nothing is ever sent. The read returns 0 once the parent closes its end, which also
      // happens if the parent dies, so no child stays behind with the lock.
      while (read(hold[0], &c, 1) > 0) {
      }
      // The release is explicit because _exit runs no destructors. _exit is used so that the child
      // does not run the exit handlers or flush the output buffers it inherited from the test
      // program.
      lock.Release();
      _exit(0);
    }
    // Without this the read of the answer would hang if the child died before writing it, as the
    // parent itself would keep the pipe open.
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    char taken = 0;
    locked_ = pid_ > 0 && read(ready[0], &taken, 1) == 1 && taken == 'y';
    close(ready[0]);
  }
  ~OtherCopy() { LetGo(); }
  // A copy would close the same descriptor and wait for the same child a second time.
  OtherCopy(const OtherCopy&) = delete;
  OtherCopy& operator=(const OtherCopy&) = delete;

  bool locked() const { return locked_; }
  pid_t pid() const { return pid_; }
  /// The other copy lets go of the lock and ends.
  void LetGo() {
    // The pipe is closed before the wait, because the child ends only when it sees that; the other
    // way round both would wait for ever. Resetting the members makes a second call do nothing, as
    // when the destructor runs after a test has called this.
    if (hold_ >= 0) close(hold_);
    hold_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  bool locked_ = false;
};

TEST(TableStore, WhileAnotherCopyHoldsTheFileEveryOperationOnItIsRefusedAndNamesTheHolderOnce) {
  Stored s(DecisionProfile());
  const std::string data = DataFile(s.profile, "AB", 2, "Data"), backup = DataFile(s.profile, "AB", 1, "Older");
  s.dir.Put("AB.ACT", data);
  s.dir.Put("AB.AXT", backup);
  OtherCopy other(s.dir.path(), "AB.ACT");
  ASSERT_TRUE(other.locked());
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string holder =
      "held by " + std::string(user->pw_name) + " on " + host + " (pid " + std::to_string(other.pid()) + ")";
  Edit(s.table, "Mine");
  const std::string mine = Bytes(s.table);

  struct Case {
    const char* what;
    ResultCode (*act)(Stored&);
  };
  const Case cases[] = {
      {"a load", [](Stored& s) { return s.store.Load(s.table, "AB", TableStore::Which::DataFile); }},
      {"a load in other letters", [](Stored& s) { return s.store.Load(s.table, "ab", TableStore::Which::DataFile); }},
      {"a restore", [](Stored& s) { return s.store.Load(s.table, "AB", TableStore::Which::Backup); }},
      {"a backup", [](Stored& s) { return s.store.Backup(s.table, "AB"); }},
      {"a save's first half",
       [](Stored& s) {
         s.table.data().file_ref = "AB";
         return s.store.PrepareSave(s.table).code();
       }},
      {"a save without its first half",
       [](Stored& s) {
         s.table.data().file_ref = "AB";
         return s.store.Save(s.table);
       }},
      {"a lock for an import", [](Stored& s) { return s.store.Lock("AB.ACT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.table.data().file_ref = "None";
    EXPECT_EQ(c.act(s), kAccessDenied);
    EXPECT_EQ(s.store.TakeLockHolder(), holder);
    EXPECT_EQ(s.store.TakeLockHolder(), "");
    s.table.data().file_ref = "None";
    EXPECT_EQ(Bytes(s.table), mine);
    EXPECT_TRUE(s.table.edited());
    EXPECT_EQ(s.dir.Names(), (Names{"AB.ACT", "AB.AXT"}));
    EXPECT_EQ(s.dir.Get("AB.ACT"), data);
    EXPECT_EQ(s.dir.Get("AB.AXT"), backup);
    EXPECT_TRUE(s.notes.empty());
  }

  // Once the other copy has let go, the file is this copy's.
  other.LetGo();
  EXPECT_EQ(s.store.Load(s.table, "AB", TableStore::Which::DataFile), kOk);
  EXPECT_EQ(s.store.TakeLockHolder(), "");
  EXPECT_EQ(Bytes(s.table), data);
  EXPECT_EQ(s.notes.size(), 1u) << "the edited table was rescued";
}

// A save writes the name the table's reference gives, letter for letter, and
// that is the file whose lock it takes and keeps: not a file in other letters
// beside it, which the save leaves alone and another copy may have.
TEST(TableStore, ASaveLocksTheFileItWritesNotOneThatDiffersInCase) {
  {
    SCOPED_TRACE("a file whose reference is in other letters than its name");
    Stored s(DecisionProfile());
    const std::string theirs = DataFile(s.profile, "job1", 1, "Data");
    s.dir.Put("JOB1.ACT", theirs);
    ASSERT_EQ(s.store.Load(s.table, "JOB1", TableStore::Which::DataFile), kOk);
    EXPECT_EQ(Locked(s.dir), Names{"JOB1.ACT"});
    ASSERT_EQ(s.store.PrepareSave(s.table).code(), kOk);
    ASSERT_EQ(s.store.Save(s.table), kOk);
    EXPECT_EQ(s.dir.Names(), (Names{"JOB1.ACT", "job1.ACT"}));
    // The table is in job1.ACT now: another copy may not load it, but may load JOB1.ACT.
    EXPECT_EQ(Locked(s.dir), Names{"job1.ACT"});
  }
  {
    SCOPED_TRACE("a new table named like another copy's file in other letters");
    Stored s(DecisionProfile());
    const std::string theirs = DataFile(s.profile, "XY", 1, "Theirs");
    s.dir.Put("XY.ACT", theirs);
    OtherCopy other(s.dir.path(), "XY.ACT");
    ASSERT_TRUE(other.locked());
    s.table.data().file_ref = "xy";
    Edit(s.table, "Mine");
    const Result<TableStore::Overwrite> changed = s.store.PrepareSave(s.table);
    EXPECT_EQ(changed.code(), kOk);
    EXPECT_EQ(*changed, TableStore::Overwrite::Free);
    EXPECT_EQ(s.store.Save(s.table), kOk);
    EXPECT_EQ(s.dir.Get("xy.ACT"), Bytes(s.table));
    EXPECT_EQ(s.dir.Get("XY.ACT"), theirs);
    EXPECT_EQ(Locked(s.dir), (Names{"XY.ACT", "xy.ACT"}));
  }
}

// ---------------------------------------------------------------- the real program

// F)ile L)oad of the reference, up to its message.
::testing::AssertionResult LoadShows(ProgramPane& pane, const std::string& reference, const std::string& message) {
  // The message is left on the screen, so the caller has to press the keys that lead back to the
  // menu: "x n" after a load that succeeded, "x" after one that was refused.
  pane.Keys("f l");
  pane.Type(reference);
  pane.Keys("Enter");
  if (!pane.WaitForLine(23, "Loading data... " + message)) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SaveShows(ProgramPane& pane, const std::string& message) {
  pane.Keys("f s");
  if (!pane.WaitForLine(22, "Saving data... " + message)) return ::testing::AssertionFailure() << pane.Dump();
  pane.Keys("x");
  // Waiting for the menu makes sure that the next keys sent are read there and not by the screen
  // that is still closing.
  if (!pane.WaitForLine(21, "MAIN MENU")) return ::testing::AssertionFailure() << pane.Dump();
  return ::testing::AssertionSuccess();
}

TEST(TableStoreRealProgram, TwoCopiesOnFilesWhoseNamesDifferInCaseEachHoldTheFileTheySaved) {
  KORVEDA_NEEDS_TOOL("tmux", "tmux");
  ScratchDir files;
  const std::string held = DataFile(DecisionProfile(), "XY", 1, "Held");
  files.Put("XY.ACT", held);
  // A file whose table names itself in other letters than the file.
  files.Put("JOB1.ACT", DataFile(DecisionProfile(), "job1", 1, "Theirs"));
  ProgramPane first(ProgramPane::Options().In(files.path()));
  ProgramPane second(ProgramPane::Options().In(files.path()));
  ASSERT_TRUE(EnterDecision(first));
  ASSERT_TRUE(EnterDecision(second));
  ASSERT_TRUE(LoadShows(first, "XY", "Succesful"));
  first.Keys("x n");
  ASSERT_TRUE(first.WaitForLine(21, "MAIN MENU")) << first.Dump();

  // The second copy's new table "xy" goes to xy.ACT, which nobody holds.
  second.Keys("u o n");
  second.Type("xy");
  second.Keys("Enter");
  second.Type("Mine");
  second.Keys("Enter");
  ASSERT_TRUE(second.WaitForLine(21, "MAIN MENU")) << second.Dump();
  EXPECT_TRUE(SaveShows(second, "Succesful"));
  EXPECT_EQ(files.Get("XY.ACT"), held);
  EXPECT_NE(files.Get("xy.ACT").find("\r\nMine\r\n"), std::string::npos);

  // The first copy saves JOB1.ACT's table to job1.ACT, and holds that file from then on.
  ASSERT_TRUE(LoadShows(first, "JOB1", "Succesful"));
  first.Keys("x n");
  ASSERT_TRUE(first.WaitForLine(21, "MAIN MENU")) << first.Dump();
  EXPECT_TRUE(SaveShows(first, "Succesful"));
  EXPECT_TRUE(LoadShows(second, "job1", "File access denied"));
  second.Keys("x");
  // JOB1.ACT itself is nobody's now.
  EXPECT_TRUE(second.WaitForLine(21, "MAIN MENU")) << second.Dump();
  EXPECT_TRUE(LoadShows(second, "JOB1", "Succesful"));
}

}  // namespace
}  // namespace korveda::testing

namespace korveda::testing {
namespace {

// A write over a table that keeps the old one as the backup: the backup is
// made as a second name once the new file is on disk (a copy where no hard
// link can be made), and any failure leaves the data file as it was.
TEST(TableStoreWriteWithBackup, TheOldFileBecomesTheBackupByLinkOrCopyAndAFailureLeavesTheDataFile) {
  const AppProfile& profile = DecisionProfile();
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    int code;
    bool written;  // the new table is the data file, the old one the backup
  };
  const Case cases[] = {
      {"a hard link", {}, kOk, true},
      // The first link names the new file; the second is the backup's.
      {"no hard link for the backup: a copy", {{Op::Linkat, 2, Fault::Kind::Fail, EPERM}}, kOk, true},
      {"a full disk", {{Op::Write, 1, Fault::Kind::Fail, ENOSPC}}, kDiskWriteError, false},
      // The first rename puts the backup in place, the second the new file.
      {"the last rename fails", {{Op::Rename, 2, Fault::Kind::Fail, EIO}}, kDiskWriteError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string old_file = DataFile(profile, "AB", 1, "Old"), older = DataFile(profile, "AB", 1, "Older");
    dir.Put("AB.ACT", old_file);
    dir.Put("AB.AXT", older);
    ASSERT_EQ(chmod((dir.path() + "/AB.ACT").c_str(), 0640), 0);
    FaultSys sys;
    FileSystem files(dir.path(), sys);
    TableStore store(files, profile);
    ASSERT_EQ(store.Lock("AB.ACT"), kOk);
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(profile, DataFile(profile, "AB", 1, "New"), contents));
    DataSet data;
    data.rows.assign(static_cast<std::size_t>(profile.capacity) + 1, PlaceholderRow(profile));
    data.row_count = contents.row_count;
    data.rows[1].text = contents.rows[0].text;
    data.file_ref = "  AB";
    data.description = "New";
    const std::string reference = "AB";
    sys.Arm(c.faults);
    EXPECT_EQ(store.WriteAs(data, "AB.ACT", &reference), c.code);
    EXPECT_EQ(sys.Hits().size(), c.faults.size());
    EXPECT_EQ(dir.Get("AB.ACT") == old_file, !c.written);
    if (c.written) {
      EXPECT_EQ(dir.Get("AB.AXT"), old_file);
      // The backup has the old file's mode, by link or by copy.
      EXPECT_EQ(ModeOf(dir.path() + "/AB.AXT"), 0640u);
    }
    EXPECT_EQ(dir.Names(), (Names{"AB.ACT", "AB.AXT"}));
  }
}

}  // namespace
}  // namespace korveda::testing
