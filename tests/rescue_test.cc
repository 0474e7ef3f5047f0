// Work that is not saved when the input ends (a hang-up, a termination
// signal, a terminal that went away) goes to a rescue file beside the data
// file: the data file's name + ".save", ".save.1" ... created new with mode
// 0600, never over anything that exists, and only when something is unsaved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "endable_session.h"
#include "framework/application.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

// A field as typed: the display pads fields with blanks in the table itself.
std::string Typed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

std::string DecisionFile3() {
  return CrLf({"  AB", "  3",         "A1 ", "First task", "JS",         "KL",     ".",   "1/1/27",
               "B2 ",  "Second task", "MN",  "OP",         "Y",          "2/2/27", "C3 ", "Third task",
               "QR",   "ST",          ".",   "3/3/27",     "Site works", "5",      "3",   "1989"});
}

// Each of these changes the table after a clean load of AB.ACT; ending the
// input then must write exactly what a save at that point would write.
TEST(Rescue, EveryChangeToTheTableIsRescuedAsASaveWouldWriteIt) {
  struct Case {
    const char* what;
    const char* keys;  // at DECISION's main menu, after the load
    const char* data_file;
  };
  const Case cases[] = {
      {"all fields of a new row", "UA4<ret>R4<ret>Fourth task<ret>UV<ret>WX<ret>", "AB.ACT"},
      {"reference", "UR2<ret>Z9<ret>", "AB.ACT"},
      {"task", "UT1<ret>Changed task<ret>", "AB.ACT"},
      {"for", "UF3<ret>AA<ret>", "AB.ACT"},
      {"by", "UB3<ret>BB<ret>", "AB.ACT"},
      {"completed", "UOY1<ret>Y<ret>", "AB.ACT"},
      {"when", "UOW1<ret>9/9/29<ret>", "AB.ACT"},
      {"delete", "UOD2<ret>", "AB.ACT"},
      {"name", "UONXY<ret>New name<ret>", "XY.ACT"},
      {"sort", "STD", "AB.ACT"},
      {"an empty entry", "UR2<ret><ret>", "AB.ACT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What a save would write, from a twin that saves instead.
    Session twin;
    twin.dir().Put("AB.ACT", DecisionFile3());
    twin.Run(std::string("D FLAB<ret> n") + c.keys + "FS ");
    ASSERT_EQ(twin.Trimmed(21), "MAIN MENU");
    const std::string saved = twin.dir().Get(c.data_file);
    ASSERT_FALSE(saved.empty());

    EndableSession s;
    s.dir().Put("AB.ACT", DecisionFile3());
    s.dir().Put("AB.AXT", "an older backup");
    s.Run(std::string("D FLAB<ret> n") + c.keys);
    ASSERT_EQ(s.Line(21).substr(0, 10), "MAIN MENU ");
    ASSERT_TRUE(s.EndInput());
    const std::string rescue = std::string(c.data_file) + ".save";
    Names expected{"AB.ACT", "AB.AXT", rescue};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.dir().Names(), expected);
    EXPECT_EQ(s.dir().Get(rescue), saved);
    EXPECT_EQ(ModeOf(s.dir().path() + "/" + rescue), 0600u);
    EXPECT_EQ(s.dir().Get("AB.ACT"), DecisionFile3());
    EXPECT_EQ(s.dir().Get("AB.AXT"), "an older backup");
    EXPECT_FALSE(s.exit_code().has_value());
  }
}

// After the backup moved the data file away, the table lives only in memory.
TEST(Rescue, AfterABackupTheLoadedTableIsRescued) {
  EndableSession s;
  s.dir().Put("AB.ACT", DecisionFile3());
  s.Run("D FLAB<ret> y ");
  ASSERT_EQ(s.dir().Names(), Names{"AB.AXT"});
  ASSERT_TRUE(s.EndInput());
  EXPECT_EQ(s.dir().Names(), (Names{"AB.ACT.save", "AB.AXT"}));
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), s.dir().Get("AB.ACT.save"), contents));
  ASSERT_EQ(contents.row_count, 3);
  EXPECT_EQ(contents.rows[1].text[1].substr(0, 11), "Second task");
  EXPECT_EQ(contents.description, "Site works");
}

