// The command line on the real binary: the options every run takes, and the
// list, export, import, print and chart commands on data files written by
// the program's own writer. None of them needs a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "command_line_run.h"
#include "data_file_text.h"
#include "files/file_lock.h"
#include "harness.h"
#include "real_program.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

// The extension comes with its dot, since callers join it straight to a name: "JB1" + Ext(app)
// gives "JB1.ACT" for DECISION.
std::string Ext(const SuiteApp& app) { return std::string(app.profile().data_extension); }

// Texts that need quoting in CSV, UTF-8, blanks at either end, the empty text
// and the placeholder; with `stray`, bytes that are no UTF-8 character too.
std::string Sample(int n, bool stray) {
  // With n = 13 the result is kTexts[3], "  lead". The ten entries cover a comma, quotes,
  // multi-byte characters, blanks at the front and at the back, an empty text, the never-entered
  // mark and a tab, so any ten values of n in a row meet them all.
  static const char* const kTexts[] = {
      "a,b", "say \"hi\"", "caf\xc3\xa9", "  lead", "trail  ", "", ".", "\xe6\x97\xa5\xe6\x9c\xac x", "c\td", "plain"};
  // These bytes take the place of the sample for n = 1, 5, 9, 13 and so on. 0xFF occurs nowhere in
  // UTF-8, and 0xC3 opens a two-byte character that the end of the text leaves incomplete.
  if (stray && n % 4 == 1)
    return "\xff"
           "z\xc3";
  // The index is n % 10, so n must not be negative; callers pass a row number plus a field number.
  return kTexts[n % 10];
}

// A table whose contents follow from row and column numbers alone, so a test can build it twice,
// once for the file on disk and once as the expected value, and get equal data. Every caller that
// wants another reference, date or description changes the returned copy.
DataSet Table(const AppProfile& profile, int rows, bool stray) {
  // Adding the field number to the row number moves each field one sample on from its left
  // neighbour, so one row already mixes quoted, empty and multi-byte texts. Amounts are whole
  // numbers, which the rounding on export leaves alone: row 2, amount 1 is 207, and row 3, amount
  // 1 is -307 because every third row is negative.
  DataSet data = TableOf(
      profile, rows, [stray](int r, std::size_t f) { return Sample(r + static_cast<int>(f), stray); },
      [](int r, std::size_t a) { return (r % 3 == 0 ? -1 : 1) * (r * 100.0 + static_cast<double>(a) * 7); },
      [](int r, std::size_t c) {
        // The cells mix full width with texts that still need padding (".", the empty-looking
        // blanks, a two-byte letter) and with "&<", which a chart has to escape. Row r, column c
        // takes entry (r + c) % 7, so each row starts one entry further on.
        static const char* const kCells[] = {". ", "X ", "  ", "\xc3\xa9", "**", ".", "&<"};
        return std::string(kCells[(static_cast<std::size_t>(r) + c) % 7]);
      });
  data.file_ref = "JB1";
  // 0xFE can occur nowhere in UTF-8, so the description too holds a stray byte when one is asked
  // for. Both variants keep the quotes and the comma.
  data.description = stray ? "Depot, \"east\" \xfe" : "Depot, \"east\" \xc3\xa9";
  // Adds exactly as many key texts as the profile has room for, and none where the count is 0. The
  // three kinds by turns are a plain text, one with characters that CSV and XML both escape, and a
  // never-entered one.
  for (int i = 0; i < profile.key_texts.count; ++i)
    data.key_texts.push_back(i % 3 == 0 ? "X  Excavate" : i % 3 == 1 ? "a,\"b\" <c>" : ".          ");
  return data;
}

// The unpadded file: texts and cells stand as Sample and the cell table give them. Tests that
// compare a file after an export and import use ShownFile instead, since an import writes padded
// fields.
std::string TableFile(const AppProfile& profile, int rows, bool stray) {
  return WriteDataFile(profile, Table(profile, rows, stray));
}

// The table as the suite saves it after showing every row: each text and cell
// padded to its width, as the page pads them.
DataSet Shown(const AppProfile& profile, DataSet data) {
  // Works on its own copy of the table, so the caller's stays unpadded. Exports drop trailing
  // blanks and imports pad again, which means that only a table already padded like this can come
  // back byte for byte.
  for (Row& row : data.rows) {
    for (std::size_t f = 0; f < row.text.size(); ++f)
      row.text[f] = utf8::PadTo(row.text[f], static_cast<std::size_t>(profile.text_widths[f]));
    // A grid cell is two characters wide, so "." becomes ". " and a lone letter gains a blank; ".
    // " and "  " stay as they are.
    for (std::string& cell : row.grid) cell = utf8::PadTo(cell, 2);
  }
  // The key texts have one width for all of them, unlike the text fields, which each have their
  // own.
  for (std::string& key : data.key_texts) key = utf8::PadTo(key, static_cast<std::size_t>(profile.key_texts.width));
  return data;
}

std::string ShownFile(const AppProfile& profile, int rows, bool stray) {
  return WriteDataFile(profile, Shown(profile, Table(profile, rows, stray)));
}

// The lines of a data file that hold its rows.
std::vector<std::string> RowLines(const AppProfile& profile, const std::string& file) {
  // Cuts the file at CR LF rather than at a bare line feed, because a data file holds one value
  // per line and ends each line with both bytes. The separators themselves are left out of the
  // result.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < file.size()) {
    const std::size_t end = file.find("\r\n", pos);
    lines.push_back(file.substr(pos, end - pos));
    pos = end + 2;
  }
  // Each text, grid cell and amount has a line of its own. A BUDGET row has 4 texts and 4 amounts,
  // which makes 8 lines, so 7 rows fill 56 lines.
  const std::size_t per_row = profile.text_widths.size() + static_cast<std::size_t>(profile.cell_count) +
                              static_cast<std::size_t>(profile.amount_count);
  // The second line holds the row count. Reading it from the file lets the same function serve any
  // number of rows; at() throws instead of reading past the end if the file is too short.
  const std::size_t rows = static_cast<std::size_t>(std::stoi(lines.at(1)));
  // Leaves out the two lines before the rows and everything after them, so that two files with
  // different references or descriptions can still be compared by their rows.
  return {lines.begin() + 2, lines.begin() + 2 + static_cast<std::ptrdiff_t>(rows * per_row)};
}

