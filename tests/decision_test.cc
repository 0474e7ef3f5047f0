// DECISION from the title screen: the framework's screens, files, updates,
// sorting and printing with DECISION's profile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "data_file_text.h"
#include "framework/application.h"
#include "framework/areas.h"
#include "harness.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

// D starts DECISION; the next key leaves its help page.
std::string Decision(std::string_view keys) { return "D " + std::string(keys); }

struct DecisionRow {
  std::string ref = ".", task = ".", for_ = ".", by = ".", done = ".", when = ".";
};

// A data file as the program writes it, with each field padded as after a display.
std::string DecisionFile(std::string_view file_ref, const std::vector<DecisionRow>& rows,
                         std::string_view description = "", std::string_view date = "22\r\n12\r\n2026") {
  DataFileText file{Right(file_ref, 4), {}, std::string(description), SplitLines(std::string(date) + "\r\n")};
  for (const DecisionRow& row : rows)
    file.rows.push_back(
        {Pad(row.ref, 3), Pad(row.task, 43), Pad(row.for_, 5), Pad(row.by, 5), Pad(row.done, 5), Pad(row.when, 9)});
  return file.Bytes();
}

std::vector<DecisionRow> NumberedRows(int count) {
  std::vector<DecisionRow> rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back({"R" + std::to_string(i % 100), "Task " + std::to_string(i), "AB", "CD", ".", "1/1/27"});
  return rows;
}

const std::string kEmptyRowLine = ".   " + Pad(".", 43) + " .     .     .     .";

TEST(Decision, EntryShowsAnEmptyTableAndTheMainMenuAfterTheHelpPage) {
  Session s;
  s.Run(Decision(""));
  std::string expected = "DECISION" + std::string(57, ' ') + "FILE REF: None\n\n" +
                         "    Ref Task or action to be completed              For   By    (Y/.) When\n\n";
  for (int r = 1; r <= 15; ++r)
    expected += Pad(std::to_string(r), 3).insert(0, r < 10 ? "  " : " ").substr(0, 3) + " " + kEmptyRowLine + "\n";
  expected += "\nMAIN MENU\nF)ile        S)ort\nD)isplay     P)rint\nU)pdate      Q)uit\n\n";
  EXPECT_EQ(s.Screen(), expected);
}

TEST(Decision, SaveShowsItsProgressAndResultAndWaitsForAKey) {
  Session s;
  s.Run(Decision("FS"));
  EXPECT_EQ(s.Trimmed(21), "Save data");
  EXPECT_EQ(s.Trimmed(22), "Saving data... Succesful");
  EXPECT_EQ(s.Trimmed(23), "Press any key");
  EXPECT_EQ(s.Bright(23).substr(0, 15), "##############.");
}

TEST(Decision, LoadKeepsTheFileReferenceBlanksAndSavesBackToTheSameFile) {
  Session s;
  s.dir().Put("AB.ACT",
              DecisionFile("AB", {{"X1", "Write report", "JS", "KL", "Y", "3/4/26"}}, "Site works", "5\r\n3\r\n1989"));
  s.Run(Decision("FLAB<ret>"));
  EXPECT_EQ(s.Trimmed(21), "Load data");
  EXPECT_EQ(s.Trimmed(22), "Enter Filename: [AB  ]");
  EXPECT_EQ(s.Trimmed(23), "Loading data... Succesful");
  EXPECT_EQ(s.Trimmed(24), "Press any key");
  EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF:   AB");
  EXPECT_EQ(TitleLine(s), "Site works    Updated... 5/3/1989");
  // n at the backup question, then save: the data goes back to AB.ACT.
  s.Run(" nFS ");
  EXPECT_EQ(s.dir().Names(), std::vector<std::string>{"AB.ACT"});
  EXPECT_EQ(s.dir().Get("AB.ACT"),
            DecisionFile("AB", {{"X1", "Write report", "JS", "KL", "Y", "3/4/26"}}, "Site works", "5\r\n3\r\n1989"));
}

TEST(Decision, LoadOfAMissingFileSaysSoAndOffersNoBackup) {
  Session s;
  s.Run(Decision("FLZZ<ret>"));
  EXPECT_EQ(s.Trimmed(23), "Loading data... File not found");
  EXPECT_EQ(s.Trimmed(24), "Press any key");
  s.Run(" ");
  EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
  EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF: None");
}