// The input may end in the middle of a row: what was typed so far is kept.
TEST(Rescue, AnEntryCutShortKeepsTheFieldsAlreadyTyped) {
  EndableSession s;
  s.Run("D UA7<ret>Q1<ret>Half done<ret>");
  ASSERT_EQ(s.Trimmed(23).substr(0, 11), "Enter For: ");
  ASSERT_TRUE(s.EndInput());
  ASSERT_EQ(s.dir().Names(), Names{"None.ACT.save"});
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), s.dir().Get("None.ACT.save"), contents));
  ASSERT_EQ(contents.row_count, 7);
  EXPECT_EQ(contents.rows[6].text[0], "Q1");
  EXPECT_EQ(contents.rows[6].text[1], "Half done");
  EXPECT_EQ(Typed(contents.rows[6].text[2]), ".");
  EXPECT_EQ(contents.date, (Date{2026, 12, 22}));
}

TEST(Rescue, NothingUnsavedWritesNothing) {
  struct Case {
    const char* what;
    const char* keys;
  };
  const Case cases[] = {
      {"the suite menu", ""},
      {"the help page", "D"},
      {"a fresh table", "D "},
      {"pages, menus, a print-out", "D DDDUPTSM"},
      {"a sort letter that names no column", "D SXU"},
      {"a clean load", "D FLAB<ret> n"},
      {"a load without a backup, at its pause", "D FLAB<ret> "},
      {"a change, then a save", "D UR1<ret>X<ret>FS "},
      {"a change, then a save, at the save's pause", "D UR1<ret>X<ret>FS"},
      {"a change, then a load", "D UR1<ret>X<ret>FLAB<ret> n"},
      {"a change, then clear without saving", "D UR1<ret>X<ret>FCn"},
      {"a change, then quit without saving", "D UR1<ret>X<ret>Qn"},
      {"a backup, then a save", "D FLAB<ret> y FS "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndableSession s;
    s.dir().Put("AB.ACT", DecisionFile3());
    s.Run(c.keys);
    const Names before = s.dir().Names();
    ASSERT_TRUE(s.EndInput());
    EXPECT_EQ(s.dir().Names(), before);
  }
}

// A load or restore that succeeds over unsaved work first writes that work
// to a rescue file, as a hang-up would, and leaves a line for standard
// error; no question is added, so keys typed ahead mean what they did. A
// load that fails writes nothing and changes nothing.
TEST(Rescue, ALoadOverUnsavedWorkRescuesItFirst) {
  const std::string other = CrLf({"  CD", "  1", "C1", "Other task", "AA", "BB", ".", "1/1/27", "", "1", "1", "2000"});
  struct Case {
    const char* what;
    const char* keys;  // after DECISION's start
    Names rescues;     // the rescue files written, in order
    const char* twin;  // keys that save what the first rescue must hold, or none
    std::string page_row5;
  };
  const Case cases[] = {
      {"a change, then a load",
       "UR1<ret>X<ret>FLCD<ret> n",
       {"None.ACT.save"},
       "UR1<ret>X<ret>FS ",
       "  1 C1  Other task"},
      {"a change, then a restore",
       "UR1<ret>X<ret>FRCD<ret> n",
       {"None.ACT.save"},
       "UR1<ret>X<ret>FS ",
       "  1 C1  Other task"},
      {"a load, a change, the same file again",
       "FLAB<ret> nUT1<ret>Mine<ret>FLAB<ret> n",
       {"AB.ACT.save"},
       "FLAB<ret> nUT1<ret>Mine<ret>FS ",
       "  1 A1  First task"},
      {"a backup, a change, another load",
       "FLAB<ret> y UT1<ret>Mine<ret>FLCD<ret> n",
       {"AB.ACT.save"},
       "FLAB<ret> y UT1<ret>Mine<ret>FS ",
       "  1 C1  Other task"},
      // The unchanged table is in the backup it was moved to.
      {"a backup, then another load", "FLAB<ret> y FLCD<ret> n", {}, nullptr, "  1 C1  Other task"},
      {"a change saved, then a load", "FLAB<ret> nUT1<ret>Mine<ret>FS FLCD<ret> n", {}, nullptr, "  1 C1  Other task"},
      {"two changed tables, two loads",
       "UR1<ret>X<ret>FLCD<ret> nUR1<ret>Y<ret>FLAB<ret> n",
       {"None.ACT.save", "CD.ACT.save"},
       "UR1<ret>X<ret>FS ",
       "  1 A1  First task"},
      {"the same name twice",
       "UR1<ret>X<ret>FLCD<ret> nUONNone<ret><ret>FLAB<ret> n",
       {"None.ACT.save", "None.ACT.save.1"},
       nullptr,
       "  1 A1  First task"},
      {"a load of a missing file", "UR1<ret>X<ret>FLZZ<ret> ", {}, nullptr, "  1 X"},
      {"a load of an invalid file", "UR1<ret>X<ret>FLBAD<ret> ", {}, nullptr, "  1 X"},
      {"nothing unsaved", "FLAB<ret> nFLCD<ret> n", {}, nullptr, "  1 C1  Other task"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.dir().Put("AB.ACT", DecisionFile3());
    s.dir().Put("CD.ACT", other);
    s.dir().Put("CD.AXT", other);
    s.dir().Put("BAD.ACT", CrLf({"  BAD", "  x"}));
    const Names before = s.dir().Names();
    s.Run(std::string("D ") + c.keys);
    ASSERT_EQ(s.Line(21).substr(0, 10), "MAIN MENU ");
    EXPECT_EQ(s.Trimmed(5).substr(0, c.page_row5.size()), c.page_row5);
    Names expected = before;
    expected.insert(expected.end(), c.rescues.begin(), c.rescues.end());
    // The backup moved AB.ACT aside.
    if (std::string(c.keys).find("FLAB<ret> y") != std::string::npos)
      std::replace(expected.begin(), expected.end(), std::string("AB.ACT"), std::string("AB.AXT"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.dir().Names(), expected);
    std::vector<std::string> notes;
    for (const std::string& name : c.rescues) {
      notes.push_back("unsaved DECISION data written to " + s.dir().path() + "/" + name);
      EXPECT_EQ(ModeOf(s.dir().path() + "/" + name), 0600u) << name;
    }
    EXPECT_EQ(s.platform().notes, notes);
    if (!c.twin) continue;
    Session twin;
    twin.dir().Put("AB.ACT", DecisionFile3());
    twin.Run(std::string("D ") + c.twin);
    const std::string saved_as = c.rescues[0].substr(0, c.rescues[0].size() - 5);
    EXPECT_EQ(s.dir().Get(c.rescues[0]), twin.dir().Get(saved_as));
  }
}

// Where the changes can be written nowhere, the load fails as a write does
// and changes nothing; the note says the work could not be written.
TEST(Rescue, ALoadWhoseRescueCannotBeWrittenKeepsTheTable) {
  Session s;
  s.dir().Put("AB.ACT", DecisionFile3());
  s.dir().Put("None.ACT.save", "taken");
  for (int n = 1; n < 1000; ++n) s.dir().Put("None.ACT.save." + std::to_string(n), "taken");
  s.Run("D UR1<ret>X<ret>FLAB<ret>");
  EXPECT_EQ(s.Trimmed(23), "Loading data... disk write error");
  s.Run(" ");
  EXPECT_EQ(s.Trimmed(21), "MAIN MENU");  // no backup question
  EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF: None");
  EXPECT_EQ(s.Trimmed(5).substr(0, 5), "  1 X");
  ASSERT_EQ(s.platform().notes.size(), 1u);
  EXPECT_EQ(s.platform().notes[0].substr(0, 50), "unsaved DECISION data could not be written anywher");
  EXPECT_EQ(s.dir().Names().size(), 1001u);
}

TEST(Rescue, ATakenNameIsNeverWrittenOverTheNextNumberIsUsed) {
  EndableSession s;
  s.dir().Put("None.ACT.save", "first rescue");
  s.dir().Put("None.ACT.save.1", "second rescue");
  // A link in the way is a taken name too: what it points at stays as it is.
  s.dir().Put("target", "not to be touched");
  ASSERT_EQ(symlink((s.dir().path() + "/target").c_str(), (s.dir().path() + "/None.ACT.save.2").c_str()), 0);
  s.Run("D UR1<ret>X<ret>");
  ASSERT_TRUE(s.EndInput());
  EXPECT_EQ(s.dir().Names(),
            (Names{"None.ACT.save", "None.ACT.save.1", "None.ACT.save.2", "None.ACT.save.3", "target"}));
  EXPECT_EQ(s.dir().Get("None.ACT.save"), "first rescue");
  EXPECT_EQ(s.dir().Get("None.ACT.save.1"), "second rescue");
  EXPECT_EQ(s.dir().Get("target"), "not to be touched");
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), s.dir().Get("None.ACT.save.3"), contents));
  EXPECT_EQ(Typed(contents.rows[0].text[0]), "X");
}