// Runs each command line and checks all three of its results. Exit code 2 stands for a command
// line that cannot be run, as against 1, which the other tests expect when a well-formed command
// fails on its files.
TEST(CommandLine, HelpVersionAndMistakesEachHaveTheirExitCode) {
  struct Case {
    std::string arguments;
    int code;
    std::string out;  // what standard output starts with
    std::string err;  // what standard error holds
  };
  const Case cases[] = {
      {"--help", 0, "Usage: korveda", ""},
      {"-h", 0, "Usage: korveda", ""},
      {"export --help", 0, "Usage: korveda export FILE", ""},
      {"help", 0, "Usage: korveda [-C DIR]", ""},
      {"help import", 0, "Usage: korveda import IN --to FILE", ""},
      {"import --help", 0, "Usage: korveda import IN --to FILE", ""},
      {"chart X.SHD --help", 0, "Usage: korveda chart FILE", ""},
      {"help list", 0, "Usage: korveda list [--json]", ""},
      {"help print", 0, "Usage: korveda print FILE", ""},
      {"help nothing", 2, "", "korveda: help: unknown command 'nothing'"},
      {"help list print", 2, "", "korveda: help: unexpected argument 'print'"},
      {"--version", 0, "KORVEDA 1.1\n", ""},
      {"-V", 0, "KORVEDA 1.1\n", ""},
      {"--bogus", 2, "", "korveda: unknown option '--bogus'"},
      {"-x", 2, "", "korveda: unknown option '-x'"},
      {"-C", 2, "", "korveda: option '-C' needs an argument"},
      {"list --full", 2, "", "korveda: unknown option '--full'"},
      {"export", 2, "", "korveda: export: a file is missing"},
      {"export A.ACT B.ACT", 2, "", "korveda: export: unexpected argument 'B.ACT'"},
      {"export A.ACT --format xml", 2, "", "korveda: export: --format takes csv or json, not 'xml'"},
      {"export A.ACT -o", 2, "", "korveda: option '-o' needs an argument"},
      {"import A.csv", 2, "", "korveda: import: --to FILE is missing"},
      {"frobnicate", 2, "", "korveda: unknown command 'frobnicate'"},
      {"help help", 0, "Usage: korveda help [COMMAND]\n", ""},
      {"-C /nonexistent/korveda list", 2, "",
       "korveda: cannot run in '/nonexistent/korveda': No such file or directory"},
  };
  // One directory serves every case, so the check after the loop covers them all: neither a help
  // text nor a refused command may leave a file behind.
  ScratchDir dir;
  for (const Case& c : cases) {
    const Result r = Korveda(dir, c.arguments);
    EXPECT_EQ(r.code, c.code) << c.arguments;
    // Only the start is compared, because the usage texts go on after it.
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.arguments;
    // An empty prefix matches every output, so a case that expects no output needs this exact
    // comparison as well.
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << c.arguments;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.arguments;
    } else {
      // A command line that cannot be run gets one line and where to find the usage, as the peers do.
      if (c.code == 2) {
        EXPECT_EQ(r.err, c.err + "\nTry 'korveda --help'.\n") << c.arguments;
      } else {
        EXPECT_EQ(r.err, c.err + "\n") << c.arguments;
      }
    }
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// Tries an output under a missing directory, one under a path whose parent is a plain file, one on
// a device that opens but fails each write, and one on a device that takes everything. The message
// must tell these apart instead of giving one general error.
TEST(CommandLine, AnOutputThatCannotBeWrittenNamesTheRealCause) {
  ScratchDir dir;
  dir.Put("X.ACT", TableFile(DecisionProfile(), 1, false));
  struct Case {
    std::string out;
    int code;
    std::string err;
  };
  // /dev/full can be opened and reports a full disk only when written to. Its message therefore
  // comes from the write and lacks "nothing written", which the two refusals before any write do
  // carry.
  const Case cases[] = {
      {"/nonexistent/dir/x.csv", 1,
       "korveda: /nonexistent/dir/x.csv: no such directory: /nonexistent/dir; nothing written\n"},
      {"X.ACT/x.csv", 1, "korveda: X.ACT/x.csv: no such directory: X.ACT; nothing written\n"},
      {"/dev/full", 1, "korveda: /dev/full: disk write error (No space left on device)\n"},
      {"/dev/null", 0, ""},
  };
  for (const Case& c : cases) {
    // Both formats go through the same cases, as each must report a failed output in the same
    // words.
    for (const std::string command : {"export X.ACT -o ", "export X.ACT --format json -o "}) {
      const Result r = Korveda(dir, command + c.out);
      EXPECT_EQ(r.code, c.code) << command << c.out;
      EXPECT_EQ(r.err, c.err) << command << c.out;
    }
  }
  // Nothing but the source may be left, so a failed output must also clear away whatever it made
  // on the way.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"X.ACT"});
}

TEST(CommandLine, DirectoryOptionRunsInThatDirectory) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/project").c_str(), 0755), 0);
  const std::string file = TableFile(DecisionProfile(), 2, false);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program is started to read it.
  std::ofstream(dir.path() + "/project/JB1.ACT", std::ios::binary) << file;
  const Result listed = Korveda(dir, "-C project list");
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_NE(listed.out.find("DECISION     JB1.ACT"), std::string::npos) << listed.out;
  // The output name is relative, and the directory option moves it along with the input: the file
  // is looked for under project, not in the directory the command was started from.
  const Result exported = Korveda(dir, "--directory project export JB1.ACT --format json -o out.json");
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_NE(ReadFile(dir.path() + "/project/out.json").find("\"reference\": \"JB1\""), std::string::npos);
  // A path reaches a file in another directory too.
  EXPECT_EQ(Korveda(dir, "export project/JB1.ACT").out, Korveda(dir, "-C project export JB1.ACT").out);
}

