// The merge driver, the textconv, git-setup, log and show on the real binary,
// and with the real git in scratch repositories.
#include <gtest/gtest.h>

#include <functional>

#include "command_line_run.h"
#include "files/file_system.h"
#include "git_table_rows.h"
#include "text.h"

namespace korveda::testing {
namespace {

// Every line of the bytes ends with CR LF.
bool CrLfOnly(const std::string& bytes) {
  // A line feed at index 0 or after anything but a carriage return fails the check. A carriage
  // return with no line feed after it is not looked for, so "A\rB\r\n" passes.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  // Empty bytes fail, and so does a last line with no line end, so a merge that left its result
  // file empty or cut short cannot pass here.
  return !bytes.empty() && bytes.back() == '\n';
}

// Drops every carriage return, not just those before a line feed. It makes the versions an editor
// would have saved for the merge cases with `lf` set.
std::string LfOnly(std::string bytes) {
  std::string out;
  for (const char c : bytes)
    if (c != '\r') out += c;
  return out;
}

// The file reads as a load reads it, and `korveda export` takes it.
void ExpectLoadsAndExports(const ScratchDir& dir, const AppProfile& profile, const std::string& name,
                           const std::string& label) {
  // Two separate readers must agree: the load in this process, which is told the profile, and the
  // real binary, which is given only the file's name.
  FileSystem files(dir.path());
  EXPECT_EQ(LoadDataFile(files, profile, name).code(), kOk) << label;
  const Result exported = Korveda(dir, "export " + name + " --format json");
  EXPECT_EQ(exported.code, 0) << label << ": " << exported.err;
}

// A final line feed adds no empty line, so "a\nb\n" gives two lines, while an empty line in the
// middle is kept. A last line without a line feed counts too: `end` becomes the size and the next
// `pos` lies past it. The log tests rely on this to count commits.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0, end; pos < text.size(); pos = end + 1) {
    end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
  }
  return lines;
}

// The fields are filled by position in MergeCases, so their order here must match the order there.
// `profile` is a reference and needs an object that outlives the case.
struct MergeCase {
  const char* name;
  const AppProfile& profile;
  // `expected` holds the rows as they are built, without padding; the test pads them before it
  // compares, since a merge writes padded texts.
  FileContents base, ours, theirs, expected;
  int code;
  /// What standard error names (the rows of a conflict); empty for a clean merge.
  std::string message;
  /// Line ends the versions are given with: CR LF (the program's) or LF (an editor's).
  bool lf = false;
  // The base is then written as an empty file, and `base` itself is not used.
  bool missing_base = false;
};