// A reference that cannot name a file still gets its work rescued.
TEST(Rescue, AReferenceThatNamesNoFileIsRescuedUnderNone) {
  EndableSession s;
  s.Run("D UONa/b<ret><ret>UR1<ret>X<ret>");
  ASSERT_TRUE(s.EndInput());
  ASSERT_EQ(s.dir().Names(), Names{"None.ACT.save"});
  EXPECT_EQ(s.dir().Get("None.ACT.save").substr(0, 6), " a/b\r\n");
}

// Every application: its own data file name and format, after its own kind
// of change.
TEST(Rescue, EachApplicationRescuesInItsOwnFormat) {
  struct Case {
    const char* app;
    const AppProfile& (*profile)();
    const char* keys;
    const char* rescue;
    int row;
    std::size_t field;
    const char* text;
  };
  const Case cases[] = {
      {"DECISION", DecisionProfile, "D UR2<ret>Q7<ret>", "None.ACT.save", 2, 0, "Q7"},
      {"REGISTER", RegisterProfile, "R UDN3<ret>DWG-0042<ret>", "None.REG.save", 3, 1, "DWG-0042"},
      {"BUDGET", BudgetProfile, "B UHG4<ret>Cement<ret>", "None.BUD.save", 4, 1, "Cement"},
      {"SCHEDULE", ScheduleProfile, "S UHD5<ret>Foundations<ret>", "None.SHD.save", 5, 1, "Foundations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app);
    EndableSession s;
    s.Run(c.keys);
    ASSERT_EQ(s.Line(21).substr(0, 10), "MAIN MENU ");
    ASSERT_TRUE(s.EndInput());
    ASSERT_EQ(s.dir().Names(), Names{c.rescue});
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(c.profile(), s.dir().Get(c.rescue), contents));
    ASSERT_GE(contents.row_count, c.row);
    EXPECT_EQ(Typed(contents.rows[static_cast<std::size_t>(c.row - 1)].text[c.field]), c.text);
  }
}

