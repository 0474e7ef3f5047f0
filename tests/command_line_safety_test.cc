// The command line where files come from other people: -o never lands on a
// table, nothing of a file reaches a terminal as control bytes, and an
// import names the file it writes. On the real binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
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

// Every entry under the directory, links by where they lead, files by their bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Names keep their leading slash, because the root passed in has no slash at its end:
  // sub/JB1.ACT is entered as "/sub/JB1.ACT". The map orders the entries, so two snapshots compare
  // equal whatever order the directory is read in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().string().substr(root.size());
    // Links are asked about first, because is_directory follows them. A link is recorded by its
    // target text, so a dangling one needs no file behind it, and a link replaced by a plain file
    // shows up as a change.
    if (entry.is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "dir";
    } else {
      entries[name] = ReadFile(entry.path().string());
    }
  }
  return entries;
}

// One row with the same text in its text fields, -12 as its amounts, and the description and key
// texts filled in too, so that a text under test turns up wherever a command may show it. The row
// is rows[1] here, while FileContents counts its rows from 0.
DataSet OneRowTable(const AppProfile& profile, const std::string& text, const std::string& description) {
  DataSet data = TableOf(
      profile, 1, [&](int, std::size_t) { return text; }, [](int, std::size_t) { return -12.0; },
      [&](int, std::size_t) { return utf8::Take(text, 2); });
  data.file_ref = "T";
  data.description = description;
  for (int i = 0; i < profile.key_texts.count; ++i) data.key_texts.push_back(text);
  return data;
}

// Tries each refused target with both spellings of the output option and with two commands, and
// holds the whole directory against a snapshot after each run. The targets that may be written
// come last, since they change the directory.
TEST(CommandLineOutput, NeverReplacesAFileOfTheSuiteOrOneAnotherCopyHolds) {
  ScratchDir dir;
  dir.Put("X.SHD", WriteDataFile(ScheduleProfile(), OneRowTable(ScheduleProfile(), "Dig", "Depot")));
  dir.Put("JB1.ACT", WriteDataFile(DecisionProfile(), OneRowTable(DecisionProfile(), "Go", "Job")));
  dir.Put("JB1.AXT", "the backup");
  dir.Put("JB1.ACT.save", "a rescue file");
  dir.Put("held.csv", "held by another copy");
  dir.Put("other.csv", "replaced");
  ASSERT_EQ(mkdir((dir.path() + "/sub").c_str(), 0755), 0);
  dir.Put("sub/JB1.ACT", "another table");
  ASSERT_EQ(symlink("JB1.ACT", (dir.path() + "/link.csv").c_str()), 0);
  // NEW.REG does not exist, so writing through this link would create a table rather than replace
  // one.
  ASSERT_EQ(symlink("NEW.REG", (dir.path() + "/dangling.csv").c_str()), 0);
  // Two hops: chain.csv leads to sub/hop, whose own target is relative to sub, so the end is
  // sub/NEW.SXD and not NEW.SXD beside the chain. The expected message names that end.
  ASSERT_EQ(symlink("sub/hop", (dir.path() + "/chain.csv").c_str()), 0);
  ASSERT_EQ(symlink("NEW.SXD", (dir.path() + "/sub/hop").c_str()), 0);
  FileSystem files(dir.path());
  FileLock held;
  // Taken before the snapshot, so that whatever the lock leaves in the directory counts in both
  // sides of the comparisons.
  ASSERT_EQ(held.Take(files, "held.csv"), kOk);
  const std::map<std::string, std::string> before = Snapshot(dir.path());

  const std::string suite_file =
      ": a data, backup or rescue file of the suite, which -o never replaces; nothing written";
  struct Case {
    std::string target;
    std::string message;  // after "korveda: " and the target
  };
  // The ending decides, in upper or lower case and whether or not the file exists. A rescue name
  // may carry a number after .save. For a link the message names both the link and the place it
  // leads to.
  const Case cases[] = {
      {"JB1.ACT", suite_file},
      {"jb1.act", suite_file},
      {"JB1.AXT", suite_file},
      {"X.SHD", suite_file},
      {"NEW.ACT", suite_file},
      {"new.reg", suite_file},
      {"NEW.Rxg", suite_file},
      {"NEW.bud", suite_file},
      {"NEW.BXD", suite_file},
      {"NEW.sXd", suite_file},
      {"JB1.ACT.save", suite_file},
      {"JB1.ACT.save.12", suite_file},
      {"NEW.SHD.SAVE.3", suite_file},
      {"sub/JB1.ACT", suite_file},
      {"link.csv", ": leads to ./JB1.ACT" + suite_file},
      {"chain.csv", ": leads to ./sub/NEW.SXD" + suite_file},
      {"dangling.csv", ": leads to ./NEW.REG" + suite_file},
      {"held.csv", ": File access denied (another copy of the program holds it); nothing written"},
  };
  for (const Case& c : cases) {
    for (const std::string command :
         {"export X.SHD --format json -o ", "export X.SHD --format json --output=", "chart X.SHD -o "}) {
      const Result r = Korveda(dir, command + Quote(c.target));
      EXPECT_EQ(r.code, 1) << command << c.target;
      EXPECT_EQ(r.out, "") << command << c.target;
      EXPECT_EQ(r.err, "korveda: " + c.target + c.message + "\n") << command << c.target;
      // The snapshot holds names, link targets and bytes, so a leftover temporary file or an
      // emptied target fails here as well as a replaced one.
      EXPECT_EQ(Snapshot(dir.path()), before) << command << c.target;
    }
  }
  // Any other file is replaced, as sort -o replaces it; a name that only holds an extension inside is no table.
  for (const std::string target : {"other.csv", "X.SHD.csv", "out.svg"}) {
    // other.csv exists already and the other two are created. JSON goes into out.svg as asked: the
    // ending of an ordinary file does not choose the format.
    const Result r = Korveda(dir, "export X.SHD --format json -o " + target);
    EXPECT_EQ(r.code, 0) << target << r.err;
    EXPECT_EQ(dir.Get(target), Korveda(dir, "export X.SHD --format json").out) << target;
  }
  // Once the other copy is gone, its file is an ordinary output again.
  held.Release();
  // Needs the release above: the same name was refused while the lock was held.
  EXPECT_EQ(Korveda(dir, "chart X.SHD -o held.csv").code, 0);
  EXPECT_NE(dir.Get("held.csv").find("<svg"), std::string::npos);
}

