// What every application's print menu tells the printer besides the bytes:
// the job's title and condensed print, and how a job that fails is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/suite_apps.h"
#include "harness.h"
#include "table/data_file.h"
#include "table/table.h"

namespace korveda::testing {
namespace {

TEST(PrintJob, EveryPrintOutHasItsTitleCondensedOnlyForFullAndEndsAtItsFormFeed) {
  struct Job {
    const char* title;
    bool condensed;
    const char* starts;
  };
  struct Case {
    const char* keys;
    std::vector<Job> jobs;
  };
  const Case cases[] = {
      {"D PT", {{"KORVEDA DECISION None", false, "DECISION\r\n"}}},
      // The reference as held is blank-padded to four: the title has it trimmed.
      {"D FLAB<ret> nPT", {{"KORVEDA DECISION AB", false, "DECISION\r\n"}}},
      {"R PT", {{"KORVEDA REGISTER None", false, "REGISTER\r\n"}}},
      {"S PT", {{"KORVEDA SCHEDULE None", false, "SCHEDULE\r\n"}}},
      {"S PF", {{"KORVEDA SCHEDULE None", true, "\x0f\r\nSCHEDULE\r\n"}}},
      // A key that is no choice ends the page, but a sheet with nothing on it is not sent.
      {"S PX", {}},
      {"S PXPT", {{"KORVEDA SCHEDULE None", false, "SCHEDULE\r\n"}}},
      {"S PFPT", {{"KORVEDA SCHEDULE None", true, "\x0f\r\n"}, {"KORVEDA SCHEDULE None", false, "SCHEDULE\r\n"}}},
      {"B PT", {{"KORVEDA BUDGET None", false, "BUDGET\r\n"}}},
      {"B PX", {{"KORVEDA BUDGET None", false, "\r\n\r\n    TOTALS:\r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s;
    s.dir().Put("AB.ACT", CrLf({"  AB", "  0", "", "22", "12", "2026"}));
    s.Run(c.keys);
    ASSERT_EQ(s.printer().jobs().size(), c.jobs.size());
    ASSERT_EQ(s.printer().descriptions().size(), c.jobs.size());
    for (std::size_t i = 0; i < c.jobs.size(); ++i) {
      const std::string& bytes = s.printer().jobs()[i];
      const PrintJob expected{c.jobs[i].title, c.jobs[i].condensed};
      EXPECT_EQ(s.printer().descriptions()[i], expected) << i;
      EXPECT_EQ(bytes.substr(0, std::string(c.jobs[i].starts).size()), c.jobs[i].starts) << i;
      // Nothing after the closing form feed, which would start an empty sheet.
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(bytes.back(), '\f') << i;
      EXPECT_EQ(bytes.find("\x12"), c.jobs[i].condensed ? bytes.size() - 3 : std::string::npos) << i;
    }
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
  }
}

TEST(PrintJob, AFailedJobShowsTheReasonOnUpToTwoLinesBrokenBetweenWords) {
  struct Case {
    const char* what;
    std::string reason;
    std::vector<std::string> shown;  // screen rows 22 on
  };
  const std::string forty_one = "lp: Destination \"office\" is not accepting";
  ASSERT_EQ(forty_one.size(), 41u);
  const std::string long_word(50, 'w');
  const Case cases[] = {
      {"a short reason", "lp: Error - No default destination.", {"lp: Error - No default destination."}},
      {"exactly the menu's width", forty_one, {forty_one}},
      {"longer: the next line from the next word", forty_one + " jobs.", {forty_one, "jobs."}},
      // What lp says with the print server down, before it was named as such.
      {"broken at the last blank that fits",
       "LPDEST environment variable names default destination that does not exist.",
       {"LPDEST environment variable names default", "destination that does not exist."}},
      {"too long for two lines: cut at a word with dots",
       "~/.cups/lpoptions file names default destination that does not exist on this server at all.",
       {"~/.cups/lpoptions file names default", "destination that does not exist on..."}},
      {"a word longer than a line is cut within it", long_word + " end", {long_word.substr(0, 41), "wwwwwwwww end"}},
      // Counted in characters: a cut never splits one.
      {"in characters",
       "lp: Fehler - Ziel \xc2\xbb"
       "B\xc3\xbcro\xc2\xab nimmt keine Auftr\xc3\xa4ge an, weil der Drucker \xc3\xbc"
       "berlastet ist und wartet.",
       {"lp: Fehler - Ziel \xc2\xbb"
        "B\xc3\xbcro\xc2\xab nimmt keine",
        "Auftr\xc3\xa4ge an, weil der Drucker..."}},
      {"no reason", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* keys : {"D PT", "S PF", "B PX"}) {
      SCOPED_TRACE(keys);
      Session s;
      s.printer().SetFailing(true, c.reason);
      s.Run(keys);
      EXPECT_EQ(MenuLine(s, 21), "Printer not ready");
      const int lines = static_cast<int>(c.shown.size());
      for (int i = 0; i < lines; ++i) EXPECT_EQ(MenuLine(s, 22 + i), c.shown[static_cast<std::size_t>(i)]) << i;
      if (lines == 0) {
        EXPECT_EQ(MenuLine(s, 22), "");
      }
      const int pause = 22 + std::max(lines, 1);
      EXPECT_EQ(MenuLine(s, pause), "Press any key");
      EXPECT_EQ(s.Bright(pause).substr(0, 13), std::string(13, '#'));
      EXPECT_EQ(s.CursorRow(), pause);
      s.Run(" ");
      EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
    }
  }
}

// Keys typed while the spooler is waited for are meant for the menus after a
// print: when it fails they would take the message away unread.
TEST(PrintJob, KeysTypedAheadAreDroppedWhenThePrinterIsNotReadyAndKeptWhenItPrints) {
  for (const char* keys : {"D PT", "S PF", "B PT"}) {
    SCOPED_TRACE(keys);
    Session failing;
    failing.printer().SetFailing(true, "No default destination.");
    failing.Run(std::string(keys) + " UA");
    EXPECT_EQ(MenuLine(failing, 21), "Printer not ready");
    EXPECT_EQ(MenuLine(failing, 22), "No default destination.");
    EXPECT_EQ(MenuLine(failing, 23), "Press any key");
    failing.Run("U");
    EXPECT_EQ(MenuLine(failing, 21), "MAIN MENU");

    Session printing;
    printing.Run(std::string(keys) + "U");
    EXPECT_EQ(MenuLine(printing, 21), "UPDATE MENU");
    EXPECT_EQ(printing.printer().jobs().size(), 1u);
  }
}

// KORVEDA_PRINT_ENCODING set for one scope, and what it was put back after.
class PrintEncodingSet {
 public:
  explicit PrintEncodingSet(const char* value) {
    if (const char* old = std::getenv("KORVEDA_PRINT_ENCODING")) old_ = old;
    if (value) {
      setenv("KORVEDA_PRINT_ENCODING", value, 1);
    } else {
      unsetenv("KORVEDA_PRINT_ENCODING");
    }
  }
  ~PrintEncodingSet() {
    if (old_) {
      setenv("KORVEDA_PRINT_ENCODING", old_->c_str(), 1);
    } else {
      unsetenv("KORVEDA_PRINT_ENCODING");
    }
  }
  PrintEncodingSet(const PrintEncodingSet&) = delete;
  PrintEncodingSet& operator=(const PrintEncodingSet&) = delete;

 private:
  std::optional<std::string> old_;
};

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [from, to] : pairs)
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  return text;
}

// A row with characters that CP437 has (u and O umlaut, e acute) and lacks
// (en dash, euro, check mark), typed in on DECISION's and SCHEDULE's updates.
constexpr const char* kAccentedRow =
    "Pr\xc3\xbc"
    "fung \xe2\x80\x93 \xc3\x96lwanne caf\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93";

TEST(PrintJob, ACodePageMakesEveryPrintOutOneByteACharacterAndALackingOneAQuestionMark) {
  const std::vector<std::pair<std::string, std::string>> cp437 = {{"\xc3\xbc", "\x81"},  {"\xc3\x96", "\x99"},
                                                                  {"\xc3\xa9", "\x82"},  {"\xe2\x80\x93", "?"},
                                                                  {"\xe2\x82\xac", "?"}, {"\xe2\x9c\x93", "?"}};
  const std::string decision = std::string("D UA1<ret>R1<ret>") + kAccentedRow + "<ret>AB<ret>CD<ret>PT";
  const std::string schedule = std::string("S UHD1<ret>") + kAccentedRow + "<ret>PF";
  for (const std::string& keys : {decision, schedule}) {
    SCOPED_TRACE(keys);
    std::string utf8;
    for (const char* unchanged : {static_cast<const char*>(nullptr), "", "UTF-8", "utf8"}) {
      SCOPED_TRACE(unchanged ? unchanged : "unset");
      const PrintEncodingSet encoding(unchanged);
      Session s;
      s.Run(keys);
      ASSERT_EQ(s.printer().jobs().size(), 1u);
      if (utf8.empty()) utf8 = s.printer().jobs()[0];
      EXPECT_EQ(s.printer().jobs()[0], utf8);
    }
    ASSERT_NE(utf8.find("\xe2\x9c\x93"), std::string::npos);
    for (const char* name : {"CP437", "ibm437"}) {
      SCOPED_TRACE(name);
      const PrintEncodingSet encoding(name);
      Session s;
      s.Run(keys);
      ASSERT_EQ(s.printer().jobs().size(), 1u);
      const std::string& job = s.printer().jobs()[0];
      // Line ends, form feeds and the condensed-print codes stay as they are.
      EXPECT_EQ(job, Replaced(utf8, cp437));
      // One byte a character: no line is longer in bytes than on the screen.
      // Each line ends at its carriage return, the last one's with no line feed.
      std::size_t longest = 0;
      for (std::size_t at = 0, end; (end = job.find('\r', at)) != std::string::npos; at = end + 2)
        longest = std::max(longest, end - at);
      EXPECT_EQ(longest, keys == decision ? 79u : 115u);
      EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
    }
  }
}

TEST(PrintJob, ACodePageThatIsNotKnownPrintsNothingAndSaysSo) {
  const PrintEncodingSet encoding("NO-SUCH-PAGE");
  for (const char* keys : {"D PT", "S PT", "B PX"}) {
    SCOPED_TRACE(keys);
    Session s;
    s.Run(keys);
    EXPECT_TRUE(s.printer().jobs().empty());
    EXPECT_EQ(MenuLine(s, 21), "Printer not ready");
    EXPECT_EQ(MenuLine(s, 22), "KORVEDA_PRINT_ENCODING names no code page");
    EXPECT_EQ(MenuLine(s, 23), "known here: NO-SUCH-PAGE");
    EXPECT_EQ(MenuLine(s, 24), "Press any key");
    s.Run(" ");
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
  }
}

// A table whose description, text fields and (SCHEDULE's) key texts each
// hold one of the marks between two letters, as a data file CB.
std::string TableHolding(const AppProfile& profile, const std::vector<std::string>& marks) {
  Table table(profile);
  table.Clear(Date{2025, 6, 7});
  DataSet& data = table.data();
  data.file_ref = "  CB";
  std::size_t next = 0;
  auto marked = [&] { return "a" + marks[next++ % marks.size()] + "b"; };
  data.description = "Desc " + marked();
  data.row_count = 2;
  for (int r = 1; r <= 2; ++r)
    for (std::string& field : table.row(r).text) field = marked();
  for (std::string& key : data.key_texts) key = marked();
  return WriteDataFile(profile, data);
}

// The job that the print keys send of the table CB, in the code page asked for.
std::string JobOf(const std::string& file, const std::string& name, const std::string& keys) {
  Session s;
  s.dir().Put(name, file);
  s.Run(keys);
  EXPECT_EQ(s.printer().jobs().size(), 1u) << keys;
  return s.printer().jobs().empty() ? std::string() : s.printer().jobs()[0];
}

// Bytes in a field that would drive a printer on a raw queue: C0 (NUL, BEL,
// ESC, the form feed and the condensed-print codes among them), DEL, and C1
// as UTF-8 and as the stray byte an 8-bit printer reads as CSI.
TEST(PrintJob, ControlBytesFromFieldsPrintAsQuestionMarksAndThePrintOutsOwnCodesStay) {
  const std::vector<std::string> controls = {
      std::string(1, '\0'), "\a", "\x1b", "\f", "\x0f", "\x12", "\x7f", "\x08", "\xc2\x9b", "\x9b", "\x1b[0m"};
  std::vector<std::string> marks(controls.size(), "?");
  marks.back() = "?[0m";
  struct Case {
    const AppProfile& profile;
    std::string name;
    std::string keys;
  };
  for (const Case& c :
       {Case{DecisionProfile(), "CB.ACT", "D FLCB<ret> nPT"}, Case{BudgetProfile(), "CB.BUD", "B FLCB<ret> nPT"},
        Case{ScheduleProfile(), "CB.SHD", "S FLCB<ret> nPF"}, Case{RegisterProfile(), "CB.REG", "R FLCB<ret> nPT"}}) {
    SCOPED_TRACE(c.name);
    const std::string with_controls = TableHolding(c.profile, controls);
    ASSERT_NE(with_controls.find('\x1b'), std::string::npos);
    const std::string with_marks = TableHolding(c.profile, marks);
    for (const char* encoding : {static_cast<const char*>(nullptr), "CP437", "ISO-8859-1"}) {
      SCOPED_TRACE(encoding ? encoding : "unset");
      const PrintEncodingSet set(encoding);
      const std::string job = JobOf(with_controls, c.name, c.keys);
      EXPECT_EQ(job, JobOf(with_marks, c.name, c.keys));
      // Besides the print-out's own codes, not one control byte.
      std::string rest = job;
      const bool full = c.name == "CB.SHD";
      ASSERT_EQ(rest.substr(0, 3), full ? "\x0f\r\n" : std::string(c.profile.title).substr(0, 3));
      if (full) rest.erase(0, 3);
      ASSERT_GE(rest.size(), 4u);
      ASSERT_EQ(rest.back(), '\f');
      rest.pop_back();
      // The last line ends with its carriage return alone.
      ASSERT_EQ(rest.back(), '\r');
      rest.pop_back();
      if (full) {
        ASSERT_EQ(rest.substr(rest.size() - 3), "\r\n\x12");
        rest.erase(rest.size() - 1);
      }
      rest = Replaced(rest, {{"\r\n", ""}, {"\f", ""}});
      for (const char byte : rest) {
        const auto b = static_cast<unsigned char>(byte);
        EXPECT_TRUE(b >= 0x20 && b != 0x7f && (encoding || b < 0x80 || b >= 0xa0)) << "byte " << int{b};
      }
    }
  }
}

// What the print keys leave on the menu area's lines with the code page
// named: none is printed, and each is then another key away from the menu.
std::vector<std::string> RefusalOf(const char* name, const std::string& keys) {
  const PrintEncodingSet encoding(name);
  Session s;
  s.Run(keys);
  std::vector<std::string> lines{std::to_string(s.printer().jobs().size()) + " jobs"};
  for (int row = 21; row <= 24; ++row) lines.push_back(MenuLine(s, row));
  s.Run(" ");
  lines.push_back(MenuLine(s, 21));
  return lines;
}

// Only a page of one byte a character, with ASCII as ASCII, is a print job's:
// iconv's options ("//IGNORE" read past the text), pages of two or four bytes
// a character (NULs, a byte-order mark), EBCDIC (no line ends) and pages that
// shift between character sets are refused as an unknown name is, with a
// character no page has and a stray byte in the table.
TEST(PrintJob, ACodePageWithOptionsOrOfMoreBytesOrNotAsciiIsRefusedAsAnUnknownOne) {
  const std::string decision =
      "D UA1<ret>R1<ret>Steel \xe2\x82\xac"
      "500 \xff<ret>AB<ret>CD<ret>PT";
  for (const std::string& keys : {decision, std::string("S PF"), std::string("B PT")}) {
    SCOPED_TRACE(keys);
    const std::vector<std::string> unknown = RefusalOf("NO-SUCH-PAGE", keys);
    ASSERT_EQ(unknown.front(), "0 jobs");
    for (const char* name :
         {"CP437//IGNORE", "ASCII//IGNORE", "UTF-8//IGNORE", "CP437//TRANSLIT", "CP437/", "UTF-16", "UTF-16LE",
          "UTF-32", "UCS-2", "IBM1047", "EBCDIC-US", "UTF-7", "ISO-2022-JP", "SHIFT_JIS"}) {
      SCOPED_TRACE(name);
      std::vector<std::string> expected = unknown;
      for (std::string& line : expected) line = Replaced(line, {{"NO-SUCH-PAGE", name}});
      EXPECT_EQ(RefusalOf(name, keys), expected);
    }
  }
}

}  // namespace
}  // namespace korveda::testing