// Puts one file of each kind in a directory, along with a text file and a folder that has a data
// file's extension, and expects four entries: the last two are left out, while a data file that
// cannot be read is listed with its problem.
TEST(CommandLine, ListShowsEveryDataBackupAndRescueFileAndNamesTheOnesItCannotRead) {
  ScratchDir dir;
  DataSet decision = Table(DecisionProfile(), 3, false);
  decision.description = "Depot";
  dir.Put("JB1.ACT", WriteDataFile(DecisionProfile(), decision));
  // A full table with a two-letter reference, an empty description and a date of its own, so that
  // the alignment of each column shows. The reference comes out right-aligned in four places, as "
  // AB".
  DataSet budget = Table(BudgetProfile(), 180, false);
  budget.file_ref = "AB";
  budget.description = "";
  budget.update_date = {1991, 3, 7};
  dir.Put("AB.BXD", WriteDataFile(BudgetProfile(), budget));
  dir.Put("None.SHD.save.2", TableFile(ScheduleProfile(), 1, false));
  // The second line should be the row count, so "lots" makes the file unreadable at a known line.
  dir.Put("BAD.REG", "BAD\r\nlots\r\n");
  dir.Put("notes.txt", "not a data file");
  ASSERT_EQ(mkdir((dir.path() + "/DIR.ACT").c_str(), 0755), 0);

  const Result text = Korveda(dir, "list");
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            "APPLICATION  FILE             REF   ROWS  DESCRIPTION                     UPDATED\n"
            "BUDGET       AB.BXD             AB   180                                  1991-03-07\n"
            "REGISTER     BAD.REG          NOT A TABLE: line 2: \"lots\" where the row count (a whole number from 0 "
            "to 180) goes\n"
            "DECISION     JB1.ACT           JB1     3  Depot                           2025-06-07\n"
            "SCHEDULE     None.SHD.save.2   JB1     1  Depot, \"east\" \xc3\xa9                 2025-06-07\n");

  const Result json = Korveda(dir, "list --json");
  EXPECT_EQ(json.code, 0);
  auto list = nlohmann::json::parse(json.out);
  // Four entries: neither notes.txt nor the folder DIR.ACT counts.
  ASSERT_EQ(list.size(), 4u);
  // The whole object is compared, so an unreadable file must have no reference, rows or date in
  // its entry, not even empty ones.
  EXPECT_EQ(list[1], nlohmann::json({{"application", "REGISTER"},
                                     {"file", "BAD.REG"},
                                     {"kind", "data"},
                                     {"table", false},
                                     {"problem",
                                      "line 2: \"lots\" where the row count (a whole number from 0 to 180) "
                                      "goes"}}));
  // With the unreadable entry gone the indexes below shift: 0 is the backup AB.BXD, 1 the data
  // file JB1.ACT and 2 the rescue file None.SHD.save.2.
  list.erase(1);
  EXPECT_EQ(list[0], nlohmann::json({{"application", "BUDGET"},
                                     {"file", "AB.BXD"},
                                     {"kind", "backup"},
                                     {"reference", "  AB"},
                                     {"rows", 180},
                                     {"description", ""},
                                     {"updated", "1991-03-07"}}));
  EXPECT_EQ(list[1]["kind"], "data");
  EXPECT_EQ(list[2]["kind"], "rescue");
  EXPECT_EQ(list[2]["application"], "SCHEDULE");

  // A directory without tables is no error: the result is still a JSON document, an empty array,
  // with exit code 0.
  ScratchDir empty;
  const Result none = Korveda(empty, "list --json");
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "[]\n");
}

// Every command that reads a table must refuse the same files in the same words, so a user gets
// one explanation whichever command is tried. The whole of standard error is compared, and
// standard output must stay empty.
TEST(CommandLine, AFileTheLoadRefusesIsRefusedByEveryCommandWithTheLoadsMessage) {
  ScratchDir dir;
  // SCHEDULE holds at most 171 rows, so 172 is the first count that is too large; -1 in the next
  // file is the first that is too small.
  dir.Put("BAD.SHD", "BAD\r\n172\r\n");
  dir.Put("NEG.SHD", "NEG\r\n-1\r\n");
  // This plain file serves twice: as the parent in "odd.txt/X.SHD", which makes the path invalid,
  // and by itself as a file whose extension belongs to no application.
  dir.Put("odd.txt", "");
  ASSERT_EQ(mkdir((dir.path() + "/DIR.SHD").c_str(), 0755), 0);
  const std::pair<std::string, std::string> files[] = {
      {"MISSING.SHD", "File not found"},
      {"BAD.SHD", "not a SCHEDULE data file: line 2: \"172\" where the row count (a whole number from 0 to 171) goes"},
      {"NEG.SHD", "not a SCHEDULE data file: line 2: \"-1\" where the row count (a whole number from 0 to 171) goes"},
      {"DIR.SHD", "File access denied"},
      {"odd.txt/X.SHD", "Path not found"}};
  for (const auto& [file, message] : files) {
    for (const std::string command : {"export", "export --format json", "print", "chart"}) {
      // Only chart is given an output file, and the last check of the test looks for it: a refused
      // chart must not leave an empty or partial out.svg.
      const std::string arguments = command + " " + file + (command == "chart" ? " -o out.svg" : "");
      const Result r = Korveda(dir, arguments);
      EXPECT_EQ(r.code, 1) << arguments;
      EXPECT_EQ(r.err, "korveda: " + file + ": " + message + "\n") << arguments;
      EXPECT_EQ(r.out, "") << arguments;
    }
  }
  // This refusal comes from the name and not from the contents, so the message differs from the
  // ones above.
  const Result odd = Korveda(dir, "export odd.txt");
  EXPECT_EQ(odd.code, 1);
  EXPECT_NE(odd.err.find("odd.txt: not a file of the suite"), std::string::npos) << odd.err;
  EXPECT_FALSE(dir.Has("out.svg"));
}

// A JSON round trip must lose nothing, for every application and for an empty, a small and a full
// table. It is checked through files and again through a pipe.
TEST(CommandLine, JsonExportThenImportGivesBackTheSameFileByteForByte) {
  for (const SuiteApp& app : kSuiteApps) {
    for (const int rows : {0, 3, app.profile().capacity}) {
      ScratchDir dir;
      // The source is padded, because the import pads, and free of stray bytes, because JSON would
      // turn them into U+FFFD. Either would make the result differ from the source.
      const std::string file = ShownFile(app.profile(), rows, false);
      dir.Put("JB1" + Ext(app), file);
      const Result exported = Korveda(dir, "export JB1" + Ext(app) + " --format json -o table.json");
      ASSERT_EQ(exported.code, 0) << app.name << exported.err;
      EXPECT_EQ(exported.err, "");
      // The same name in another directory gives the same file.
      ASSERT_EQ(mkdir((dir.path() + "/elsewhere").c_str(), 0755), 0);
      // An import takes the reference from the target's name, so only a target that is called JB1
      // again can equal the source. It goes to another directory because a file already in place
      // is refused without --force.
      const Result imported = Korveda(dir, "import table.json --to elsewhere/JB1" + Ext(app));
      ASSERT_EQ(imported.code, 0) << app.name << " " << rows << imported.err;
      EXPECT_EQ(ReadFile(dir.path() + "/elsewhere/JB1" + Ext(app)), file) << app.name << " " << rows;
      // Another name gives the same table under that name's reference; standard output and input carry the same.
      DataSet copy = Shown(app.profile(), Table(app.profile(), rows, false));
      // Only the reference changes with the target's name; everything else in the expected table
      // stays as in the source.
      copy.file_ref = "PIPE";
      // The shell runs both programs in the scratch directory. The exit code is that of the last
      // one in the pipe, the import, while standard error is collected from both.
      const Result piped = Korveda(dir, "export JB1" + Ext(app) + " --format json | " + Quote(KORVEDA_BINARY) +
                                            " import - --to PIPE" + Ext(app));
      EXPECT_EQ(piped.code, 0) << piped.err;
      EXPECT_EQ(dir.Get("PIPE" + Ext(app)), WriteDataFile(app.profile(), copy)) << app.name << " " << rows;
    }
  }
}

