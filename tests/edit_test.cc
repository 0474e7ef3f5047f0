// korveda edit on the real binary with scripted editors: the table goes to a
// private temporary file, the editor's result is imported over the file
// (the old one the backup), a result that does not import reopens the
// editor with the problem on top, and nothing changes otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "apps/suite_apps.h"
#include "command_line_run.h"
#include "data_file_text.h"
#include "framework/data_file.h"
#include "framework/file_lock.h"

namespace korveda::testing {
namespace {

DataSet Decision() {
  DataSet data = TableOf(
      DecisionProfile(), 1,
      [](int, std::size_t f) {
        static const char* const kFields[] = {
            "R1 ", "Order cement                               ", "PM   ", "JB   ", ".    ", ".        "};
        return std::string(kFields[f]);
      },
      [](int, std::size_t) { return 0.0; }, [](int, std::size_t) { return std::string(); });
  data.file_ref = " JB1";
  data.description = "Depot";
  return data;
}

// An editor script: it logs how many arguments it got, the mode of the file
// and whether an import over the table is refused (the lock held), and on
// its first and later runs does what the two texts say.
std::string Editor(ScratchDir& dir, const std::string& first, const std::string& later) {
  dir.Put("editor.sh",
          "#!/bin/sh\n"
          "log=" +
              Quote(dir.path() + "/editor.log") +
              "\n"
              "n=0; [ -f \"$log\" ] && n=$(wc -l < \"$log\")\n"
              "printf '%s %s %s\\n' \"$#\" \"$(stat -c %a \"$1\")\" \"$(cd " +
              Quote(dir.path()) + " && " + Quote(KORVEDA_BINARY) +
              " import probe.csv --to JB1.ACT --force >/dev/null 2>&1 || echo locked)\" >> \"$log\"\n"
              "cp \"$1\" " +
              Quote(dir.path()) +
              "/seen.$n\n"
              "if [ \"$n\" = 0 ]; then " +
              first + "; else " + later + "; fi\n");
  Shell("chmod +x " + Quote(dir.path() + "/editor.sh"));
  // What the editor tries to import over the table while it is being edited.
  dir.Put("probe.csv", "ref,task,for,by,done,when\nP,probe,,,,\n");
  return dir.path() + "/editor.sh";
}

// The environment a run of edit sees, set for the scope.
class Environment {
 public:
  Environment(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
      names_.push_back(name);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~Environment() {
    for (const std::string& name : names_) unsetenv(name.c_str());
  }

 private:
  std::vector<std::string> names_;
};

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
  // Twice, each time one argument, a file only the user reads and writes, the table locked.
  EXPECT_EQ(dir.Get("editor.log"), "1 600 locked\n1 600 locked\n");
  EXPECT_EQ(dir.Get("seen.0"),
            "ref,task,for,by,done,when\n"
            "R1,Order cement,PM,JB,,\n");
  EXPECT_EQ(dir.Get("seen.1"),
            "# korveda: line 2: 7 fields where the header has 6\n"
            "# Mend the table below (its lines counted from the first under these) and save, or empty the file to "
            "change nothing.\n"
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

TEST(Edit, UnchangedEmptiedOrAbandonedChangesNothing) {
  struct Case {
    const char* what;
    std::string action;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"unchanged", "true", 0, "korveda: no changes; JB1.ACT unchanged\n"},
      {"emptied", ": > \"$1\"", 0, "korveda: no changes; JB1.ACT unchanged\n"},
      {"editor fails", "printf 'ref\\n' > \"$1\"; exit 3", 1, ""},
      // Ctrl-C in the editor reaches the program too, which waits and cleans up as system(3) does.
      {"interrupted",
       "p=$PPID; [ \"$(cat /proc/$p/comm)\" = korveda ] || p=$(cut -d' ' -f4 /proc/$p/stat); kill -INT $p; "
       "sleep 0.2; exit 3",
       1, ""},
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
    if (!c.message.empty()) {
      EXPECT_EQ(r.err, c.message) << c.what;
    }
    if (c.code == 1) {
      EXPECT_NE(r.err.find("ended with status 3; JB1.ACT unchanged"), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.Get("JB1.ACT"), old_file) << c.what;
    EXPECT_FALSE(dir.Has("JB1.AXT")) << c.what;
    EXPECT_EQ(dir.Get("editor.log"), "1 600 locked\n") << c.what;
    // The temporary file is gone.
    EXPECT_EQ(Shell("ls " + Quote(dir.path()) + " | grep -c korveda-edit"), "0\n") << c.what;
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