std::vector<MergeCase> MergeCases() {
  const AppProfile& decision = DecisionProfile();
  const AppProfile& reg = RegisterProfile();
  const AppProfile& schedule = ScheduleProfile();
  const AppProfile& budget = BudgetProfile();
  // Short forms for a row of each application, known by its reference. They capture the profiles
  // by reference, so they may be used only inside this function.
  auto d = [&](const std::string& ref) { return RowOf(decision, ref); };
  auto r = [&](const std::string& ref) { return RowOf(reg, ref); };
  auto s = [&](const std::string& ref) { return RowOf(schedule, ref); };
  auto b = [&](const std::string& ref) { return RowOf(budget, ref); };
  auto table = [](const AppProfile& profile, std::vector<Row> rows, const std::string& description = "Site works") {
    return TableWith(profile, std::move(rows), description);
  };
  // Each side alone fits in the table: 100 shared rows and 50 of its own make 150. Merged they
  // would be 100 + 50 + 50 = 200, over the 180 the message names, so the case fails on the sum and
  // not on either version.
  std::vector<Row> hundred, ours_more, theirs_more;
  for (int i = 1; i <= 100; ++i) hundred.push_back(d(std::to_string(i)));
  ours_more = theirs_more = hundred;
  for (int i = 1; i <= 50; ++i) {
    ours_more.push_back(d("B" + std::to_string(i)));
    theirs_more.push_back(d("C" + std::to_string(i)));
  }
  // Differs from the plain one-row SCHEDULE table in its first key text alone, so the case shows
  // that a change outside the rows is carried over from theirs.
  FileContents schedule_keys = table(schedule, {s("S1")});
  schedule_keys.key_texts[0] = "Piling";
  // The expected tables fix the rules of a merge. Rows added at the same place come ours first,
  // then theirs. Changes to different fields, cells or amounts of one row join into one row.
  // Different changes to the same field keep both rows, ours above theirs, with code 1. A changed
  // row wins over its deletion, and a description edited on both sides stays as ours, both also
  // with code 1.
  return {
      {"DECISION: both add at the end", decision, table(decision, {d("A1"), d("A2")}),
       table(decision, {d("A1"), d("A2"), d("A3")}), table(decision, {d("A1"), d("A2"), d("A4")}),
       table(decision, {d("A1"), d("A2"), d("A3"), d("A4")}), 0, ""},
      {"REGISTER: both add in the middle", reg, table(reg, {r("D1"), r("D2")}), table(reg, {r("D1"), r("X1"), r("D2")}),
       table(reg, {r("D1"), r("Y1"), r("D2")}), table(reg, {r("D1"), r("X1"), r("Y1"), r("D2")}), 0, ""},
      {"DECISION: one deletes what the other changed", decision, table(decision, {d("A1"), d("A2"), d("A3")}),
       table(decision, {d("A1"), d("A3")}), table(decision, {d("A1"), WithText(d("A2"), 2, "PM"), d("A3")}),
       table(decision, {d("A1"), WithText(d("A2"), 2, "PM"), d("A3")}), 1,
       "row 2 (changed in theirs, deleted in ours)"},
      {"REGISTER: both change one field alike", reg, table(reg, {r("D1"), r("D2")}),
       table(reg, {r("D1"), WithText(r("D2"), 2, "B")}), table(reg, {r("D1"), WithText(r("D2"), 2, "B")}),
       table(reg, {r("D1"), WithText(r("D2"), 2, "B")}), 0, ""},
      {"DECISION: both change one field differently", decision, table(decision, {d("A1"), d("A2")}),
       table(decision, {WithText(d("A1"), 2, "PM"), d("A2")}), table(decision, {WithText(d("A1"), 2, "QS"), d("A2")}),
       table(decision, {WithText(d("A1"), 2, "PM"), WithText(d("A1"), 2, "QS"), d("A2")}), 1,
       "rows 1-2 (changed on both sides: ours, then theirs)"},
      {"SCHEDULE: both change different cells of one row", schedule, table(schedule, {s("S1"), s("S2")}),
       table(schedule, {WithCell(s("S1"), 5, "AB"), s("S2")}), table(schedule, {WithCell(s("S1"), 30, "CD"), s("S2")}),
       table(schedule, {WithCell(WithCell(s("S1"), 5, "AB"), 30, "CD"), s("S2")}), 0, ""},
      {"SCHEDULE: a key text changed on one side", schedule, table(schedule, {s("S1")}), table(schedule, {s("S1")}),
       schedule_keys, schedule_keys, 0, ""},
      {"BUDGET: both change amounts of one row", budget, table(budget, {b("B1"), b("B2")}),
       table(budget, {WithAmount(b("B1"), 0, 250), b("B2")}), table(budget, {WithAmount(b("B1"), 3, 75), b("B2")}),
       table(budget, {WithAmount(WithAmount(b("B1"), 0, 250), 3, 75), b("B2")}), 0, ""},
      {"BUDGET: both change one amount differently", budget, table(budget, {b("B1")}),
       table(budget, {WithAmount(b("B1"), 1, 250)}), table(budget, {WithAmount(b("B1"), 1, 260)}),
       table(budget, {WithAmount(b("B1"), 1, 250), WithAmount(b("B1"), 1, 260)}), 1, "rows 1-2"},
      {"REGISTER: both edit the description", reg, table(reg, {r("D1")}), table(reg, {r("D1")}, "Drawings"),
       table(reg, {r("D1")}, "Drawing register"), table(reg, {r("D1")}, "Drawings"), 1, "the description"},
      {"DECISION: over capacity keeps ours", decision, table(decision, hundred), table(decision, ours_more),
       table(decision, theirs_more), table(decision, ours_more), 1, "the merge holds 200 rows, more than the 180"},
      {"DECISION: versions with LF line ends", decision, table(decision, {d("A1")}),
       table(decision, {d("A1"), d("A2")}), table(decision, {WithText(d("A1"), 4, "Y")}),
       table(decision, {WithText(d("A1"), 4, "Y"), d("A2")}), 0, "", true},
      {"REGISTER: no base, the file added on both sides",
       reg,
       {},
       table(reg, {r("D1"), r("D2")}),
       table(reg, {r("D1"), r("D3")}),
       table(reg, {r("D1"), r("D2"), r("D3")}),
       0,
       "",
       false,
       true},
  };
}