TEST(CommandLine, CsvExportThenImportGivesBackTheSameRowsByteForByte) {
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    for (const int rows : {1, 7, profile.capacity}) {
      ScratchDir dir;
      // Stray bytes are included here, unlike in the JSON test, since CSV passes bytes through
      // unchanged.
      const DataSet shown = Shown(profile, Table(profile, rows, true));
      const std::string file = WriteDataFile(profile, shown);
      dir.Put("JB1" + Ext(app), file);
      const Result exported = Korveda(dir, "export JB1" + Ext(app) + " -o table.csv");
      // An application with key texts ends here: the export must fail, point to JSON and leave no
      // file, and there is nothing to import afterwards.
      if (profile.key_texts.count > 0) {
        // What CSV has no place for is never dropped: the export is refused.
        EXPECT_EQ(exported.code, 1);
        EXPECT_NE(exported.err.find("--format json keeps everything"), std::string::npos) << exported.err;
        EXPECT_FALSE(dir.Has("table.csv"));
        continue;
      }
      ASSERT_EQ(exported.code, 0) << app.name << exported.err;
      // CSV keeps every byte: no warning.
      EXPECT_EQ(exported.err, "");
      const Result imported = Korveda(dir, "import table.csv --to COPY" + Ext(app) + " --description Copied");
      ASSERT_EQ(imported.code, 0) << app.name << " " << rows << imported.err;
      const std::string copy = dir.Get("COPY" + Ext(app));
      // A text of blanks only is an empty field, which comes back as the never-entered mark.
      DataSet expected = Shown(profile, Table(profile, rows, true));
      // Applied to the expected table only. A blank field of width 5 becomes ".    ", while a "."
      // in the source needs no change, as it is also written as an empty field and comes back as
      // ".".
      for (Row& row : expected.rows)
        for (std::size_t f = 0; f < row.text.size(); ++f)
          if (row.text[f].find_first_not_of(' ') == std::string::npos)
            row.text[f] = utf8::PadTo(".", static_cast<std::size_t>(profile.text_widths[f]));
      // Only the row lines are compared, because the copy has another reference and another
      // description; those are checked by reading the copy back.
      EXPECT_EQ(RowLines(profile, copy), RowLines(profile, WriteDataFile(profile, expected))) << app.name << rows;
      // The reference comes from the file's name, the description from the option.
      FileContents contents;
      ASSERT_TRUE(ReadDataFile(profile, copy, contents));
      EXPECT_EQ(contents.file_ref, "COPY");
      EXPECT_EQ(contents.description, "Copied");
    }
  }
}

TEST(CommandLine, CsvExportHasShortKeysLineFeedsAndPlainValues) {
  ScratchDir dir;
  DataSet data = Table(BudgetProfile(), 2, false);
  // Index 1 is the first row of the table. The values bring together padding, a comma, quotes and
  // a never-entered field.
  data.rows[1].text = {"R1   ", "Cement, grey      ", "Brick \"Co\"", ".     "};
  // Export writes whole numbers and rounds halves away from zero: 1499.5 becomes 1500 and -2.5
  // becomes -3.
  data.rows[1].amount = {1500, 1499.5, -2.5, 0};
  dir.Put("B.BUD", WriteDataFile(BudgetProfile(), data));
  const Result r = Korveda(dir, "export B.BUD");
  ASSERT_EQ(r.code, 0) << r.err;
  // Padding gone, the never-entered mark an empty field, lines ended by LF alone.
  const std::string expected_start =
      "reqn,goods,supplier,order,est,bud,val,rev\n"
      "R1,\"Cement, grey\",\"Brick \"\"Co\"\"\",,1500,1500,-3,0\n";
  // Only the heading and the first row are compared, since the second row still holds the general
  // samples.
  EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start);
  // Today's line ends and the screen's headings when asked for.
  const Result old_style = Korveda(dir, "export B.BUD --crlf --headings");
  // The 46 bytes are 41 for the headings, 2 for CR LF and 3 for "R1,", so the comparison ends just
  // after the first field of the first row.
  EXPECT_EQ(old_style.out.substr(0, 46), "Reqn,Goods,Supplier,Order,Est,Bud,Val,Rev\r\nR1,");
  const auto json = nlohmann::json::parse(Korveda(dir, "export B.BUD --format json").out);
  EXPECT_EQ(json["rows"][0]["est"], 1500);
  // Comparing with -3 would also accept -3.0, as the JSON library compares numbers by value; this
  // makes sure that it is written without a fraction.
  EXPECT_TRUE(json["rows"][0]["val"].is_number_integer());
  EXPECT_EQ(json["rows"][0]["val"], -3);
  EXPECT_EQ(json["rows"][0]["goods"], "Cement, grey");
  // A never-entered field is null in JSON, which keeps it apart from an empty text; in CSV it is
  // an empty field.
  EXPECT_TRUE(json["rows"][0]["order"].is_null());
  EXPECT_EQ(json["updated"], "2025-06-07");
  const auto headed = nlohmann::json::parse(Korveda(dir, "export B.BUD --format json --headings").out);
  EXPECT_EQ(headed["rows"][0]["Est"], 1500);
}

