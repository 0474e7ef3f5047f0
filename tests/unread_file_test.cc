// A save never replaces a file this copy did not read without asking: a
// copy whose first line names another table, a new table or a renamed one
// given another table's reference, an untouched "None" table over an earlier
// None file, a damaged copy. Only Y or y writes; any other answer is a failed
// save. The files this copy loaded, restored, saved or moved to its backup
// are saved over as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_file_text.h"
#include "harness.h"
#include "real_program.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

std::string Decision(const std::string& reference, const std::string& task) {
  return DataFileText{reference,
                      {{"R1 ", task, "A", "B", ".", "."}, {"R2 ", "Second", "C", "D", ".", "."}},
                      "Depot",
                      {"7", "6", "2025"}}
      .Bytes();
}

// The file without its `line`th line (from 1), as `sed -i Nd` leaves it.
std::string WithoutLine(const std::string& bytes, int line) {
  std::size_t start = 0;
  for (int n = 1; n < line; ++n) start = bytes.find("\r\n", start) + 2;
  return bytes.substr(0, start) + bytes.substr(bytes.find("\r\n", start) + 2);
}

const std::string kJob1 = Decision("JOB1", "The real JOB1");

struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // besides JOB1.ACT
  std::string keys;                                        // from DECISION's main menu, up to the save
  std::string save;                                        // the keys of the save: F S, Q's or C's
  std::string target;                                      // the file the save would replace
  std::string written;                                     // a text the table saved there holds
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a copy whose first line names JOB1",
       {{"COPY.ACT", Decision("JOB1", "Copied")}},
       "FLCOPY<ret> n",
       "FS",
       "JOB1.ACT",
       "Copied"},
      {"a new table named JOB1", {}, "UONJOB1<ret>New<ret>", "FS", "JOB1.ACT", "New"},
      {"a loaded table renamed onto JOB1",
       {{"JOB2.ACT", Decision("JOB2", "Second table")}},
       "FLJOB2<ret> nUONJOB1<ret>Renamed<ret>",
       "FS",
       "JOB1.ACT",
       "Second table"},
      {"Q on an untouched table over an earlier None",
       {{"None.ACT", Decision("None", "Earlier None")}},
       "",
       "Qx",
       "None.ACT",
       "\r\n.  \r\n"},
      {"C on an untouched table over an earlier None",
       {{"None.ACT", Decision("None", "Earlier None")}},
       "",
       "FCx",
       "None.ACT",
       "\r\n.  \r\n"},
      {"a damaged copy of JOB1",
       {{"COPY.ACT", WithoutLine(kJob1, 5)}},
       "FLCOPY<ret> n",
       "FS",
       "JOB1.ACT",
       "\r\nB    \r\n"},
  };
  return cases;
}

TEST(UnreadFile, ASaveOverAFileThisCopyDidNotReadAsksAndOnlyYesWrites) {
  for (const Case& c : Cases())
    for (const char* answer : {"y", "Y", "n", "N", "<ret>", "x", "<esc>"}) {
      SCOPED_TRACE(std::string(c.what) + ", answer " + answer);
      const bool yes = answer == std::string("y") || answer == std::string("Y");
      Session s;
      s.dir().Put("JOB1.ACT", kJob1);
      for (const auto& [name, bytes] : c.files) s.dir().Put(name, bytes);
      const std::string before = s.dir().Get(c.target);
      s.Run("D " + c.keys);
      ASSERT_EQ(s.Trimmed(21), "MAIN MENU");
      const std::string row5 = s.Line(5);
      s.Run(c.save);
      EXPECT_EQ(s.Trimmed(21), "Save data");
      EXPECT_EQ(s.Line(22).substr(0, 31), Pad("File exists; overwrite (y/n)? ", 31));
      EXPECT_EQ(s.CursorRow(), 22);
      EXPECT_EQ(s.CursorColumn(), 31);
      s.Run(answer);
      if (yes) {
        EXPECT_EQ(s.Trimmed(22), "Saving data... Succesful");
        EXPECT_EQ(s.Trimmed(23), "Press any key");
        EXPECT_NE(s.dir().Get(c.target).find(c.written), std::string::npos);
        continue;
      }
      EXPECT_EQ(s.Trimmed(23), "Not saved");
      EXPECT_EQ(s.Trimmed(24), "Press any key");
      s.Run(" ");
      // A failed save: C)lear and Q)uit stay with the table.
      EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
      EXPECT_EQ(s.Line(5), row5);
      EXPECT_EQ(s.dir().Get(c.target), before);
      EXPECT_EQ(s.dir().Get("JOB1.ACT"), kJob1);
    }
}

