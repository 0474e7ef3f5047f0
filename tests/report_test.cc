// korveda report on the real binary, without a browser: what the page holds
// and leaves out, its policy, the directory it reads and where it writes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "command_line_run.h"
#include "harness.h"
#include "real_program.h"
#include "report_fixture.h"

namespace korveda::testing {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += what.size()) ++n;
  return n;
}

TEST(Report, AnEmptyDirectorySaysSoAndWritesAWholePage) {
  ScratchDir dir;
  const Result r = Korveda(dir, "report");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("No tables in this directory"), std::string::npos);
  EXPECT_NE(r.out.find("</html>\n"), std::string::npos);
  EXPECT_EQ(r.out.find("<section class=\"table\""), std::string::npos);
}

TEST(Report, DataFilesOnlyEachOnceAJunkFileNamedWithWhyAndNothingThatLoadsOrRuns) {
  ScratchDir dir;
  const auto tables = HostileProject();
  PutProject(dir, tables);
  // The table as it was, and work never saved: neither is the project's state.
  DataSet old = HostileTable(BudgetProfile(), 2).data;
  old.description = "OLDBACKUP";
  dir.Put("BIG.BXD", WriteDataFile(BudgetProfile(), old));
  old.description = "RESCUED";
  dir.Put("BIG.BUD.save", WriteDataFile(BudgetProfile(), old));
  dir.Put("JUNK.REG", "hello\nworld\n");
  dir.Put("notes.txt", "not a suite file");
  Shell("mkdir -p " + Quote(dir.path() + "/sub") + " && cp " + Quote(dir.path()) + "/*.ACT " +
        Quote(dir.path() + "/sub"));

  const Result r = Korveda(dir, "report -o page.html");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string page = dir.Get("page.html");
  EXPECT_EQ(Count(page, "<section class=\"table\""), tables.size());
  EXPECT_EQ(page.find("OLDBACKUP"), std::string::npos);
  EXPECT_EQ(page.find("RESCUED"), std::string::npos);
  EXPECT_EQ(page.find("notes.txt"), std::string::npos);
  EXPECT_NE(page.find("<li class=\"problem\"><bdi>JUNK.REG</bdi>: not a REGISTER data file: line 2:"),
            std::string::npos);
  // The order a reader takes a project in, and the newest date in the heading.
  const std::size_t decision = page.find("<h2 id=\"t1-title\">DECISION <bdi>BIG</bdi>");
  const std::size_t second = page.find("<h2 id=\"t2-title\">DECISION <bdi>JB2</bdi>");
  const std::size_t budget = page.find("<h2 id=\"t3-title\">BUDGET");
  const std::size_t schedule = page.find("<h2 id=\"t4-title\">SCHEDULE");
  const std::size_t drawings = page.find("<h2 id=\"t5-title\">REGISTER");
  EXPECT_TRUE(decision < second && second < budget && budget < schedule && schedule < drawings) << page.substr(0, 4000);
  EXPECT_NE(page.find("Last updated <time datetime=\"2026-03-09\">2026-03-09</time> (9/3/2026)"), std::string::npos);
  EXPECT_NE(page.find("120 open, 60 done"), std::string::npos);

  // Nothing from a field becomes markup, and the page asks for nothing from outside.
  EXPECT_EQ(Count(page, "<script"), 0u);
  EXPECT_EQ(Count(page, "<img"), 0u);
  EXPECT_EQ(Count(page, "<style"), 1u);
  // A tag's link to anything but a place in the page itself (the text's "<img src=" is escaped: no tag).
  for (std::size_t open = page.find('<'); open != std::string::npos; open = page.find('<', open + 1)) {
    if (open + 1 >= page.size() || !std::isalpha(static_cast<unsigned char>(page[open + 1]))) continue;
    const std::string tag = page.substr(open, page.find('>', open) - open);
    for (const std::string attribute : {" src=", " srcset=", " href=", " action=", " poster=", " data="}) {
      const std::size_t at = tag.find(attribute);
      if (at != std::string::npos) {
        EXPECT_EQ(tag.substr(at + attribute.size(), 2), "\"#") << tag;
      }
    }
  }
  EXPECT_EQ(page.find("url("), std::string::npos);
  EXPECT_EQ(page.find("@import"), std::string::npos);
  EXPECT_EQ(Count(page, "://"), Count(page, "xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'sha256-"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;document.title=&#39;RAN&#39;&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("A&amp;B &quot;q&quot; &#39;q&#39; &amp;amp; &lt;/td&gt;&lt;/table&gt;"), std::string::npos);
  EXPECT_NE(page.find("\\001\\033[2J\\177 bell\\a \\302\\233"), std::string::npos);
  EXPECT_NE(page.find("\\377 stray"), std::string::npos);
  for (const char c : page) {
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte >= 0x20 || c == '\n') << "a control byte in the page: " << static_cast<int>(byte);
    ASSERT_NE(byte, 0x7F);
  }

  // Another directory, given; a second operand is refused; -o never writes over a table.
  const Result sub = Korveda(dir, "report sub");
  EXPECT_EQ(sub.code, 0) << sub.err;
  EXPECT_EQ(Count(sub.out, "<section class=\"table\""), 2u);
  const Result two = Korveda(dir, "report sub sub");
  EXPECT_EQ(two.code, 2);
  EXPECT_NE(two.err.find("report: unexpected argument 'sub'"), std::string::npos) << two.err;
  const std::string before = dir.Get("BIG.ACT");
  const Result over = Korveda(dir, "report -o BIG.ACT");
  EXPECT_EQ(over.code, 1);
  EXPECT_NE(over.err.find("which -o never replaces"), std::string::npos) << over.err;
  EXPECT_EQ(dir.Get("BIG.ACT"), before);
  const Result missing = Korveda(dir, "report nowhere");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("nowhere: the directory cannot be read"), std::string::npos) << missing.err;
  const Result help = Korveda(dir, "help report");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: korveda report [DIR] [-o OUT.html]", 0), 0u) << help.out;
}

}  // namespace
}  // namespace korveda::testing