TEST(MergeDriver, MergesTheCasesOfEveryApplicationIntoTablesThatLoad) {
  for (const MergeCase& c : MergeCases()) {
    ScratchDir dir;
    auto file = [&](const FileContents& contents) {
      // Only the versions going in lose their carriage returns. The result is held to CR LF in
      // every case, so a merge of LF files must also restore the line ends.
      const std::string bytes = FileOf(c.profile, contents);
      return c.lf ? LfOnly(bytes) : bytes;
    };
    // git's own names for the three versions: no extension; PATH names the table.
    dir.Put(".merge_file_base", c.missing_base ? std::string() : file(c.base));
    dir.Put(".merge_file_ours", file(c.ours));
    dir.Put(".merge_file_theirs", file(c.theirs));
    // No file of this name exists while the merge runs. The name serves to tell the application by
    // its extension and to appear in the messages.
    const std::string table = "JOB1" + std::string(c.profile.data_extension);
    const Result merged = Korveda(dir, "merge -- .merge_file_base .merge_file_ours .merge_file_theirs " + table);
    EXPECT_EQ(merged.code, c.code) << c.name << ": " << merged.err;
    // The merge writes its result over the ours file, which is where git looks for it after a
    // merge driver ends.
    const std::string result = dir.Get(".merge_file_ours");
    // A comparison to the byte, for conflicts as well as clean merges: row order, padding,
    // description and key texts all count.
    EXPECT_EQ(result, FileOf(c.profile, Padded(c.profile, c.expected))) << c.name;
    EXPECT_TRUE(CrLfOnly(result)) << c.name;
    // A clean merge must print nothing at all to standard error. A conflict must name both the
    // rows and the table, as someone merging many files needs to know which one it was.
    if (c.message.empty()) {
      EXPECT_EQ(merged.err, "") << c.name;
    } else {
      EXPECT_NE(merged.err.find(c.message), std::string::npos) << c.name << ": " << merged.err;
      EXPECT_NE(merged.err.find(table), std::string::npos) << c.name << ": " << merged.err;
    }
    // The result gets the table's real name first, because the export command is given nothing
    // else to find its application by.
    dir.Put(table, result);
    ExpectLoadsAndExports(dir, c.profile, table, c.name);
  }
}

TEST(MergeDriver, RefusesVersionsThatAreNoTableAndLeavesOursAsItWas) {
  ScratchDir dir;
  const AppProfile& decision = DecisionProfile();
  // Base and ours are the same bytes, so a merge that went ahead would take whatever theirs holds.
  // That makes the later check that ours is unchanged a telling one.
  const std::string ours = FileOf(decision, TableWith(decision, {RowOf(decision, "A1")}));
  dir.Put("base", ours);
  dir.Put("ours", ours);
  dir.Put("theirs", "<<<<<<< not a table\r\n");
  const Result refused = Korveda(dir, "merge base ours theirs JOB1.ACT");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("theirs (theirs) is not a DECISION data file: line 2"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.Get("ours"), ours);
  // DECISION and REGISTER files have the same shape: without PATH only an extension tells them apart.
  dir.Put("theirs", ours);
  // All three versions are now good tables, so the refusal can only come from not knowing the
  // application.
  const Result unknown = Korveda(dir, "merge base ours theirs");
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("give the table's file name"), std::string::npos) << unknown.err;
}