// Pins the names and the order of each application's columns, then checks that an import accepts
// those columns under the screen headings and under keys in capitals, giving the same file each
// time.
TEST(CommandLine, EveryApplicationsColumnsHaveTheirShortKeysAndTheScreenHeadingsStillImport) {
  std::vector<std::string> schedule_keys = {"ref", "description", "by", "percent"};
  // The 36 grid columns follow the four text columns, a to z and then 0 to 9, which gives 40 keys
  // in all.
  for (char c = 'a'; c <= 'z'; ++c) schedule_keys.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) schedule_keys.emplace_back(1, c);
  const std::map<std::string, std::vector<std::string>> expected = {
      {"BUDGET", {"reqn", "goods", "supplier", "order", "est", "bud", "val", "rev"}},
      {"SCHEDULE", schedule_keys},
      {"REGISTER", {"ref", "number", "rev", "description", "date", "issued"}},
      {"DECISION", {"ref", "task", "for", "by", "done", "when"}},
  };
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    ScratchDir dir;
    const std::string file = ShownFile(profile, 3, false);
    dir.Put("JB1" + Ext(app), file);
    const Result r = Korveda(dir, "export JB1" + Ext(app) + " --format json");
    ASSERT_EQ(r.code, 0) << r.err;
    // The ordered type keeps the keys as the document has them. The plain json type sorts them by
    // name, so a wrong column order would go unseen.
    const auto json = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json["rows"][0].items()) keys.push_back(key);
    EXPECT_EQ(keys, expected.at(std::string(profile.title))) << profile.title;
    // An export made with the screen headings, or with the keys in capitals, imports as well.
    const Result headed = Korveda(dir, "export JB1" + Ext(app) + " --format json --headings -o headed.json");
    ASSERT_EQ(headed.code, 0) << headed.err;
    std::string upper = r.out;
    for (const std::string& key : keys) {
      // The quotes and the colon are part of the search, so that a short key such as "a" is
      // replaced only where it stands as a key and not inside some text.
      std::string from = "\"" + key + "\":", to = from;
      for (char& ch : to) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // The search starts at "rows" because the table's own keys, "description" among them, stand
      // before it and must stay as they are. Going on from at + 1 also ends the loop for keys like
      // "0", where the replacement is the same as the original.
      for (std::size_t at = upper.find(from, upper.find("\"rows\"")); at != std::string::npos;
           at = upper.find(from, at + 1))
        upper.replace(at, from.size(), to);
    }
    dir.Put("upper.json", upper);
    for (const std::string in : {"headed.json", "upper.json"}) {
      // The target is the source itself and is replaced in each round, hence --force. The result
      // has to equal the original file again.
      const Result imported = Korveda(dir, "import " + in + " --to JB1" + Ext(app) + " --force");
      ASSERT_EQ(imported.code, 0) << in << imported.err;
      EXPECT_EQ(dir.Get("JB1" + Ext(app)), file) << profile.title << " " << in;
    }
  }
}

// JSON must be valid UTF-8, so a stray byte cannot be kept. The export still succeeds, but it must
// say on standard error that something was changed.
TEST(CommandLine, JsonExportWritesStrayBytesAsReplacementCharactersAndSaysSo) {
  ScratchDir dir;
  dir.Put("S.SHD", TableFile(ScheduleProfile(), 2, true));
  const Result r = Korveda(dir, "export S.SHD --format json");
  ASSERT_EQ(r.code, 0);
  const auto json = nlohmann::json::parse(r.out);
  // 0xFE comes out as EF BF BD, which is U+FFFD in UTF-8.
  EXPECT_EQ(json["description"], "Depot, \"east\" \xef\xbf\xbd");
  EXPECT_NE(r.err.find("korveda: S.SHD: "), std::string::npos);
  EXPECT_NE(r.err.find("written as U+FFFD"), std::string::npos) << r.err;
  // Without stray bytes there is nothing to say.
  dir.Put("T.SHD", TableFile(ScheduleProfile(), 2, false));
  EXPECT_EQ(Korveda(dir, "export T.SHD --format json").err, "");
}