// True when no byte of the text would make a terminal do anything but show
// it: no control character but a line end, no DEL, no C1 control, nothing
// that is no UTF-8 character.
::testing::AssertionResult Inert(const std::string& text) {
  // Works character by character, so that the bytes inside a longer character are not taken for
  // controls.
  for (std::string_view c : utf8::Chars(text)) {
    const auto first = static_cast<unsigned char>(c[0]);
    // A well-formed single-byte character is below 0x80, so one test from 0x7F up catches DEL as
    // well as stray bytes such as 0xFF. A carriage return or a tab fails too; the line feed is the
    // one control let through.
    const bool bad_single = c.size() == 1 && ((first < 0x20 && c[0] != '\n') || first >= 0x7F);
    // The C1 controls U+0080 to U+009F are written C2 80 to C2 9F. C2 9B is caught, since 9B is
    // below A0; C2 A0, the no-break space, passes.
    const bool c1 = c.size() == 2 && first == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0;
    if (bad_single || c1)
      return ::testing::AssertionFailure()
             << "byte " << static_cast<int>(first) << " at " << (c.data() - text.data()) << " in: " << text;
  }
  return ::testing::AssertionSuccess();
}

TEST(CommandLineList, ShowsControlCharactersOfNamesAndDescriptionsEscapedAsLsDoes) {
  ScratchDir dir;
  const std::string title_name = "e\x1b]0;title\x07.ACT";
  DataSet decision = OneRowTable(DecisionProfile(), "t", "\x1b[2J\x1b]0;pwn\x07 x");
  // Two characters in a reference of four: it comes back with two blanks in front, as "  A" and
  // the DEL.
  decision.file_ref = "A\x7f";
  dir.Put(title_name, WriteDataFile(DecisionProfile(), decision));
  const std::string line_name = "n\nl.REG";
  // C2 9B is a well-formed control character, while FF is no UTF-8 at all. The text list shows
  // both as octal bytes, but JSON has to replace the second.
  dir.Put(line_name, WriteDataFile(RegisterProfile(), OneRowTable(RegisterProfile(), "t", "a\tb\\c\xc2\x9b\xff")));
  dir.Put("bad\x1b[31m.SHD", "BAD\r\n172\r\n");

  const Result text = Korveda(dir, "list");
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.err, "");
  // Columns are as wide as the escaped text, not the raw name: e\033]0;title\a.ACT takes 19
  // places, so the 15 of bad\033[31m.SHD are followed by 6 blanks. A backslash in the data is
  // doubled, which keeps it apart from an escape.
  EXPECT_EQ(text.out,
            "APPLICATION  FILE                 REF   ROWS  DESCRIPTION                     UPDATED\n"
            "SCHEDULE     bad\\033[31m.SHD      NOT A TABLE: line 2: \"172\" where the row count (a whole number "
            "from 0 to 171) goes\n"
            "DECISION     e\\033]0;title\\a.ACT  "
            "  A\\177     1  \\033[2J\\033]0;pwn\\a x           2025-06-07\n"
            "REGISTER     n\\nl.REG                T     1  a\\tb\\\\c\\302\\233\\377             2025-06-07\n");
  EXPECT_TRUE(Inert(text.out));

  const Result json = Korveda(dir, "list --json");
  EXPECT_EQ(json.code, 0);
  EXPECT_TRUE(Inert(json.out));
  auto list = nlohmann::json::parse(json.out);
  // Stops the test here when the count is wrong, as the lines below index into the list.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["file"], "bad\x1b[31m.SHD");
  EXPECT_NE(json.out.find("bad\\u001b[31m.SHD"), std::string::npos) << json.out;
  // Drops the file that is no table, so that the two tables move to places 0 and 1.
  list.erase(0);
  // The values themselves are kept; only their spelling in the document is escaped.
  EXPECT_EQ(list[0]["file"], title_name);
  EXPECT_EQ(list[0]["reference"], "  A\x7f");
  EXPECT_EQ(list[0]["description"], "\x1b[2J\x1b]0;pwn\x07 x");
  EXPECT_EQ(list[1]["file"], line_name);
  // FF comes back as EF BF BD, the replacement character U+FFFD; the tab, the backslash and C2 9B
  // come back unchanged.
  EXPECT_EQ(list[1]["description"], "a\tb\\c\xc2\x9b\xef\xbf\xbd");
  EXPECT_NE(json.out.find("\\u001b]0;title\\u0007"), std::string::npos) << json.out;
  // JSON does not require DEL or the C1 controls to be escaped, so parsing alone would not show
  // whether they were; the raw output is searched instead.
  EXPECT_NE(json.out.find("A\\u007f"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\\u009b"), std::string::npos) << json.out;
}

// The bytes a terminal receives from the program run with these arguments in
// the directory, its standard output and standard error on that terminal.
std::string OnATerminal(const std::string& dir, const std::vector<std::string>& arguments, int* code) {
  // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal, and O_CLOEXEC
  // keeps the master side out of the program that is started.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return {};
  }
  const std::string terminal = ptsname(master);
  std::vector<std::string> words{KORVEDA_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must not change from here until execv.
  // The list ends in a null pointer, as execv requires.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A new session, so that the child is no longer tied to the terminal the tests were started
    // from.
    setsid();
    const int fd = open(terminal.c_str(), O_RDWR);
    const int none = open("/dev/null", O_RDONLY);
    // Input comes from /dev/null, so a program that reads finds the end at once instead of waiting
    // for keys. A failed set-up ends with 126 and a failed start with 127, neither of which the
    // tests expect.
    if (fd < 0 || none < 0 || dup2(none, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    // Reading goes on to the end before the child is waited for: a program with more output than
    // the terminal buffers would otherwise block in its write while the test waited for it to
    // finish.
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed its side
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return bytes;
}

TEST(CommandLineTerminal, NoCommandHandsAFilesControlBytesToATerminal) {
  ScratchDir dir;
  const std::string hostile = "\x1b]0;x\x07\x1b[2J\t\x7f\xc2\x9b";
  dir.Put("T.SHD", WriteDataFile(ScheduleProfile(), OneRowTable(ScheduleProfile(), hostile, hostile)));
  dir.Put("T.ACT", WriteDataFile(DecisionProfile(), OneRowTable(DecisionProfile(), hostile, hostile)));
  dir.Put("bad.csv", "Reqn,Goods,Supplier,Order,Est,Bud,Val,Rev\r\nR,g,s,o," + hostile + ",1,2,3\r\n");
  const std::vector<std::vector<std::string>> runs = {
      {"export", "T.ACT"},
      {"export", "T.SHD", "--format", "json"},
      {"export", "T.ACT", "--format", "json"},
      {"print", "T.SHD"},
      {"print", "T.SHD", "--full"},
      {"print", "T.ACT"},
      {"chart", "T.SHD"},
      {"list"},
      {"import", "bad.csv", "--to", "N.BUD"},
      {"export", hostile + ".ACT"},
  };
  for (const std::vector<std::string>& run : runs) {
    int code = -1;
    std::string shown = OnATerminal(dir.path(), run, &code);
    std::string what;
    for (const std::string& word : run) what += word + " ";
    // The terminal's own line discipline makes every line feed CR LF.
    for (std::size_t pos; (pos = shown.find("\r\n")) != std::string::npos;) shown.replace(pos, 2, "\n");
    EXPECT_TRUE(Inert(shown)) << what;
    // The text is there, escaped (JSON in its own escapes; the chart draws what SVG cannot hold as U+FFFD).
    if (run[0] != "chart") {
      const bool json = run.size() > 3 && run[3] == "json";
      // A print-out holds a field's control bytes as '?' already, as its job does.
      const char* text = run[0] == "print" ? "?]0;x??[2J???" : json ? "\\u001b]0;x" : "\\033]0;x";
      EXPECT_NE(shown.find(text), std::string::npos) << what << ": " << shown;
    }
    EXPECT_EQ(code, run[0] == "import" || run.back() == hostile + ".ACT" ? 1 : 0) << what << ": " << shown;
    // What holds no control byte (JSON, the list) reaches a terminal as it reaches a pipe.
    if (run[0] == "list" || run.back() == "json") {
      std::string arguments;
      for (const std::string& word : run) arguments += Quote(word) + " ";
      EXPECT_EQ(shown, Korveda(dir, arguments).out) << what;
    }
  }
  // Into a pipe or a file the bytes stay as the file holds them.
  const Result piped = Korveda(dir, "export T.ACT");
  EXPECT_NE(piped.out.find(hostile), std::string::npos);
}

TEST(CommandLineCsv, AFormulaTextGetsAQuoteAmountsStayNumbersAndJsonIsUnchanged) {
  ScratchDir dir;
  DataSet data = OneRowTable(BudgetProfile(), "x", "");
  // One text for each of the leading characters -, =, @ and +, at which a spreadsheet may take a
  // cell for a formula.
  data.rows[1].text = {"-R1", "=HYPERLINK(\"h\",1)", "@SUM(A1)", "+1"};
  data.rows[1].amount = {-1500, 2, -3, 0};
  dir.Put("B.BUD", WriteDataFile(BudgetProfile(), data));
  const Result csv = Korveda(dir, "export B.BUD");
  ASSERT_EQ(csv.code, 0) << csv.err;
  // The single quote goes in before the CSV quoting, so it stands inside the double quotes of the
  // second field. The amount -1500 also begins with a minus but gets no quote, because it is a
  // number.
  EXPECT_EQ(csv.out,
            "reqn,goods,supplier,order,est,bud,val,rev\n"
            "'-R1,\"'=HYPERLINK(\"\"h\"\",1)\",'@SUM(A1),'+1,-1500,2,-3,0\n");
  const auto json = nlohmann::json::parse(Korveda(dir, "export B.BUD --format json").out);
  EXPECT_EQ(json["rows"][0]["goods"], "=HYPERLINK(\"h\",1)");
  EXPECT_EQ(json["rows"][0]["reqn"], "-R1");
  // The import takes the quote away again: the same rows come back.
  dir.Put("b.csv", csv.out);
  const Result imported = Korveda(dir, "import b.csv --to B2.BUD");
  ASSERT_EQ(imported.code, 0) << imported.err;
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(BudgetProfile(), dir.Get("B2.BUD"), contents));
  ASSERT_EQ(contents.row_count, 1);
  // Padded as the screens pad them.
  EXPECT_EQ(contents.rows[0].text, (std::vector<std::string>{"-R1  ", "=HYPERLINK(\"h\",1) ", "@SUM(A1)  ", "+1    "}));
  // Read from the rebuilt table and compared with the amounts first set, so the whole way through
  // CSV and back is covered.
  EXPECT_EQ(contents.rows[0].amount, data.rows[1].amount);
}

TEST(CommandLineImport, TheTableIsNamedByTheFileItGoesTo) {
  ScratchDir dir;
  DataSet data = OneRowTable(DecisionProfile(), "t", "From HSE1");
  data.file_ref = "HSE1";
  dir.Put("HSE1.ACT", WriteDataFile(DecisionProfile(), data));
  // Both inputs come from a table whose reference is HSE1, so a reference carried over from the
  // source instead of taken from the target name would show.
  dir.Put("in.json", Korveda(dir, "export HSE1.ACT --format json").out);
  dir.Put("in.csv", Korveda(dir, "export HSE1.ACT").out);
  const std::string hse1 = dir.Get("HSE1.ACT");
  struct Case {
    std::string arguments;
    std::string file;       // written, or "" when refused
    std::string reference;  // the written file's, or the refusal's message
  };
  // The name without its ending becomes the reference, set to the right in four places: C gives
  // three blanks and C. Four accented letters are eight bytes but four characters, so they fit.
  // --ref replaces a name that fits, as in R.ACT, but neither it nor --cut lets a longer name such
  // as HSE12 through.
  const Case cases[] = {
      {"import in.json --to COPY.ACT", "COPY.ACT", "COPY"},
      {"import - --to PIPE.ACT < in.json", "PIPE.ACT", "PIPE"},
      {"import in.csv --to C.ACT", "C.ACT", "   C"},
      {"import in.json --to R.ACT --ref XY", "R.ACT", "  XY"},
      {"import in.json --to \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.ACT", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.ACT",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"import in.json --to LONGNAME.ACT", "",
       "korveda: LONGNAME.ACT: the reference \"LONGNAME\" has 8 characters where a reference holds 4; nothing "
       "written\n"},
      {"import in.csv --to HSE12.ACT --cut", "",
       "korveda: HSE12.ACT: the reference \"HSE12\" has 5 characters where a reference holds 4; nothing written\n"},
      {"import in.json --to HSE12.ACT --ref HSE1", "",
       "korveda: HSE12.ACT: the reference \"HSE12\" has 5 characters where a reference holds 4; nothing written\n"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, since the earlier imports have added files.
    const auto names_before = dir.Names();
    const Result r = Korveda(dir, c.arguments);
    if (c.file.empty()) {
      EXPECT_EQ(r.code, 1) << c.arguments;
      EXPECT_EQ(r.err, c.reference) << c.arguments;
      EXPECT_EQ(dir.Names(), names_before) << c.arguments;
      continue;
    }
    ASSERT_EQ(r.code, 0) << c.arguments << r.err;
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get(c.file), contents)) << c.arguments;
    EXPECT_EQ(contents.file_ref, c.reference) << c.arguments;
    // The row itself must arrive as well as the name; at() makes a table without rows fail instead
    // of reading past the end.
    EXPECT_EQ(contents.rows.at(0).text[1], utf8::PadTo("t", 43)) << c.arguments;
  }
  // The source table is unchanged after all the imports, the refused one with --ref HSE1 included.
  EXPECT_EQ(dir.Get("HSE1.ACT"), hse1);
}

}  // namespace
}  // namespace korveda::testing