TEST(TextConv, ShowsEachRowAsOneLineWithItsNumberAndPlainValues) {
  ScratchDir dir;
  const AppProfile& schedule = ScheduleProfile();
  // Cell 35 gets an escape byte and a bracket, which a terminal would act on. The output must show
  // it as the text \033[ under the column 9: a to z stand for cells 0 to 25, and 0 to 9 for cells
  // 26 to 35.
  FileContents contents = TableWith(schedule, {RowOf(schedule, "S1"), WithCell(RowOf(schedule, "S2"), 35, "\x1b[")});
  // The blanks at the end of this text and of the key text below must not show in the output. Key
  // texts count from 0 here and from 1 in the output, so index 1 appears as key 2.
  contents.rows[0].text[3] = "50 ";
  contents.key_texts[1] = "Piling     ";
  dir.Put("JOB1.SHD", FileOf(schedule, contents));
  const Result text = Korveda(dir, "diff JOB1.SHD");
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(
      text.out,
      "SCHEDULE JOB1: row | ref | description | by | percent | grid\n"
      "   1 | S1 | Item S1 |  | 50 | a=XX\n"
      "   2 | S2 | Item S2 |  |  | a=XX 9=\\033[\n"
      "description: Site works\n"
      "updated: 2027-01-04\n"
      "key 1:\nkey 2: Piling\nkey 3:\nkey 4:\nkey 5:\nkey 6:\nkey 7:\nkey 8:\nkey 9:\nkey 10:\nkey 11:\nkey 12:\n");
  const AppProfile& budget = BudgetProfile();
  // The amount -12.5 must show as -13: it is rounded to a whole number, not cut off to -12. The
  // other three amounts keep the 100 that RowOf gives them.
  dir.Put("JOB1.BUD", FileOf(budget, TableWith(budget, {WithAmount(RowOf(budget, "B1"), 2, -12.5)})));
  EXPECT_NE(Korveda(dir, "diff JOB1.BUD").out.find("   1 | B1 | Item B1 |  |  | 100 | 100 | -13 | 100\n"),
            std::string::npos);
}

// A scratch repository with git's user settings and nothing from the machine's own.
class GitRepo {
 public:
  GitRepo() {
    // Must be set before the first call of Git, which puts this path at the front of its command.
    git_ = DebianTool("git", "git");
    Git("init -q -b main");
  }
  const ScratchDir& dir() const { return dir_; }
  // `arguments` goes into the shell command as it stands, so callers quote names and may chain
  // commands with &&. The braces make 2>&1 cover the whole chain, which is how a merge driver's
  // messages reach the returned text. Only the author date is fixed; commits keep the real time as
  // their committer date.
  std::string Git(const std::string& arguments, int* status = nullptr) const {
    return Shell("cd " + Quote(dir_.path()) +
                     " && export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME='a new user' "
                     "GIT_AUTHOR_EMAIL=user@example.com GIT_COMMITTER_NAME='a new user' "
                     "GIT_COMMITTER_EMAIL=user@example.com GIT_AUTHOR_DATE='2027-01-04T10:00:00' && { " +
                     Quote(git_) + " " + arguments + "; } 2>&1",
                 status);
  }
  // Stages everything in the directory, so the first commit after git-setup also takes in
  // .gitattributes and .gitignore. A failed assertion here leaves only this helper, and the test
  // that called it runs on.
  void Commit(const std::string& name, const std::string& bytes, const std::string& subject) const {
    dir_.Put(name, bytes);
    int status = -1;
    const std::string out = Git("add -A && git commit -q -m " + Quote(subject), &status);
    ASSERT_EQ(status, 0) << out;
  }

 private:
  ScratchDir dir_;
  std::string git_;
};

const AppProfile& Decision() { return DecisionProfile(); }
Row A(const std::string& ref) { return RowOf(Decision(), ref); }
std::string DecisionFile(std::vector<Row> rows) { return FileOf(Decision(), TableWith(Decision(), std::move(rows))); }
// The same table as a copy saves it once its page has shown every row: each
// text padded to its width. A merge writes its result so.
std::string ShownDecisionFile(std::vector<Row> rows) {
  return FileOf(Decision(), Padded(Decision(), TableWith(Decision(), std::move(rows))));
}
// Fields 4 and 5 are the done and when columns, as the header that `show` prints confirms. The row
// is taken by value, so the caller's own stays as it was.
Row Done(Row row) { return WithText(WithText(std::move(row), 4, "Y"), 5, "31/01/27"); }