// Each case is an input with one mistake, and the message must point to the line of the input
// where it stands. The import is all or nothing: good rows before the mistake must not produce a
// file either.
TEST(CommandLine, ImportRefusesWhatTheTableCannotHoldNamingTheLineAndWritesNothing) {
  const std::string decision_header = "Ref,Task or action to be completed,For,By,(Y/.),When\r\n";
  std::string too_many = decision_header;
  for (int r = 1; r <= 181; ++r) too_many += "R,task " + std::to_string(r) + ",A,B,.,.\r\n";
  const std::string budget_header = "Reqn,Goods,Supplier,Order,Est,Bud,Val,Rev\n";
  const std::string json_head =
      "{\n  \"application\": \"DECISION\",\n  \"reference\": \"AB\",\n"
      "  \"description\": \"\",\n  \"updated\": \"2026-12-22\",\n  \"rows\": [\n";
  auto json_row = [](const std::string& ref, const std::string& extra = "") {
    return "    {\n      \"Ref\": \"" + ref +
           "\",\n      \"Task or action to be completed\": \"t\",\n      \"For\": \"\",\n      \"By\": \"\",\n"
           "      \"(Y/.)\": \".\",\n      \"When\": \".\"" +
           extra + "\n    }";
  };
  struct Case {
    std::string target;
    std::string input_name;
    std::string input;
    std::string options;
    std::string message;
  };
  const Case cases[] = {
      {"T.ACT", "in.csv", too_many, "", "line 182: more rows than the 180 the table holds"},
      {"T.ACT", "in.csv", decision_header + "R1,ok,A,B,.,.\r\nABCD,t,A,B,.,.\r\n", "",
       "line 3, column 1 (ref): 4 characters where the field holds 3 (--cut cuts it)"},
      {"T.ACT", "in.csv", decision_header + "R1,ok,A,B,.,.\r\n\r\nR2,t,toolong,B,.,.\r\n", "",
       "line 4, column 3 (for): 7 characters where the field holds 5"},
      {"T.ACT", "in.csv", decision_header + "R1,\"a\nb\",A,B,.,.\r\n", "--cut",
       "line 2, column 2 (task): holds a line feed, a carriage return or byte 26"},
      {"T.ACT", "in.csv", decision_header + "R1,\"a\rb\",A,B,.,.\r\n", "--cut",
       "line 2, column 2 (task): holds a line feed, a carriage return or byte 26"},
      {"T.BUD", "in.csv", budget_header + "R1,g,s,o,1,2,3,4\nR2,g,s,o,12a,2,3,4\n", "",
       "line 3, column 5 (est): \"12a\" is not a number"},
      {"T.BUD", "in.csv", budget_header + "R1,g,s,o,-,2,3,4\n", "", "line 2, column 5 (est): \"-\" is not a number"},
      {"T.ACT", "in.csv", "Ref,Task or action to be completed,For,By,(Y/.)\r\nR,t,A,B,.\r\n", "",
       "line 1: no column \"when\""},
      {"T.ACT", "in.csv", "Ref,Task or action to be completed,For,By,(Y/.),Whenever\r\n", "",
       "line 1, column 6: unknown column \"Whenever\""},
      {"T.ACT", "in.csv", decision_header + "R1,t,A,B,.\r\n", "", "line 2: 5 fields where the header has 6"},
      {"T.ACT", "in.csv", decision_header + "R1,\"t,A,B,.,.\r\n", "",
       "line 2, column 2: a quoted field that never ends"},
      {"T.ACT", "in.csv", "", "", "line 1: no header row"},
      {"T.ACT", "in.csv", decision_header, "--ref LONGNAME",
       "reference \"LONGNAME\": 8 characters where the field holds 4"},
      {"T.ACT", "in.json", json_head + json_row("R1") + ",\n" + json_row("ABCD") + "\n  ]\n}\n", "",
       "line 16: row 2, column \"ref\": 4 characters where the field holds 3"},
      {"T.ACT", "in.json", json_head + json_row("R1", ",\n      \"Extra\": 1") + "\n  ]\n}\n", "",
       "line 14: unknown column \"Extra\""},
      {"T.ACT", "in.json", json_head + "    {\n      \"Ref\": \"R1\"\n    }\n  ]\n}\n", "",
       "line 7: row 1 has no column \"task\""},
      {"T.ACT", "in.json", json_head + "  ]\n}\n", "", "line 6: \"keys\"" /* placeholder, replaced below */},
      {"T.ACT", "in.json", "{\n  \"reference\": \"AB\",\n  \"rows\": [ 1, ]\n}\n", "", "parse error at line 3"},
      {"T.ACT", "in.json", json_head + "  ],\n  \"rows\": []\n}\n", "", "line 8: \"rows\" a second time"},
      {"T.BUD", "in.json", "{\n  \"application\": \"DECISION\"\n}\n", "", "line 2: \"application\" is not \"BUDGET\""},
      {"T.BUD", "in.json",
       "{\"reference\": \"AB\", \"description\": \"\", \"updated\": \"2026-12-22\",\n\"rows\": [\n"
       "{\"Reqn\": \"\", \"Goods\": \"\", \"Supplier\": \"\", \"Order\": \"\",\n"
       "\"Est\": \"12\", \"Bud\": 1, \"Val\": 2, \"Rev\": 3}]}\n",
       "", "line 4: row 1, column \"est\": \"12\" is not a number"},
      {"T.ACT", "in.json", "{\"reference\": \"AB\", \"description\": \"\",\n\"updated\": \"22/12/2026\", \"rows\": []}",
       "", "line 2: \"updated\" is not a date YYYY-MM-DD: \"22/12/2026\""},
      {"T.AXT", "in.csv", decision_header, "", "T.AXT: --to names a data file"},
  };
  // Taken by value because one case is rewritten before it runs.
  for (Case c : cases) {
    if (c.message == "line 6: \"keys\"") {
      // A DECISION export has no key texts.
      c.input = json_head + "  ],\n  \"keys\": []\n}\n";
      c.message = "line 8: unknown key \"keys\"";
    }
    ScratchDir dir;
    dir.Put(c.input_name, c.input);
    const Result r = Korveda(dir, "import " + c.input_name + " --to " + c.target + " " + c.options);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // rfind from position 0 can match only at the very start, so this checks that the message
    // begins with the program's name.
    EXPECT_EQ(r.err.rfind("korveda: ", 0), 0u) << r.err;
    // The input is the only file afterwards: no table, no partial file and no backup.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{c.input_name}) << c.message;
  }
}

// The same kinds of mistakes that a plain import refuses are cut to size here: a first field of 4
// characters to 3, a third of 7 to 5, and a reference of 5 to 4. Shorter fields are padded to
// their width as usual.
TEST(CommandLine, ImportCutsLongFieldsAsTheScreensDoWhenAsked) {
  ScratchDir dir;
  dir.Put("in.csv",
          "Ref,Task or action to be completed,For,By,(Y/.),When\r\n"
          "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9,t,ABCDEFG,B,YES,.\r\n");
  const Result r = Korveda(dir, "import in.csv --to T.ACT --cut --ref WXYZ1");
  ASSERT_EQ(r.code, 0) << r.err;
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get("T.ACT"), contents));
  EXPECT_EQ(contents.file_ref, "WXYZ");
  ASSERT_EQ(contents.row_count, 1);
  // A cut counts characters and never splits one.
  EXPECT_EQ(contents.rows[0].text, (std::vector<std::string>{"\xc3\xa9\xc3\xa9\xc3\xa9", utf8::PadTo("t", 43), "ABCDE",
                                                             "B    ", "YES  ", ".        "}));
}

TEST(CommandLine, ImportReplacesAnExistingDataFileOnlyWithForceAndKeepsTheOldOneAsTheBackup) {
  ScratchDir dir;
  const std::string old_file = TableFile(RegisterProfile(), 2, false);
  dir.Put("JB1.REG", old_file);
  // The backup is deliberately no table: it is compared as plain bytes, and replacing it must not
  // depend on being able to read it.
  dir.Put("JB1.RXG", "the old backup");
  // Padded, and with the reference JB1 although the file is named OTHER.REG. The import into
  // JB1.REG therefore gives exactly this table, which allows the byte comparison after --force.
  DataSet other = Shown(RegisterProfile(), Table(RegisterProfile(), 5, false));
  dir.Put("OTHER.REG", WriteDataFile(RegisterProfile(), other));
  dir.Put("other.json", Korveda(dir, "export OTHER.REG --format json").out);

  const Result refused = Korveda(dir, "import other.json --to JB1.REG");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("JB1.REG is there already"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.Get("JB1.REG"), old_file);
  EXPECT_EQ(dir.Get("JB1.RXG"), "the old backup");
  // A file whose name differs only in case is the same data file to the program.
  const Result refused_case = Korveda(dir, "import other.json --to jb1.reg");
  EXPECT_EQ(refused_case.code, 1);
  EXPECT_FALSE(dir.Has("jb1.reg"));

  {
    // While another copy holds the table, not even --force replaces it.
    FileSystem files(dir.path());
    // The test process holds the lock while the program runs as a separate process, just as a
    // second copy would. The lock ends with this block, and the forced import after it depends on
    // that.
    FileLock held;
    ASSERT_EQ(held.Take(files, "JB1.REG"), kOk);
    for (const char* to : {"JB1.REG", "jb1.reg"}) {
      SCOPED_TRACE(to);
      // The lock is the file's on disk, whatever the letters of --to.
      const Result locked = Korveda(dir, std::string("import other.json --to ") + to + " --force");
      EXPECT_EQ(locked.code, 1);
      EXPECT_NE(locked.err.find("File access denied"), std::string::npos) << locked.err;
      EXPECT_EQ(dir.Get("JB1.REG"), old_file);
      EXPECT_EQ(dir.Get("JB1.RXG"), "the old backup");
      // The refusal must not create a second file under the small-letter name either.
      EXPECT_FALSE(dir.Has("jb1.reg"));
    }
  }

  const Result forced = Korveda(dir, "import other.json --to JB1.REG --force");
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(dir.Get("JB1.REG"), WriteDataFile(RegisterProfile(), other));
  // The replaced table becomes the backup, and the earlier backup is gone: only one generation is
  // kept.
  EXPECT_EQ(dir.Get("JB1.RXG"), old_file);
  // The exact list also shows that no temporary file is left by the refused or the forced imports.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"JB1.REG", "JB1.RXG", "OTHER.REG", "other.json"}));
}