TEST(Decision, BackupQuestionMovesTheDataFileAsideUnlessAnsweredN) {
  const std::string file = DecisionFile("AB", NumberedRows(2));
  struct Case {
    const char* answer;
    std::vector<std::string> files_after;
  };
  for (const Case& c : {Case{"n", {"AB.ACT", "AB.AXT"}}, Case{"N", {"AB.ACT", "AB.AXT"}}, Case{"y", {"AB.AXT"}},
                        Case{"<ret>", {"AB.AXT"}}, Case{"x", {"AB.AXT"}}}) {
    Session s;
    s.dir().Put("AB.ACT", file);
    s.dir().Put("AB.AXT", "old backup");
    s.Run(Decision("FLAB<ret> "));
    EXPECT_EQ(s.Trimmed(21), "Backup data (y/n)?") << c.answer;
    s.Run(c.answer);
    EXPECT_EQ(s.dir().Names(), c.files_after) << c.answer;
    if (c.files_after.size() == 1) {
      EXPECT_EQ(s.dir().Get("AB.AXT"), file);
      EXPECT_EQ(s.Trimmed(22), "Backing up data... Succesful");
      EXPECT_EQ(s.Trimmed(23), "Press any key");
    } else {
      EXPECT_EQ(s.dir().Get("AB.AXT"), "old backup");
    }
  }
}

TEST(Decision, AfterABackupQuitSavesWithoutAsking) {
  Session s;
  s.dir().Put("AB.ACT", DecisionFile("AB", NumberedRows(2)));
  s.Run(Decision("FLAB<ret> y Q"));
  EXPECT_EQ(s.Trimmed(21), "Save data");
  EXPECT_EQ(s.Trimmed(22), "Saving data... Succesful");
  s.Run(" ");
  EXPECT_EQ(s.dir().Names(), (std::vector<std::string>{"AB.ACT", "AB.AXT"}));
  EXPECT_EQ(s.dir().Get("AB.ACT"), DecisionFile("AB", NumberedRows(2)));
  // Back at the suite's title screen.
  EXPECT_EQ(s.Trimmed(1), kSuiteTitleLine);
}

TEST(Decision, QuitAsksAndNLeavesWithoutSaving) {
  Session s;
  s.Run(Decision("Q"));
  EXPECT_EQ(s.Trimmed(21), "Finished...");
  EXPECT_EQ(s.Trimmed(22), "Save data (y/n)?");
  s.Run("n");
  EXPECT_TRUE(s.dir().Names().empty());
  EXPECT_EQ(s.Trimmed(1), kSuiteTitleLine);
}

TEST(Decision, RestoreReadsTheBackupFile) {
  Session s;
  s.dir().Put("AB.AXT", DecisionFile("AB", NumberedRows(3)));
  s.Run(Decision("FRAB<ret>"));
  EXPECT_EQ(s.Trimmed(21), "Restore data");
  EXPECT_EQ(s.Trimmed(23), "Restoring data... Succesful");
  s.Run(" n");
  EXPECT_EQ(s.Trimmed(7), "  3 R3  Task 3                                      AB    CD    .     1/1/27");
}

TEST(Decision, FilesThatAreNotValidAreRefusedAndChangeNothing) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"count above capacity", CrLf({"  AB", "181"})},
      {"negative count", CrLf({"  AB", " -1", "", "1", "1", "2000"})},
      {"count that is no number", CrLf({"  AB", "  x", "", "1", "1", "2000"})},
      {"date that is no number", DecisionFile("AB", NumberedRows(1), "", "1\r\nMarch\r\n2000")},
  };
  for (const auto& [what, bytes] : cases) {
    Session s;
    s.dir().Put("AB.ACT", bytes);
    s.Run(Decision("FLAB<ret>"));
    EXPECT_EQ(s.Trimmed(23), "Loading data... Invalid format") << what;
    s.Run(" ");
    EXPECT_EQ(s.Trimmed(21), "MAIN MENU") << what;  // no backup question
    EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF: None") << what;
    EXPECT_EQ(s.dir().Get("AB.ACT"), bytes) << what;
  }
}

TEST(Decision, AFileThatEndsEarlyLoadsWithEmptyTextsAndZeroDate) {
  Session s;
  s.dir().Put("AB.ACT", "  AB\n  2\nR1\nShort task\n");
  s.Run(Decision("FLAB<ret>"));
  EXPECT_EQ(s.Trimmed(23), "Loading data... Succesful");
  EXPECT_EQ(TitleLine(s), "    Updated... 0/0/0");
  s.Run(" n");
  EXPECT_EQ(s.Trimmed(5), "  1 R1  Short task");
  EXPECT_EQ(s.Trimmed(6), "  2");
}

TEST(Decision, LineFeedsAloneAndTheEndOfTextByteAreAccepted) {
  Session s;
  std::string file =
      "AB\n  1\nR1\nTask\nA\nB\nY\nsoon\nDesc\n1\n2\n2003\n\x1a"
      "garbage";
  s.dir().Put("AB.ACT", file);
  s.Run(Decision("FLAB<ret> n"));
  EXPECT_EQ(TitleLine(s), "Desc    Updated... 1/2/2003");
  EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF:   AB");
  EXPECT_EQ(s.Trimmed(5), "  1 R1  Task                                        A     B     Y     soon");
}