// What only one application has: BUDGET's amounts, SCHEDULE's grid cells and
// key texts, the last of them cut short by the end of the input.
TEST(Rescue, AmountsGridCellsAndKeyTextsAreRescued) {
  {
    EndableSession s;
    s.Run("B UVB2<ret>1234.6<ret>");
    ASSERT_TRUE(s.EndInput());
    ASSERT_EQ(s.dir().Names(), Names{"None.BUD.save"});
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(BudgetProfile(), s.dir().Get("None.BUD.save"), contents));
    ASSERT_EQ(contents.row_count, 2);
    EXPECT_EQ(contents.rows[1].amount[1], 1235.0);
  }
  {
    EndableSession s;
    s.Run("S US2<ret>C<ret>XY<ret>");
    ASSERT_EQ(s.Line(21).substr(0, 10), "MAIN MENU ");
    ASSERT_TRUE(s.EndInput());
    ASSERT_EQ(s.dir().Names(), Names{"None.SHD.save"});
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(ScheduleProfile(), s.dir().Get("None.SHD.save"), contents));
    ASSERT_EQ(contents.row_count, 2);
    EXPECT_EQ(contents.rows[1].grid[2], "XY");
  }
  {
    EndableSession s;
    s.Run("S UOKfirst<ret>second<ret>");
    ASSERT_EQ(s.Line(22).substr(0, 10), "Key no: 3 ");
    ASSERT_TRUE(s.EndInput());
    ASSERT_EQ(s.dir().Names(), Names{"None.SHD.save"});
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(ScheduleProfile(), s.dir().Get("None.SHD.save"), contents));
    ASSERT_EQ(contents.key_texts.size(), 12u);
    EXPECT_EQ(Typed(contents.key_texts[0]), "first");
    EXPECT_EQ(Typed(contents.key_texts[1]), "second");
    EXPECT_EQ(Typed(contents.key_texts[2]), ".");
  }
}

// Keys from a script, then an error instead of the next key.
class FailingKeys : public KeySource {
 public:
  explicit FailingKeys(std::string_view script) : keys_(script) {}
  Key WaitKey(const Screen& screen) override {
    if (keys_.Remaining() == 0) throw std::runtime_error("the terminal failed");
    return keys_.WaitKey(screen);
  }

 private:
  ScriptKeys keys_;
};

// An error that is no end of input ends the run the same way.
TEST(Rescue, AnErrorThatEndsTheRunRescuesToo) {
  ScratchDir dir;
  FileSystem files(dir.path());
  FixedClock clock({2026, 12, 22});
  FailingKeys keys(" UR1<ret>X9<ret>");
  CapturePrinter printer;
  Console console(keys, clock);
  Platform platform{console, printer, files};
  EXPECT_THROW(RunApplication(platform, DecisionProfile()), std::runtime_error);
  ASSERT_EQ(dir.Names(), Names{"None.ACT.save"});
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get("None.ACT.save"), contents));
  EXPECT_EQ(Typed(contents.rows[0].text[0]), "X9");
}

}  // namespace
}  // namespace korveda::testing
