// A reference typed in other letters than its file's name: load, restore and
// the backup use the one file that matches it ignoring case; a save writes
// the name the table's reference gives, letter for letter, and a backup the
// data file's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_file_text.h"
#include "harness.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

// A DECISION file of one row whose first line is `reference`.
std::string DecisionFile(const std::string& reference, const std::string& task) {
  return DataFileText{reference, {{"R1 ", task, "A", "B", ".", "."}}, "Depot", {"7", "6", "2025"}}.Bytes();
}

TEST(FileReferenceCase, LoadRestoreAndBackupFindTheFileWrittenInOtherLetters) {
  Session s;
  s.dir().Put("JOB1.ACT", DecisionFile("JOB1", "first"));
  s.Run("D FLjob1<ret>");
  EXPECT_EQ(s.Trimmed(23), "Loading data... Succesful");
  EXPECT_EQ(s.Trimmed(1).substr(0, 5), "Depot");
  // The backup moves that file and names the backup in its letters.
  s.Run(" y");
  EXPECT_EQ(s.Trimmed(22), "Backing up data... Succesful");
  EXPECT_EQ(s.dir().Names(), (Names{"JOB1.AXT"}));
  s.Run(" FRJob1<ret>");
  EXPECT_EQ(s.Trimmed(23), "Restoring data... Succesful");
  s.Run(" n");
  EXPECT_EQ(s.dir().Names(), (Names{"JOB1.AXT"}));
  // A save writes the reference the file gave.
  s.Run("FS ");
  EXPECT_EQ(s.dir().Names(), (Names{"JOB1.ACT", "JOB1.AXT"}));
  EXPECT_NE(s.dir().Get("JOB1.ACT").find("\r\nfirst"), std::string::npos);
}

// A backup in other letters (job1.axt beside JOB1.ACT) is another table's
// where the letters tell names apart: the backup takes the data file's own
// letters, the other one stays as it was, and the end of the program names it once.
TEST(FileReferenceCase, ABackupInOtherLettersIsLeftAloneAndNamedAtTheEnd) {
  for (const std::string typed : {"JOB1", "job1"}) {
    SCOPED_TRACE(typed);
    Session s;
    s.dir().Put("JOB1.ACT", DecisionFile("JOB1", "new"));
    s.dir().Put("job1.axt", DecisionFile("job1", "old"));
    s.Run("D FL" + typed + "<ret> y");
    EXPECT_EQ(s.Trimmed(22), "Backing up data... Succesful");
    s.Run(" ");
    EXPECT_EQ(s.dir().Names(), (Names{"JOB1.AXT", "job1.axt"}));
    EXPECT_EQ(s.dir().Get("JOB1.AXT"), DecisionFile("JOB1", "new"));
    EXPECT_EQ(s.dir().Get("job1.axt"), DecisionFile("job1", "old"));
    const std::string dir = s.dir().path() + "/";
    const std::vector<std::string> notes{"DECISION backup made as " + dir + "JOB1.AXT; " + dir +
                                         "job1.axt, in other letters, was left as it was"};
    EXPECT_EQ(s.platform().notes, notes);
    // Saved and backed up again: JOB1's own backup is replaced, the other still stays.
    s.Run("FS FL" + typed + "<ret> y ");
    EXPECT_EQ(s.dir().Names(), (Names{"JOB1.AXT", "job1.axt"}));
    EXPECT_EQ(s.dir().Get("job1.axt"), DecisionFile("job1", "old"));
    EXPECT_EQ(s.platform().notes, notes);
  }
}

TEST(FileReferenceCase, ASaveWritesTheExactNameAndTwoMatchesFindNothing) {
  Session s;
  s.dir().Put("JOB1.ACT", DecisionFile("job1", "kept"));
  s.Run("D FLJOB1<ret> n");
  s.Run("FS ");
  // The table's reference is "job1": its own file, beside the one it came from.
  EXPECT_EQ(s.dir().Names(), (Names{"JOB1.ACT", "job1.ACT"}));
  EXPECT_EQ(s.dir().Get("JOB1.ACT"), DecisionFile("job1", "kept"));
  // Job1 matches both of them ignoring case: neither is taken.
  s.Run("FLJob1<ret>");
  EXPECT_EQ(s.Trimmed(23), "Loading data... File not found");
}

}  // namespace
}  // namespace korveda::testing