TEST(GitMerge, TwoBranchesMergeThroughTheConfiguredDriverAndLogShowsRows) {
  GitRepo repo;
  // Comes before any commit, so that both branches carry the attributes that send *.ACT files to
  // the driver.
  const Result setup = Korveda(repo.dir(), "git-setup --apply");
  ASSERT_EQ(setup.code, 0) << setup.err;
  EXPECT_NE(repo.dir().Get(".gitattributes").find("*.ACT merge=korveda diff=korveda\n"), std::string::npos);
  EXPECT_NE(repo.dir().Get(".gitignore").find(".*.ACT.lock\n"), std::string::npos);
  // git fills in the base, ours, theirs and the path in the repository, the same order in which
  // the MergeDriver tests pass them by hand.
  EXPECT_NE(repo.Git("config --local merge.korveda.driver").find(" merge -- %O %A %B %P"), std::string::npos);
  repo.Commit("JOB1.ACT", DecisionFile({A("A1"), A("A2")}), "Actions");
  repo.Git("checkout -q -b site");
  // One side saved after its page showed the rows, the other not: rows that
  // differ only in the blanks a page pads fields with are the same rows.
  repo.Commit("JOB1.ACT", ShownDecisionFile({A("A1"), A("A2"), A("A3")}), "Add A3");
  repo.Git("checkout -q main");
  repo.Commit("JOB1.ACT", DecisionFile({Done(A("A1")), A("A2"), A("A4")}), "A1 done, A4");
  int status = -1;
  const std::string merge = repo.Git("merge -q --no-edit site", &status);
  ASSERT_EQ(status, 0) << merge;
  // The merge runs on main, so main is ours and its A4 comes before A3 from site. The result is
  // padded although main's own version was not.
  EXPECT_EQ(repo.dir().Get("JOB1.ACT"), ShownDecisionFile({Done(A("A1")), A("A2"), A("A4"), A("A3")}));
  // The textconv: the changed row is one line with its number.
  const std::string patch = repo.Git("log -p -1 --format= HEAD^");
  EXPECT_NE(patch.find("\n-   1 | A1 | Item A1 |  |  |  |\n+   1 | A1 | Item A1 |  |  | Y | 31/01/27\n"),
            std::string::npos)
      << patch;
  const Result log = Korveda(repo.dir(), "log JOB1.ACT");
  EXPECT_EQ(log.code, 0) << log.err;
  const std::vector<std::string> lines = LinesOf(log.out);
  // One line for each commit, newest first: the merge, main's change, site's change and the first
  // commit. The second line reads +1 -0 ~1 for A4 added and A1 changed; the last reads +2 -0 ~0,
  // as both rows are new there.
  ASSERT_EQ(lines.size(), 4u) << log.out;
  EXPECT_NE(lines[1].find("  2027-01-04  a new user  A1 done, A4  +1 -0 ~1"), std::string::npos) << log.out;
  EXPECT_NE(lines[3].find("  Actions  +2 -0 ~0"), std::string::npos) << log.out;
  // The commit before the tip of site is the first one, so neither A3 nor the done mark on A1 may
  // appear.
  const Result show = Korveda(repo.dir(), "show JOB1.ACT@site~1");
  EXPECT_EQ(show.code, 0) << show.err;
  EXPECT_EQ(show.out, "ref,task,for,by,done,when\nA1,Item A1,,,,\nA2,Item A2,,,,\n");
}

TEST(GitMerge, AConflictIsMarkedByGitAndTheFileStillLoads) {
  GitRepo repo;
  ASSERT_EQ(Korveda(repo.dir(), "git-setup --apply").code, 0);
  repo.Commit("JOB1.ACT", DecisionFile({A("A1")}), "Actions");
  repo.Git("checkout -q -b site");
  repo.Commit("JOB1.ACT", DecisionFile({WithText(A("A1"), 2, "QS")}), "For QS");
  repo.Git("checkout -q main");
  repo.Commit("JOB1.ACT", DecisionFile({WithText(A("A1"), 2, "PM")}), "For PM");
  int status = -1;
  const std::string merge = repo.Git("merge --no-edit site", &status);
  EXPECT_NE(status, 0) << merge;
  EXPECT_NE(merge.find("JOB1.ACT: conflict: rows 1-2 (changed on both sides: ours, then theirs)"), std::string::npos)
      << merge;
  // UU is git's mark for a file changed on both sides and not yet resolved. It comes from the
  // driver's exit code, as the file itself holds no conflict markers.
  EXPECT_NE(repo.Git("status --porcelain").find("UU JOB1.ACT"), std::string::npos);
  // Both versions of the row stand in the table as ordinary rows, ours first, so the file can be
  // opened and the unwanted row deleted there.
  EXPECT_EQ(repo.dir().Get("JOB1.ACT"), ShownDecisionFile({WithText(A("A1"), 2, "PM"), WithText(A("A1"), 2, "QS")}));
  ExpectLoadsAndExports(repo.dir(), Decision(), "JOB1.ACT", "conflict");
}