// An old Mac editor ends lines with CR alone: the file loads its rows, and
// the next save writes them back with CR LF.
TEST(Decision, AFileWithCarriageReturnsOnlyLoadsItsRows) {
  Session s;
  s.dir().Put("AB.ACT", "  AB\r  2\rR1\rTask\rA\rB\rY\rsoon\rR2\rMore\rC\rD\r.\rlater\rDesc\r1\r2\r2003\r");
  s.Run(Decision("FLAB<ret>"));
  EXPECT_EQ(s.Trimmed(23), "Loading data... Succesful");
  s.Run(" n");
  EXPECT_EQ(TitleLine(s), "Desc    Updated... 1/2/2003");
  EXPECT_EQ(s.Trimmed(5), "  1 R1  Task                                        A     B     Y     soon");
  EXPECT_EQ(s.Trimmed(6), "  2 R2  More                                        C     D     .     later");
  s.Run("FS ");
  EXPECT_EQ(s.dir().Get("AB.ACT"),
            DecisionFile("AB", {{"R1", "Task", "A", "B", "Y", "soon"}, {"R2", "More", "C", "D", ".", "later"}}, "Desc",
                         "1\r\n2\r\n2003"));
}

// A load or restore replaces the whole table: the rows of a longer table
// loaded before are gone, from the page and from what a later U)pdate A)dd
// brings into this file; a load that fails leaves the table as it was.
TEST(Decision, ALoadReplacesTheWholeTableAndAFailedLoadChangesNothing) {
  const std::vector<DecisionRow> house = NumberedRows(10);
  const std::vector<DecisionRow> small = {{"S1", "Small task", "AA", "BB", ".", "2/2/27"},
                                          {"S2", "Other task", "CC", "DD", "Y", "3/3/27"}};
  struct Case {
    const char* what;
    const char* second;  // the keys that read SMAL after HSE1
  };
  for (const Case& c : {Case{"load", "FLSMAL<ret> n"}, Case{"restore", "FRSMAL<ret> n"}}) {
    SCOPED_TRACE(c.what);
    Session s;
    s.dir().Put("HSE1.ACT", DecisionFile("HSE1", house));
    s.dir().Put("SMAL.ACT", DecisionFile("SMAL", small));
    s.dir().Put("SMAL.AXT", DecisionFile("SMAL", small));
    s.Run(Decision("FLHSE1<ret> n"));
    EXPECT_EQ(s.Trimmed(14).substr(0, 15), " 10 R10 Task 10");
    s.Run(c.second);
    EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF: SMAL");
    EXPECT_EQ(s.Trimmed(6).substr(0, 18), "  2 S2  Other task");
    for (int row = 7; row <= 19; ++row)
      EXPECT_EQ(s.Line(row), Pad(Table::RowNumber(row - 4) + kEmptyRowLine, 80)) << row;
    // Row 4 brings rows 3 and 4 into SMAL's table: placeholders, nothing of HSE1.
    s.Run("UA4<ret>R4<ret>New<ret>EE<ret>FF<ret>FS ");
    EXPECT_EQ(s.dir().Get("SMAL.ACT").find("Task 3"), std::string::npos);
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(DecisionProfile(), s.dir().Get("SMAL.ACT"), contents));
    ASSERT_EQ(contents.row_count, 4);
    // As shown, padded with blanks to the field widths.
    for (const std::string& field : contents.rows[2].text) EXPECT_EQ(Chomp(field), ".");
    EXPECT_EQ(Chomp(contents.rows[3].text[1]), "New");
  }
  // A load that fails leaves every row of the table, and its name.
  Session s;
  s.dir().Put("HSE1.ACT", DecisionFile("HSE1", house));
  s.dir().Put("BAD.ACT", CrLf({"  BAD", "  x"}));
  s.Run(Decision("FLHSE1<ret> nFLBAD<ret> "));
  EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
  EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF: HSE1");
  EXPECT_EQ(s.Trimmed(14).substr(0, 15), " 10 R10 Task 10");
}

