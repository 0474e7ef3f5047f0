// korveda edit on the real binary with scripted editors: the table goes to a
// private temporary file, the editor's result is imported over the file
// (the old one the backup), a result that does not import reopens the
// editor with the problem on top, and nothing changes otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "edit_run.h"

namespace korveda::testing {
namespace {

TEST(Edit, AnEditThatDoesNotImportReopensTheEditorWithTheProblemThenTheMendedOneReplacesTheFile) {
  ScratchDir dir;
  const std::string old_file = WriteDataFile(DecisionProfile(), Decision());
  dir.Put("JB1.ACT", old_file);
  // A directory whose name a shell would split and run: the file goes to the editor as one argument.
  const std::string tmp = dir.path() + "/t m;p";
  Shell("mkdir " + Quote(tmp));
  const std::string editor = Editor(dir,
                                    // the first save: a column too many
                                    "printf 'ref,task,for,by,done,when\\nR1,Pour,PM,JB,Y,2/1/27,x\\n' > \"$1\"",
                                    // then the mend, under the comment lines
                                    "sed -i 's|,x$||' \"$1\"");
  Environment env({{"VISUAL", editor}, {"TMPDIR", tmp}});
  const Result r = Korveda(dir, "edit JB1.ACT");
  ASSERT_EQ(r.code, 0) << r.err;
  // Twice, each time one argument, a file only the user reads and writes in
  // a directory only the user reaches, the table locked.
  EXPECT_EQ(dir.Get("editor.log"), "1 600 700 locked\n1 600 700 locked\n");
  EXPECT_EQ(dir.Get("seen.0"),
            "ref,task,for,by,done,when\n"
            "R1,Order cement,PM,JB,,\n");
  EXPECT_EQ(dir.Get("seen.1"),
            // Lines that an editor of 80 columns shows whole.
            "# korveda: line 2: 7 fields where the header has 6\n"
            "# Mend the table below (its lines counted from the first under these) and save;\n"
            "# empty the file to change nothing, or leave it as it is to stop and keep it.\n"
            "ref,task,for,by,done,when\n"
            "R1,Pour,PM,JB,Y,2/1/27,x\n");
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get("JB1.ACT"), contents));
  ASSERT_EQ(contents.row_count, 1);
  EXPECT_EQ(contents.rows[0].text, (std::vector<std::string>{"R1 ", "Pour                                       ",
                                                             "PM   ", "JB   ", "Y    ", "2/1/27   "}));
  EXPECT_EQ(contents.file_ref, " JB1");
  // CSV carries the rows: the description stays.
  EXPECT_EQ(contents.description, "Depot");
  EXPECT_EQ(dir.Get("JB1.AXT"), old_file);
  // No temporary file left behind.
  EXPECT_EQ(Shell("ls -A " + Quote(tmp)), "");
}

TEST(Edit, UnchangedEmptiedOrAbandonedChangesNothingAndKeepsOnlyTextThatWasTyped) {
  struct Case {
    const char* what;
    std::string action;
    int code;
    std::string kept;  // what a kept file holds; none is kept when empty
  };
  const Case cases[] = {
      {"unchanged", "true", 0, ""},
      {"emptied", ": > \"$1\"", 0, ""},
      {"editor fails", "exit 3", 1, ""},
      // Text that went into no table is the user's: it stays.
      {"editor fails after a change", "printf 'ref\\n' > \"$1\"; exit 3", 1, "ref\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string old_file = WriteDataFile(DecisionProfile(), Decision());
    dir.Put("JB1.ACT", old_file);
    const std::string editor = Editor(dir, c.action, c.action);
    // $EDITOR is the editor when $VISUAL is not set.
    Environment env({{"EDITOR", editor}, {"TMPDIR", dir.path()}});
    const Result r = Korveda(dir, "edit JB1.ACT");
    EXPECT_EQ(r.code, c.code) << c.what << r.err;
    const std::string message = c.code == 0
                                    ? "korveda: no changes; JB1.ACT unchanged\n"
                                    : "korveda: the editor (" + editor + ") ended with status 3; JB1.ACT unchanged" +
                                          (c.kept.empty() ? "\n" : "; the edited table is kept in ");
    const std::string kept = KeptFile(r.err);
    EXPECT_EQ(r.err.substr(0, message.size()), message) << c.what;
    EXPECT_EQ(kept.empty(), c.kept.empty()) << c.what << r.err;
    if (!kept.empty()) {
      EXPECT_EQ(ReadFile(kept), c.kept) << c.what;
      EXPECT_EQ(kept.rfind(dir.path() + "/korveda-edit-", 0), 0u) << kept;
      EXPECT_EQ(Shell("stat -c %a " + Quote(kept)), "600\n") << c.what;
    } else {
      EXPECT_EQ(r.err, message) << c.what;
      // The temporary file is gone, with its directory.
      EXPECT_EQ(Shell("ls " + Quote(dir.path()) + " | grep -c korveda-edit"), "0\n") << c.what;
    }
    EXPECT_EQ(dir.Get("JB1.ACT"), old_file) << c.what;
    EXPECT_FALSE(dir.Has("JB1.AXT")) << c.what;
    EXPECT_EQ(dir.Get("editor.log"), "1 600 700 locked\n") << c.what;
  }
}

TEST(Edit, AScheduleIsEditedAsJsonAndKeepsItsKeyTextsAndDescription) {
  ScratchDir dir;
  DataSet data = TableOf(
      ScheduleProfile(), 1,
      [](int, std::size_t f) {
        static const char* const kFields[] = {"R1 ", "Dig                        ", "AB", "10 "};
        return std::string(kFields[f]);
      },
      [](int, std::size_t) { return 0.0; }, [](int, std::size_t) { return std::string(". "); });
  data.description = "Depot";
  for (int i = 0; i < 12; ++i) data.key_texts.push_back(i == 0 ? "X  Excavate" : ".          ");
  dir.Put("JB1.SHD", WriteDataFile(ScheduleProfile(), data));
  const std::string editor =
      Editor(dir, "sed -i 's|\"percent\": 10|\"percent\": 60|; s|\"c\": null|\"c\": \"X\"|' \"$1\"", "true");
  Environment env({{"VISUAL", editor}, {"TMPDIR", dir.path()}});
  const Result r = Korveda(dir, "edit JB1.SHD");
  ASSERT_EQ(r.code, 0) << r.err;
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(ScheduleProfile(), dir.Get("JB1.SHD"), contents));
  EXPECT_EQ(contents.rows[0].text[3], "60 ");
  EXPECT_EQ(contents.rows[0].grid[2], "X ");
  EXPECT_EQ(contents.key_texts[0], "X  Excavate");
  EXPECT_EQ(contents.description, "Depot");
  EXPECT_EQ(Korveda(dir, "edit JB1.SHD --format csv").code, 1);
}

}  // namespace
}  // namespace korveda::testing