// The files a save replaces as before: the one loaded (in other letters
// too), the data file of a restored backup, the one a backup moved away, the
// one saved last. A cleared table has read nothing.
TEST(UnreadFile, TheFilesThisCopyReadOrWroteAreSavedWithoutAQuestion) {
  struct Plain {
    const char* what;
    std::string keys;  // from DECISION's main menu, to a save's message
    bool asks;
  };
  const Plain cases[] = {
      {"loaded", "FLJOB1<ret> nFS", false},
      {"loaded in other letters", "FLjob1<ret> nFS", false},
      {"restored over its data file", "FRJOB1<ret> nFS", false},
      {"moved to the backup", "FLJOB1<ret> y FS", false},
      {"a copy saved under its own name", "FLCOPY<ret> nUONCOPY<ret>Own<ret>FS", false},
      {"saved, then saved again", "UONJOB1<ret>New<ret>FSy FS", false},
      {"cleared after a load", "FLJOB1<ret> nFCnUONJOB1<ret>New<ret>FS", true},
      {"the restore of another file's backup", "FRCOPY<ret> nFS", true},
  };
  for (const Plain& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.dir().Put("JOB1.ACT", kJob1);
    s.dir().Put("JOB1.AXT", Decision("JOB1", "Backup"));
    s.dir().Put("COPY.ACT", Decision("JOB1", "Copied"));
    s.dir().Put("COPY.AXT", Decision("JOB1", "Copied backup"));
    s.Run("D " + c.keys);
    EXPECT_EQ(s.Trimmed(22), c.asks ? "File exists; overwrite (y/n)?" : "Saving data... Succesful");
  }
}

// The same on the real program in tmux, with the files made by the shell
// (cp, sed -i 5d): each question answered n first, then y.
TEST(UnreadFile, TheRealProgramAsksBeforeItReplacesAFileItDidNotRead) {
  ASSERT_FALSE(TmuxPath().empty()) << "tmux is needed for this test and could not be installed (apt-get install tmux)";
  struct Real {
    const char* what;
    std::string shell;              // run in the data directory first
    std::vector<std::string> keys;  // send-keys arguments from DECISION's main menu
    std::vector<std::string> save;  // up to the question
    std::string target;
  };
  const Real cases[] = {
      {"cp JOB1.ACT COPY.ACT, loaded and saved",
       "cp JOB1.ACT COPY.ACT && sed -i 's/The real JOB1/Copied      /' COPY.ACT",
       {"f l", "-l COPY", "Enter", "x n"},
       {"f s"},
       "JOB1.ACT"},
      {"U O N JOB1 on a new table", "", {"u o n", "-l JOB1", "Enter", "-l New", "Enter"}, {"f s"}, "JOB1.ACT"},
      {"a loaded table renamed onto JOB1",
       "sed 's/JOB1/JOB2/' JOB1.ACT > JOB2.ACT",
       {"f l", "-l JOB2", "Enter", "x n", "u o n", "-l JOB1", "Enter", "-l Renamed", "Enter"},
       {"f s"},
       "JOB1.ACT"},
      {"Q and a key on an untouched table over an earlier None.ACT",
       "sed 's/JOB1/None/' JOB1.ACT > None.ACT",
       {},
       {"q", "x"},
       "None.ACT"},
      {"a damaged copy (sed -i 5d)",
       "cp JOB1.ACT COPY.ACT && sed -i 5d COPY.ACT",
       {"f l", "-l COPY", "Enter", "x n"},
       {"f s"},
       "JOB1.ACT"},
  };
  for (const Real& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramPane pane(ProgramPane::Options().CaptureStderr());
    pane.data().Put("JOB1.ACT", kJob1);
    int status = -1;
    if (!c.shell.empty()) Shell("cd " + Quote(pane.data().path()) + " && " + c.shell, &status);
    ASSERT_TRUE(c.shell.empty() || status == 0);
    const std::string before = pane.data().Get(c.target);
    ASSERT_TRUE(EnterDecision(pane));
    for (const std::string& key : c.keys) pane.Keys(key);
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << pane.Dump();
    for (const std::string& key : c.save) pane.Keys(key);
    ASSERT_TRUE(pane.WaitForLine(22, "File exists; overwrite (y/n)?")) << pane.Dump();
    pane.Keys("n");
    ASSERT_TRUE(pane.WaitForLine(23, "Not saved")) << pane.Dump();
    pane.Keys("x");
    ASSERT_TRUE(pane.WaitForLine(21, "MAIN MENU")) << pane.Dump();
    EXPECT_EQ(pane.data().Get(c.target), before);
    EXPECT_EQ(pane.data().Get("JOB1.ACT"), kJob1);
    // The table is still there to be saved, and a yes writes it.
    for (const std::string& key : c.save) pane.Keys(key);
    ASSERT_TRUE(pane.WaitForLine(22, "File exists; overwrite (y/n)?")) << pane.Dump();
    pane.Keys("y");
    ASSERT_TRUE(pane.WaitForLine(22, "Saving data... Succesful")) << pane.Dump();
    EXPECT_NE(pane.data().Get(c.target), before);
  }
}

}  // namespace
}  // namespace korveda::testing