// A save that finds the data file changed since this copy read or wrote it
// asks before it replaces it; only Y or y overwrites. Every other answer
// writes nothing, keeps the table and counts as a failed save, so C)lear and
// Q)uit keep the table too.
TEST(Decision, ASaveAsksBeforeItReplacesAnOutsideChange) {
  const std::string ours = DecisionFile("AB", NumberedRows(3));
  const std::string theirs = DecisionFile("AB", NumberedRows(5), "Edited elsewhere");
  struct Case {
    const char* answer;
    bool overwrites;
  };
  for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{"n", false}, Case{"N", false}, Case{"<ret>", false},
                        Case{"x", false}, Case{"<esc>", false}, Case{" ", false}}) {
    SCOPED_TRACE(c.answer);
    Session s;
    s.dir().Put("AB.ACT", ours);
    s.Run(Decision("FLAB<ret> nUT1<ret>Mine<ret>"));
    s.dir().Put("AB.ACT", theirs);
    s.Run("FS");
    EXPECT_EQ(s.Trimmed(21), "Save data");
    EXPECT_EQ(s.Line(22).substr(0, 41), Pad("File changed on disk; overwrite (y/n)? ", 41));
    EXPECT_EQ(s.CursorRow(), 22);
    EXPECT_EQ(s.CursorColumn(), 40);
    s.Run(c.answer);
    if (c.overwrites) {
      // The save then shows its own screen, as without the question.
      EXPECT_EQ(s.Trimmed(21), "Save data");
      EXPECT_EQ(s.Trimmed(22), "Saving data... Succesful");
      EXPECT_EQ(s.Trimmed(23), "Press any key");
      s.Run(" ");
      EXPECT_NE(s.dir().Get("AB.ACT").find("Mine"), std::string::npos);
      continue;
    }
    EXPECT_EQ(s.Trimmed(23), "Not saved");
    EXPECT_EQ(s.Trimmed(24), "Press any key");
    s.Run(" ");
    EXPECT_EQ(s.dir().Get("AB.ACT"), theirs);
    EXPECT_EQ(s.Trimmed(5).substr(0, 12), "  1 R1  Mine");
    // Q)uit and C)lear save after their question, the save asks again, and a no keeps the table.
    s.Run("Qy");
    EXPECT_EQ(s.Line(22).substr(0, 39), "File changed on disk; overwrite (y/n)? ");
    s.Run("n ");
    EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
    EXPECT_EQ(s.Trimmed(5).substr(0, 12), "  1 R1  Mine");
    s.Run("FCy");
    EXPECT_EQ(s.Line(22).substr(0, 39), "File changed on disk; overwrite (y/n)? ");
    s.Run("n ");
    EXPECT_EQ(s.Trimmed(5).substr(0, 12), "  1 R1  Mine");
    EXPECT_EQ(s.dir().Get("AB.ACT"), theirs);
    EXPECT_EQ(s.dir().Names(), std::vector<std::string>{"AB.ACT"});
  }
}

