// What every application's print menu tells the printer besides the bytes:
// the job's title and condensed print, and how a job that fails is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/utf8.h"
#include "harness.h"

namespace korveda::testing {
namespace {

// Screen row 21 to 25 of the menu area, columns 1 to 41, trailing blanks removed.
std::string MenuLine(const Session& s, int row) {
  std::string line = utf8::Take(s.Line(row), 41);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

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
      // A key that is no choice still ends the page: the job is the form feed alone.
      {"S PX", {{"KORVEDA SCHEDULE None", false, "\f"}}},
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
      EXPECT_EQ(bytes.find("\x12"), c.jobs[i].condensed ? bytes.size() - 4 : std::string::npos) << i;
    }
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
  }
}

TEST(PrintJob, AFailedJobShowsTheFirstLineOfTheReasonCutToTheMenuWidth) {
  struct Case {
    const char* what;
    std::string reason;
    std::string shown;
  };
  const std::string forty_one = "lp: Destination \"office\" is not accepting";
  ASSERT_EQ(forty_one.size(), 41u);
  const Case cases[] = {
      {"a short reason", "lp: Error - No default destination.", "lp: Error - No default destination."},
      {"exactly the menu's width", forty_one, forty_one},
      {"longer: cut to the width", forty_one + " jobs.", forty_one},
      // Counted in characters: a cut never splits one.
      {"cut in characters",
       "lp: Fehler - Ziel \xc2\xbb"
       "B\xc3\xbcro\xc2\xab nimmt keine Auftr\xc3\xa4ge an.",
       "lp: Fehler - Ziel \xc2\xbb"
       "B\xc3\xbcro\xc2\xab nimmt keine Auft"},
      {"no reason", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* keys : {"D PT", "S PF", "B PX"}) {
      SCOPED_TRACE(keys);
      Session s;
      s.printer().SetFailing(true, c.reason);
      s.Run(keys);
      EXPECT_EQ(MenuLine(s, 21), "Printer not ready");
      EXPECT_EQ(MenuLine(s, 22), c.shown);
      EXPECT_EQ(MenuLine(s, 23), "Press any key");
      EXPECT_EQ(s.Bright(23).substr(0, 13), std::string(13, '#'));
      s.Run(" ");
      EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
    }
  }
}

}  // namespace
}  // namespace korveda::testing