// The bytes a session's P)rint hands to the printer after loading the file.
std::string SpooledBytes(const SuiteApp& app, const std::string& file, const std::string& choice) {
  // Drives the interactive program instead of the command line: the application's key on the title
  // screen, the keys that load JB1, then P and the choice, T for the normal listing or F for the
  // full one.
  Session s;
  s.dir().Put("JB1" + Ext(app), file);
  s.Run(std::string(1, app.key) + " FLJB1<ret> n" + "P" + choice);
  // Printed() is taken as the bytes of one print-out, so there must be exactly one job.
  EXPECT_EQ(s.printer().jobs().size(), 1u) << app.name;
  return s.printer().Printed();
}

// Prints the same file through the command line and through a session and expects identical bytes.
// The option is joined straight to the file name, so it must be empty or begin with a blank.
void ExpectPrintMatchesTheSpooler(const SuiteApp& app, int rows, const std::string& option, const std::string& choice) {
  // Stray bytes are included, so both ways must also treat what is no UTF-8 character alike.
  const std::string file = TableFile(app.profile(), rows, true);
  ScratchDir dir;
  dir.Put("JB1" + Ext(app), file);
  const Result printed = Korveda(dir, "print JB1" + Ext(app) + option);
  ASSERT_EQ(printed.code, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  // Two empty outputs would be equal as well, so the comparison below proves something only if
  // there is output.
  EXPECT_FALSE(printed.out.empty());
  EXPECT_EQ(printed.out, SpooledBytes(app, file, choice)) << app.name << " " << rows;
  // Printing reads the file and changes nothing.
  EXPECT_EQ(dir.Get("JB1" + Ext(app)), file);
}

TEST(CommandLinePrint, DecisionGivesTheBytesOfPrintThis) {
  for (const int rows : {0, 3, 51}) ExpectPrintMatchesTheSpooler(SuiteAppFor('D'), rows, "", "T");
}

TEST(CommandLinePrint, RegisterGivesTheBytesOfPrintThis) {
  for (const int rows : {1, 180}) ExpectPrintMatchesTheSpooler(SuiteAppFor('R'), rows, "", "T");
}

TEST(CommandLinePrint, BudgetGivesTheBytesOfPrintThisWithItsTotals) {
  for (const int rows : {2, 44, 120}) ExpectPrintMatchesTheSpooler(SuiteAppFor('B'), rows, "", "T");
}

TEST(CommandLinePrint, ScheduleGivesTheBytesOfPrintThisAndWithFullOfPrintFull) {
  for (const int rows : {1, 171}) {
    ExpectPrintMatchesTheSpooler(SuiteAppFor('S'), rows, "", "T");
    // The command line's --full must match the session's F choice; the plain run above matches T.
    ExpectPrintMatchesTheSpooler(SuiteAppFor('S'), rows, " --full", "F");
  }
  ScratchDir dir;
  dir.Put("JB1.ACT", TableFile(DecisionProfile(), 1, false));
  // The other applications have no full listing, so the option is refused with an explanation and
  // not ignored.
  const Result refused = Korveda(dir, "print JB1.ACT --full");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("--full is SCHEDULE's F)ull listing"), std::string::npos) << refused.err;
}

std::string XmlUnescaped(std::string text) {
  // The ampersand comes last. "&amp;lt;" stands for the text "&lt;"; were "&amp;" replaced first,
  // the result would then be turned into "<".
  const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, c] : entities)
    for (std::size_t pos; (pos = text.find(entity)) != std::string::npos;) text.replace(pos, entity.size(), c);
  return text;
}

// Compares the chart with the table through an XML parser rather than by searching the text, so
// that faulty escaping or a missing, extra or misplaced bar shows up.
TEST(CommandLineChart, AFullScheduleIsWellFormedSvgWithABarForEveryCodedCell) {
  KORVEDA_NEEDS_TOOL("xmllint", "libxml2-utils");
  const std::string xmllint = DebianTool("xmllint", "libxml2-utils");
  ScratchDir dir;
  DataSet data = Table(ScheduleProfile(), 171, true);
  // Markup characters must be escaped, while byte 1 cannot stand in an XML 1.0 document at all and
  // has to be replaced, which the warning reports.
  data.description = "<b>\"A&B\"</b> '\x01'";
  // "]]>" and a comment opening could end or hide part of the document if they were written
  // unescaped.
  data.rows[5].text[1] = "]]> & <!-- --> \xff";
  dir.Put("BIG.SHD", WriteDataFile(ScheduleProfile(), data));
  const Result r = Korveda(dir, "chart BIG.SHD -o big.svg");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("drawn as U+FFFD"), std::string::npos) << r.err;
  const std::string svg = Quote(dir.path() + "/big.svg");
  int status = -1;
  const std::string lint = Shell(Quote(xmllint) + " --noout " + svg + " 2>&1", &status);
  EXPECT_EQ(status, 0) << lint;

  // Every bar, as a real XML parser reads it: row, column and code.
  const std::string attributes = Shell(Quote(xmllint) + " --xpath " +
                                       Quote("//*[@class='bar']/@*[name()='data-row' or name()='data-column' or "
                                             "name()='data-code']") +
                                       " " + svg);
  // A multiset, so that a bar drawn twice does not pass as one.
  std::multiset<std::tuple<int, std::string, std::string>> bars;
  std::vector<std::string> values;
  // The query gives attributes in the form name="value". Each round takes the text between =" and
  // the next quote, undoes the escapes and goes on behind that quote.
  for (std::size_t pos = 0; (pos = attributes.find("=\"", pos)) != std::string::npos;) {
    const std::size_t end = attributes.find('"', pos + 2);
    values.push_back(XmlUnescaped(attributes.substr(pos + 2, end - pos - 2)));
    pos = end + 1;
  }
  ASSERT_EQ(values.size() % 3, 0u);
  // The values come in threes, row, column and code, for each bar; the check above makes sure that
  // none is left over.
  for (std::size_t i = 0; i < values.size(); i += 3) bars.insert({std::stoi(values[i]), values[i + 1], values[i + 2]});
  std::multiset<std::tuple<int, std::string, std::string>> coded;
  for (int r = 1; r <= 171; ++r)
    for (int c = 1; c <= 36; ++c) {
      // Padded before the test below, so that "." counts as the empty ". ". The grid is indexed
      // from 0 while c runs from 1; column 27 is therefore grid[26] and has the letter "0".
      const std::string cell =
          utf8::PadTo(data.rows[static_cast<std::size_t>(r)].grid[static_cast<std::size_t>(c - 1)], 2);
      if (cell != ". " && cell != "  ")
        coded.insert({r, std::string(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[c - 1]), cell});
    }
  // Four of the seven sample cells are codes, so each row of 36 has at least 20. The lower bound
  // of 15 per row guards against comparing two sets that are nearly empty.
  EXPECT_GT(coded.size(), 171u * 15);
  EXPECT_EQ(bars, coded);

  // A band per row with its reference and description, the key texts and the column letters.
  const std::string count_bands = Shell(Quote(xmllint) + " --xpath " + Quote("count(//*[@class='band'])") + " " + svg);
  EXPECT_EQ(Chomp(count_bands), "171");
  const std::string keys = Shell(Quote(xmllint) + " --xpath " + Quote("//*[@class='key']/text()") + " " + svg);
  EXPECT_NE(XmlUnescaped(keys).find("a,\"b\" <c>\n"), std::string::npos) << keys;
  std::string letters = Shell(Quote(xmllint) + " --xpath " + Quote("//*[@class='letter']/text()") + " " + svg);
  // The parser puts line feeds between the text nodes; without them the letters form one string in
  // drawing order.
  std::erase(letters, '\n');
  EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

  dir.Put("JB1.ACT", TableFile(DecisionProfile(), 1, false));
  const Result refused = Korveda(dir, "chart JB1.ACT");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("a chart is drawn from a SCHEDULE file"), std::string::npos);
}