// What counts as changed: another size, another file in its place, the same
// size with another modification time (to the nanosecond), a file where the
// backup left none. A file that went away is simply written, and after a
// save of its own the copy asks nothing.
TEST(Decision, ASaveAsksOnlyWhenTheFileIsNotTheOneThisCopyLastSaw) {
  const std::string ours = DecisionFile("AB", NumberedRows(3));
  struct Case {
    const char* what;
    const char* load;  // the keys after the application's start
    std::function<void(ScratchDir&)> change;
    bool asks;
  };
  auto path = [](ScratchDir& d) { return d.path() + "/AB.ACT"; };
  const Case cases[] = {
      {"unchanged", "FLAB<ret> n", [](ScratchDir&) {}, false},
      {"another size", "FLAB<ret> n", [](ScratchDir& d) { d.Put("AB.ACT", "short"); }, true},
      {"replaced by a rename", "FLAB<ret> n",
       [&](ScratchDir& d) {
         d.Put("new", DecisionFile("AB", NumberedRows(3)));
         std::rename((d.path() + "/new").c_str(), path(d).c_str());
       },
       true},
      {"same size, one nanosecond later", "FLAB<ret> n",
       [&](ScratchDir& d) {
         struct stat info {};
         ASSERT_EQ(stat(path(d).c_str(), &info), 0);
         timespec times[2] = {info.st_atim, info.st_mtim};
         times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
         ASSERT_EQ(utimensat(AT_FDCWD, path(d).c_str(), times, 0), 0);
       },
       true},
      {"deleted", "FLAB<ret> n", [&](ScratchDir& d) { std::remove(path(d).c_str()); }, false},
      {"written where the backup moved it away", "FLAB<ret> y ", [](ScratchDir& d) { d.Put("AB.ACT", "theirs"); },
       true},
      {"backed up and left alone", "FLAB<ret> y ", [](ScratchDir&) {}, false},
      {"restored, then written by another", "FRAB<ret> n", [](ScratchDir& d) { d.Put("AB.ACT", "theirs"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.dir().Put("AB.ACT", ours);
    s.dir().Put("AB.AXT", ours);
    s.Run(Decision(c.load));
    ASSERT_EQ(s.Trimmed(21), "MAIN MENU");
    c.change(s.dir());
    s.Run("FS");
    EXPECT_EQ(s.Line(22).substr(0, 39) == "File changed on disk; overwrite (y/n)? ", c.asks) << s.Screen();
    s.Run(c.asks ? "y " : " ");
    EXPECT_EQ(s.dir().Get("AB.ACT"), ours);
    // Its own save is what this copy knows now: the next save asks nothing.
    s.Run("FS");
    EXPECT_EQ(s.Trimmed(22), "Saving data... Succesful");
  }
}

// Nor do references that would name a hidden file or none: empty after the
// blanks around them go, ".", "..", or one that starts with a full stop.
TEST(Decision, ReferencesThatCouldLeaveTheDirectoryNeverReachTheDisk) {
  for (const char* ref : {"../x", "a/b", "/etc", "", "    ", ".", "..", ".ACT", " .x", ". "}) {
    Session s;
    // A file of each name the reference could come to is there to be found.
    for (const char* name : {".ACT", "..ACT", ".x.ACT", "...ACT", ".ACT.ACT", ".AXT", "..AXT"}) s.dir().Put(name, "");
    const std::vector<std::string> names = s.dir().Names();
    s.Run(Decision("FL") + ref + "<ret>");
    EXPECT_EQ(s.Trimmed(23), "Loading data... Path not found") << ref;
    s.Run(" FR" + std::string(ref) + "<ret>");
    EXPECT_EQ(s.Trimmed(23), "Restoring data... Path not found") << ref;
    EXPECT_EQ(s.dir().Names(), names) << ref;
    // The name change takes the reference and the save refuses it as well.
    Session save;
    save.Run(Decision("UON") + ref + "<ret>desc<ret>FS");
    EXPECT_EQ(save.Trimmed(22), "Saving data... Path not found") << ref;
    EXPECT_TRUE(save.dir().Names().empty()) << ref;
  }
}

// A reference typed (or pasted) with byte-order marks before it would be
// written first in the file, where a load skips them.
TEST(Decision, AReferenceNeverStartsWithAByteOrderMark) {
  Session plain, marked;
  plain.Run(Decision("UON") + "AB<ret>desc<ret>FS");
  marked.Run(Decision("UON") + "\xef\xbb\xbf\xef\xbb\xbf" + "AB<ret>desc<ret>FS");
  EXPECT_EQ(marked.Trimmed(22), "Saving data... Succesful");
  EXPECT_EQ(marked.dir().Names(), plain.dir().Names());
  ASSERT_TRUE(marked.dir().Has("AB.ACT"));
  EXPECT_EQ(marked.dir().Get("AB.ACT"), plain.dir().Get("AB.ACT"));
}

TEST(Decision, RowPromptAsksAgainUntilTheNumberIsInTheTable) {
  for (const char* bad : {"0", "181", "-3", "x", "", "1 2", "99a"}) {
    Session s;
    s.Run(Decision("UR") + bad + "<ret>");
    EXPECT_EQ(s.Trimmed(21), "Updating data...") << bad;
    EXPECT_EQ(s.Trimmed(22), "Enter Row no: [   ]") << bad;
    EXPECT_EQ(s.CursorColumn(), 16) << bad;
    EXPECT_EQ(s.CursorRow(), 22) << bad;
  }
  Session s;
  s.Run(Decision("UR1805<ret>"));  // the first three digits: 180
  EXPECT_EQ(s.Trimmed(23), "Enter Reference: [   ]");
  Session blank;  // leading blanks and a sign are allowed
  blank.Run(Decision("UR +7<ret>"));
  EXPECT_EQ(blank.Trimmed(23), "Enter Reference: [   ]");
  blank.Run("Q<ret>");
  EXPECT_EQ(blank.Line(11).substr(0, 5), "  7 Q");
}

TEST(Decision, RowPromptStampsTodayAndRaisesTheRowCount) {
  Session s;
  s.dir().Put("AB.ACT", DecisionFile("AB", NumberedRows(5), "Works", "1\r\n1\r\n2000"));
  s.Run(Decision("FLAB<ret> nUR20<ret><ret>FS "));
  EXPECT_EQ(TitleLine(s), "Works    Updated... 22/12/2026");
  // Rows 6 to 15 were shown and carry blanks; 16 to 19 were never shown.
  std::vector<DecisionRow> shown = NumberedRows(5);
  shown.resize(15);
  std::string expected = DecisionFile("AB", shown, "Works");
  expected.replace(6, 3, " 20");
  const std::string tail = "Works\r\n22\r\n12\r\n2026\r\n";
  expected.erase(expected.size() - tail.size());
  for (int r = 16; r <= 19; ++r) expected += ".\r\n.\r\n.\r\n.\r\n.\r\n.\r\n";
  expected += "\r\n.\r\n.\r\n.\r\n.\r\n.\r\n" + tail;
  EXPECT_EQ(s.dir().Get("AB.ACT"), expected);
}

TEST(Decision, EnterRowAsksFourFieldsAndCleansUpTheLongTaskPrompt) {
  Session s;
  s.Run(Decision("UA2<ret>AB<ret>"));
  EXPECT_EQ(s.Line(23).substr(0, 42), "Enter Task: [" + std::string(28, ' ') + " ");
  EXPECT_EQ(s.Trimmed(24), std::string(15, ' ') + "]");
  EXPECT_EQ(s.CursorColumn(), 14);
  EXPECT_EQ(s.CursorRow(), 23);
  s.Run("A task that is much longer than forty-three characters<ret>");
  EXPECT_EQ(s.Trimmed(23), "Enter For: [     ]");
  EXPECT_EQ(s.Trimmed(24), "");
  EXPECT_EQ(s.Trimmed(25), "");
  s.Run("Me<ret>You too<ret>");
  EXPECT_EQ(s.Trimmed(6), "  2 AB  A task that is much longer than forty-three Me    You t .     .");
  EXPECT_EQ(TitleLine(s), "    Updated... 22/12/2026");
}

TEST(Decision, OtherUpdateMenuChangesCompletedAndWhen) {
  Session s;
  s.Run(Decision("UOY1<ret>Yes<ret>UOW1<ret>12/12/2026 late<ret>"));
  EXPECT_EQ(s.Trimmed(5), "  1 .   .                                           .     .     Y     12/12/202");
  s.Run("UOY1<ret><ret>");
  EXPECT_EQ(s.Line(5).substr(64, 5), "     ");
}

TEST(Decision, DeleteShiftsRowsDownAndCopiesTheSlotAbove) {
  Session s;
  s.dir().Put("AB.ACT", DecisionFile("AB", NumberedRows(10)));
  s.Run(Decision("FLAB<ret> nUOD3<ret>"));
  EXPECT_EQ(s.Line(7).substr(0, 14), "  3 R4  Task 4");
  s.Run("FS ");
  std::vector<DecisionRow> rows = NumberedRows(10);
  rows.erase(rows.begin() + 2);
  EXPECT_EQ(s.dir().Get("AB.ACT"), DecisionFile("AB", rows));

  Session only;
  only.Run(Decision("UOD1<ret>FS "));
  EXPECT_EQ(only.dir().Get("None.ACT"), CrLf({"None", "  0", "", "22", "12", "2026"}));

  Session beyond;  // deleting row 12 of 5 first raises the count to 12
  beyond.dir().Put("AB.ACT", DecisionFile("AB", NumberedRows(5)));
  beyond.Run(Decision("FLAB<ret> nUOD12<ret>FS "));
  EXPECT_EQ(beyond.dir().Get("AB.ACT").substr(0, 11), "  AB\r\n 11\r\n");
}

TEST(Decision, DeletingWithAFullTableLeavesPlaceholdersInTheLastSlot) {
  Session s;
  s.dir().Put("AB.ACT", DecisionFile("AB", NumberedRows(180)));
  s.Run(Decision("FLAB<ret> nUOD1<ret>UA180<ret><ret><ret><ret><ret>"));
  // Row 180 was vacated, then re-entered with empty fields.
  s.Run("UOD180<ret>FS ");
  std::vector<DecisionRow> rows = NumberedRows(180);
  rows.erase(rows.begin());
  EXPECT_EQ(s.dir().Get("AB.ACT"), DecisionFile("AB", rows));
  // Deleting row 179 moves the placeholder slot 180 down; raising the count
  // to 180 again shows both as placeholders.
  s.Run("UOD179<ret>UR180<ret>Z<ret>FS ");
  rows.pop_back();
  std::string expected = DecisionFile("AB", rows);
  expected.replace(6, 3, "180");
  const std::string tail = "\r\n22\r\n12\r\n2026\r\n";
  expected.erase(expected.size() - tail.size());
  expected += ".\r\n.\r\n.\r\n.\r\n.\r\n.\r\nZ\r\n.\r\n.\r\n.\r\n.\r\n.\r\n" + tail;
  EXPECT_EQ(s.dir().Get("AB.ACT"), expected);
}

TEST(Decision, NameChangeAsksOnScreenRow22AndTakesEffectAtTheNextSave) {
  Session s;
  s.Run(Decision("UON"));
  EXPECT_EQ(s.Trimmed(21), "Updating data...");
  EXPECT_EQ(s.Trimmed(22), "Enter File ref: [    ]");
  EXPECT_EQ(s.CursorColumn(), 18);
  s.Run("JOBS<ret>");
  EXPECT_EQ(s.Line(22).substr(0, 41), "Enter Description: [" + std::string(21, ' '));
  EXPECT_EQ(s.Trimmed(23), std::string(9, ' ') + "]");
  EXPECT_EQ(s.CursorRow(), 22);
  EXPECT_EQ(s.CursorColumn(), 21);
  s.Run("A description that runs past thirty characters<ret>");
  EXPECT_EQ(TitleLine(s), "A description that runs past t    Updated... 22/12/2026");
  EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF: JOBS");
  s.Run("FS ");
  EXPECT_EQ(s.dir().Names(), std::vector<std::string>{"JOBS.ACT"});
}

TEST(Decision, SortIsStableBothWaysAndOrdersByByteCode) {
  std::vector<DecisionRow> rows = {{"b", "zeta"}, {"A", "alpha"}, {"b", "Zulu"}, {"a", "beta"}, {"A", "Alpha2"},
                                   {"10", "x"},   {"9", "y"},     {".", "dot"},  {"", "empty"}};
  auto refs_after = [&](std::string_view keys) {
    Session s;
    s.dir().Put("AB.ACT", DecisionFile("AB", rows));
    s.Run(Decision("FLAB<ret> n") + std::string(keys));
    std::string out;
    for (int r = 5; r < 5 + static_cast<int>(rows.size()); ++r) out += s.Line(r).substr(4, 3) + "|";
    return out;
  };
  EXPECT_EQ(refs_after("SRu"), "   |.  |10 |9  |A  |A  |a  |b  |b  |");
  EXPECT_EQ(refs_after("SRU"), "   |.  |10 |9  |A  |A  |a  |b  |b  |");
  EXPECT_EQ(refs_after("SRd"), "b  |b  |a  |A  |A  |9  |10 |.  |   |");
  EXPECT_EQ(refs_after("SR<ret>"), "b  |b  |a  |A  |A  |9  |10 |.  |   |");
  // Equal keys keep their order both ways: "b zeta" stays before "b Zulu", "A alpha" before "A Alpha2".
  Session s;
  s.dir().Put("AB.ACT", DecisionFile("AB", rows));
  s.Run(Decision("FLAB<ret> nSRd"));
  EXPECT_EQ(s.Line(5).substr(8, 4), "zeta");
  EXPECT_EQ(s.Line(6).substr(8, 4), "Zulu");
  EXPECT_EQ(s.Line(8).substr(8, 6), "alpha ");
  EXPECT_EQ(s.Line(9).substr(8, 6), "Alpha2");
  // Upper case before lower case on the task.
  EXPECT_EQ(refs_after("STu"), "A  |b  |A  |a  |.  |   |10 |9  |b  |");
}

TEST(Decision, SortScreensAndALetterThatNamesNoColumn) {
  Session s;
  s.dir().Put("AB.ACT", DecisionFile("AB", {{"b"}, {"a"}}));
  s.Run(Decision("FLAB<ret> nS"));
  EXPECT_EQ(s.Trimmed(21), "SORT MENU");
  EXPECT_EQ(s.Trimmed(22), "R)eference     B)y");
  EXPECT_EQ(s.Trimmed(23), "T)ask          Y)/.");
  EXPECT_EQ(s.Trimmed(24), "F)or           M)enu");
  EXPECT_EQ(s.CursorColumn(), 11);
  s.Run("Q");
  EXPECT_EQ(s.Trimmed(21), "Sort Up/Down (u/d)");
  EXPECT_EQ(s.Bright(21).substr(0, 19), "###################");
  s.Run("u");
  EXPECT_EQ(s.Line(5).substr(4, 1), "b");  // no column named: nothing moved
  // Stop at the prompt of the next sort to see its message.
  Session t;
  t.dir().Put("AB.ACT", DecisionFile("AB", {{"b"}, {"a"}}));
  t.Run(Decision("FLAB<ret> nSRu"));
  EXPECT_EQ(t.Line(5).substr(4, 1), "a");
}

std::string PrintHeader(std::string_view title, std::string_view ref, std::string_view desc, std::string_view date,
                        std::string_view headings) {
  return CrLf({title, "",
               "FILE REF: " + std::string(ref) + "    " + std::string(desc) + "    Updated... " + std::string(date), "",
               "", headings, ""});
}

std::string PrintedRows(const std::vector<DecisionRow>& rows, int from, int to) {
  std::string out;
  for (int n = from; n <= to; ++n) {
    const DecisionRow& r = rows[static_cast<std::size_t>(n - 1)];
    std::string num = std::to_string(n);
    out += std::string(3 - num.size(), ' ') + num + " " + Pad(r.ref, 3) + " " + Pad(r.task, 43) + " " + Pad(r.for_, 5) +
           " " + Pad(r.by, 5) + " " + Pad(r.done, 5) + " " + Pad(r.when, 9) + "\r\n";
  }
  return out;
}

TEST(Decision, PrintOutsHaveHeadersPageBreaksAndAClosingFormFeed) {
  const std::string headings = "    Ref Task or action to be completed              For   By    (Y/.) When";
  ASSERT_EQ(headings.size(), 74u);
  const std::string header = PrintHeader("DECISION", "  AB", "Depot", "22/12/2026", headings);
  for (int count : {50, 51, 100, 120, 150}) {
    Session s;
    const auto rows = NumberedRows(count);
    s.dir().Put("AB.ACT", DecisionFile("AB", rows, "Depot"));
    s.Run(Decision("FLAB<ret> nPT"));
    std::string expected = header;
    for (int n = 1; n <= count; ++n) {
      expected += PrintedRows(rows, n, n);
      // No header where only the closing form feed would follow it.
      if (n % 50 == 0 && n < count) expected += "\f\r\n" + header;
    }
    expected = ClosedByFormFeed(expected);
    ASSERT_EQ(s.printer().jobs().size(), 1u) << count;
    EXPECT_EQ(s.printer().jobs()[0], expected) << count;
    EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
  }
}

TEST(Decision, PrintMenuPrintsNothingOnOtherKeys) {
  Session s;
  s.Run(Decision("PXPM"));
  EXPECT_TRUE(s.printer().jobs().empty());
}

TEST(Decision, APrinterThatFailsIsReportedAndNothingElseFails) {
  Session s;
  s.printer().SetFailing(true);
  s.Run(Decision("PT"));
  EXPECT_EQ(s.Trimmed(21), "Printer not ready");
  EXPECT_EQ(s.Trimmed(23), "Press any key");
  s.Run(" ");
  EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
}

// Fails every write after the first `allowed` bytes with ENOSPC, as a full disk does.
class FullDisk : public SysCalls {
 public:
  explicit FullDisk(std::size_t allowed) : allowed_(allowed) {}
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    if (!full) return SysCalls::Write(fd, buffer, size);
    if (written_ >= allowed_) {
      errno = ENOSPC;
      return -1;
    }
    const std::size_t n = std::min(size, allowed_ - written_);
    written_ += n;
    return SysCalls::Write(fd, buffer, n);
  }
  bool full = false;

 private:
  std::size_t allowed_;
  std::size_t written_ = 0;
};

TEST(Decision, ASaveThatFailsPartWayLeavesTheOldFileAndTheDataInPlace) {
  FullDisk disk(40);
  Session s({2026, 12, 22}, disk);
  const std::string old_file = DecisionFile("AB", NumberedRows(4));
  s.dir().Put("AB.ACT", old_file);
  s.Run(Decision("FLAB<ret> nUR2<ret>NEW<ret>"));
  disk.full = true;
  s.Run("FS");
  EXPECT_EQ(s.Trimmed(22), "Saving data... disk write error");
  s.Run(" ");
  EXPECT_EQ(s.dir().Names(), std::vector<std::string>{"AB.ACT"});
  EXPECT_EQ(s.dir().Get("AB.ACT"), old_file);
  // Quit asks, its save fails too: the application stays with its data.
  s.Run("Qy ");
  EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
  EXPECT_EQ(s.Trimmed(6).substr(0, 7), "  2 NEW");
  // C)lear with a failing save keeps the data as well.
  s.Run("FCy ");
  EXPECT_EQ(s.Trimmed(6).substr(0, 7), "  2 NEW");
  disk.full = false;
  s.Run("Qy ");
  EXPECT_EQ(s.Trimmed(1), kSuiteTitleLine);
  std::vector<DecisionRow> rows = NumberedRows(4);
  rows[1].ref = "NEW";
  EXPECT_EQ(s.dir().Get("AB.ACT"), DecisionFile("AB", rows));
}

TEST(Decision, ClearAsksToSaveThenStartsAFreshTable) {
  Session s;
  s.Run(Decision("UA3<ret>R<ret>T<ret>F<ret>B<ret>FC"));
  EXPECT_EQ(s.Trimmed(21), "New data");
  EXPECT_EQ(s.Trimmed(22), "Save data (y/n)?");
  s.Run("n");
  EXPECT_EQ(TitleLine(s), "DECISION");
  EXPECT_EQ(s.Line(7).substr(0, 5), "  3 .");
  EXPECT_TRUE(s.dir().Names().empty());
  s.Run("FS ");
  EXPECT_EQ(s.dir().Get("None.ACT").substr(0, 11), "None\r\n  1\r\n");
}

// "pasted text", a line end and "fcn" with a line end, pasted into the last
// field of a row: a terminal that marks the paste keeps it out of the main
// menu; keys typed (or pasted without markers) go on to F)ile C)lear, n.
TEST(Decision, APasteIntoAnEntryNeverRunsMenuKeys) {
  struct Case {
    const char* what;
    const char* last_field;
    bool row_kept;
  };
  for (const Case& c : {Case{"marked paste", "<paste>pasted text<ret>fcn<ret></paste>", true},
                        Case{"unmarked paste", "pasted text<ret>fcn<ret>", false}}) {
    SCOPED_TRACE(c.what);
    Session s;
    s.Run(Decision(std::string("UA3<ret>R<ret>T<ret>F<ret>") + c.last_field));
    EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
    if (c.row_kept) {
      EXPECT_EQ(s.Line(7).substr(0, 8), "  3 R   ");
      EXPECT_NE(s.Line(7).find("paste"), std::string::npos) << s.Line(7);
      // The next typed key is a menu choice again.
      s.Run("FC");
      EXPECT_EQ(s.Trimmed(22), "Save data (y/n)?");
    } else {
      EXPECT_EQ(TitleLine(s), "DECISION");  // a fresh table
      EXPECT_EQ(s.Line(7).substr(0, 5), "  3 .");
    }
  }
}

TEST(Decision, UnlistedMainMenuKeysOnlyRedraw) {
  Session s;
  s.Run(Decision("X9<ret><esc><up><f1>é"));
  EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
  EXPECT_EQ(s.Line(5).substr(0, 4), "  1 ");
  EXPECT_EQ(TitleLine(s), "DECISION");
}

}  // namespace
}  // namespace korveda::testing