TEST(GitSetup, AddsToWhatIsThereAndOnlyOnce) {
  ScratchDir dir;
  // Has no line end on purpose: the added block must start on a new line and not run on from the
  // user's last one.
  dir.Put(".gitattributes", "*.pdf binary");
  dir.Put(".gitignore", "build/\n*.AXT\n");
  const Result first = Korveda(dir, "git-setup");
  EXPECT_EQ(first.code, 0) << first.err;
  // Printed for the user to run: nothing is set without a repository or --apply.
  EXPECT_NE(first.out.find("git config merge.korveda.driver '"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("git config diff.korveda.textconv '"), std::string::npos) << first.out;
  const std::string attributes = dir.Get(".gitattributes");
  // `rfind` from position 0 can match only at the start, so this checks that the user's own lines
  // still come first and unchanged.
  EXPECT_EQ(attributes.rfind("*.pdf binary\n# KORVEDA", 0), 0u) << attributes;
  const std::string ignored = dir.Get(".gitignore");
  EXPECT_EQ(ignored.rfind("build/\n*.AXT\n# KORVEDA", 0), 0u) << ignored;
  // The user's own *.AXT starts at index 7, after the seven bytes of "build/\n". A search from 8
  // passes over it and would find only a second one.
  EXPECT_EQ(ignored.find("*.AXT", 8), std::string::npos) << ignored;
  EXPECT_EQ(Korveda(dir, "git-setup").code, 0);
  EXPECT_EQ(dir.Get(".gitattributes"), attributes);
  EXPECT_EQ(dir.Get(".gitignore"), ignored);
}

TEST(GitHistory, OutsideARepositorySaysSoAndStrangeNamesStayNames) {
  DebianTool("git", "git");
  ScratchDir outside;
  outside.Put("JOB1.ACT", DecisionFile({A("A1")}));
  // Each of these needs a repository, unlike git-setup without --apply, which works in a plain
  // directory.
  for (const std::string command : {"log JOB1.ACT", "show JOB1.ACT@HEAD", "git-setup --apply"}) {
    const Result result = Korveda(outside, command);
    EXPECT_EQ(result.code, 1) << command;
    EXPECT_NE(result.err.find("is not in a git repository"), std::string::npos) << command << ": " << result.err;
  }
  GitRepo repo;
  // A name git would read as an option or as pathspec magic.
  repo.Commit("-x.ACT", DecisionFile({A("A1")}), "Odd name");
  repo.Commit(":(top).ACT", DecisionFile({A("A1"), A("A2")}), "Magic name");
  const Result log = Korveda(repo.dir(), "log -- -x.ACT");
  EXPECT_EQ(log.code, 0) << log.err;
  // One commit touched this file, so one line is right. Had git read the name as an option, the
  // count or the exit code would differ.
  EXPECT_EQ(LinesOf(log.out).size(), 1u) << log.out;
  // The quotes keep the shell from reading the parentheses. As pathspec magic the name would mean
  // a file called .ACT at the top of the repository, which has no history.
  const Result magic = Korveda(repo.dir(), "log ':(top).ACT'");
  EXPECT_EQ(LinesOf(magic.out).size(), 1u) << magic.out;
  EXPECT_NE(magic.out.find("Magic name  +2 -0 ~0"), std::string::npos) << magic.out;
  // Read as an option, this revision would make git write its output to a file named x, so the
  // test checks both for the error and that no such file appeared.
  const Result option = Korveda(repo.dir(), "show -- JOB1.ACT@--output=x");
  EXPECT_EQ(option.code, 1);
  EXPECT_FALSE(repo.dir().Has("x"));
}

}  // namespace
}  // namespace korveda::testing