TEST(CommandLineChart, TheGridIsOneAcrossItsHalvesAndEachBarShowsItsPercentComplete) {
  KORVEDA_NEEDS_TOOL("xmllint", "libxml2-utils");
  const std::string xmllint = DebianTool("xmllint", "libxml2-utils");
  ScratchDir dir;
  // Rows 1 and 3 have a figure; row 2 has the never-entered mark and row 4 a text that is no
  // number, so neither of those may get a done part. The grid has one run of four cells in each
  // row.
  DataSet data = TableOf(
      ScheduleProfile(), 4,
      [](int r, std::size_t f) {
        return f == 3 ? std::string(r == 1 ? "50" : r == 2 ? "." : r == 3 ? "100" : "ab") : "t";
      },
      [](int, std::size_t) { return 0.0; },
      [](int r, std::size_t c) {
        // Row 1 runs from Q to T across the middle; the others from A to D.
        const bool coded = r == 1 ? c >= 16 && c <= 19 : c <= 3;
        return std::string(coded ? "X " : ". ");
      });
  for (int i = 0; i < 12; ++i) data.key_texts.push_back(".          ");
  dir.Put("S.SHD", WriteDataFile(ScheduleProfile(), data));
  const Result r = Korveda(dir, "chart S.SHD -o s.svg");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string svg = Quote(dir.path() + "/s.svg");
  int status = -1;
  const std::string lint = Shell(Quote(xmllint) + " --noout " + svg + " 2>&1", &status);
  EXPECT_EQ(status, 0) << lint;
  auto query = [&](const std::string& xpath) {
    return Chomp(Shell(Quote(xmllint) + " --xpath " + Quote(xpath) + " " + svg));
  };
  // An element that is not there gives an empty string, for which stoi throws, so the test fails
  // instead of going on with 0.
  auto number = [&](const std::string& xpath) { return std::stoi(query("string(" + xpath + ")")); };
  // Columns R and S touch: one cell width apart, as every other pair.
  const int q = number("//*[@class='bar'][@data-row='1'][@data-column='Q']/@x");
  // The 36 columns divide after the 18th, which is R. A gap between the halves would therefore
  // show as a larger distance from R to S than from Q to R.
  const int rx = number("//*[@class='bar'][@data-row='1'][@data-column='R']/@x");
  const int sx = number("//*[@class='bar'][@data-row='1'][@data-column='S']/@x");
  const int width = number("//*[@class='bar'][@data-row='1'][@data-column='R']/@width");
  EXPECT_EQ(rx - q, width);
  EXPECT_EQ(sx - rx, width);
  // The done part starts with the bar and covers its share of it; the figure stands after the bar's end.
  EXPECT_EQ(number("//*[@class='done'][@data-row='1']/@x"), q);
  // The run of four cells has one done part: at 50 percent it is two cells wide, and at 100
  // percent, in row 3, all four.
  EXPECT_EQ(number("//*[@class='done'][@data-row='1']/@width"), 4 * width / 2);
  EXPECT_EQ(number("//*[@class='done'][@data-row='3']/@width"), 4 * width);
  EXPECT_EQ(query("string(//*[@class='percent'][@data-row='1'])"), "50%");
  EXPECT_GT(number("//*[@class='percent'][@data-row='1']/@x"), sx + width);
  EXPECT_EQ(query("string(//*[@class='percent'][@data-row='3'])"), "100%");
  // No figure where the row has none.
  EXPECT_EQ(query("count(//*[@class='done'])"), "2");
  EXPECT_EQ(query("count(//*[@class='percent'])"), "2");
}

TEST(CommandLine, AReferenceInOtherLettersFindsTheOneFileOfThatName) {
  ScratchDir dir;
  const std::string file = TableFile(DecisionProfile(), 2, false);
  // The file is named JOB1 but holds the reference JB1, so finding JB1 in the export shows that
  // this file was really read.
  dir.Put("JOB1.ACT", file);
  const Result r = Korveda(dir, "export job1.act --format json");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"reference\": \"JB1\""), std::string::npos);
  // Two files that differ only in case leave the name without a match.
  dir.Put("Job1.ACT", file);
  const Result ambiguous = Korveda(dir, "export job1.act");
  EXPECT_EQ(ambiguous.code, 1);
  EXPECT_EQ(ambiguous.err, "korveda: job1.act: File not found\n");
}

}  // namespace
}  // namespace korveda::testing
