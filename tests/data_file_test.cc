// The data-file reader as a stream: what it keeps of a line, how it takes
// the bytes a piece at a time, the byte-order mark some editors write, and
// the bound on a file's size.
#include "table/data_file.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "file_round_trip.h"
#include "harness.h"

namespace korveda {
namespace {

using testing::CrLf;

using fuzz::Pieces;

const std::string kTask = CrLf({"  AB", "  1", "R1", "Task", "JS", "KL", ".", "soon", "Desc", "5", "3", "1989"});

TEST(DataFile, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    std::string file_ref;
    std::string description;
  };
  const std::string bom = "\xef\xbb\xbf";
  const Case cases[] = {
      {"no mark", kTask, true, "  AB", "Desc"},
      {"mark before the reference", bom + kTask, true, "  AB", "Desc"},
      {"mark before a short reference", bom + "AB\r\n" + kTask.substr(6), true, "AB", "Desc"},
      // Else a save writes the second mark first, and the next load reads another reference.
      {"every leading mark is skipped", bom + bom + bom + "AB\r\n" + kTask.substr(6), true, "AB", "Desc"},
      {"marks alone are an empty file", bom + bom, true, "", ""},
      {"a mark after a blank is text", " " + bom + "AB\r\n" + kTask.substr(6), true, " " + bom + "AB", "Desc"},
      {"a mark further on is text",
       CrLf({"  AB", "  1", "R1", "Task", "JS", "KL", ".", "soon", bom + "Desc", "5", "3", "1989"}), true, "  AB",
       bom + "Desc"},
      {"part of a mark is a byte of the reference",
       "\xef\xbb"
       "AB\r\n" +
           kTask.substr(6),
       true,
       "\xef\xbb"
       "AB",
       "Desc"},
      {"a mark alone is an empty file", bom, true, "", ""},
      {"a mark before the count", "  AB\r\n" + bom + "  1\r\n", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
      Pieces source(c.bytes, piece);
      FileContents contents;
      ASSERT_EQ(ReadDataFile(DecisionProfile(), source, contents), c.loads) << "in pieces of " << piece;
      if (!c.loads) continue;
      EXPECT_EQ(contents.file_ref, c.file_ref);
      EXPECT_EQ(contents.description, c.description);
    }
  }
}

// Lines far longer than their fields, characters cut across the pieces the
// reader is given, control bytes inside a line: the file reads the same in
// any pieces, and a field keeps only its width.
TEST(DataFile, TheFileReadsTheSameInAnyPiecesAndLongLinesAreSkipped) {
  const std::string euro = "\xe2\x82\xac";
  std::string long_task;
  for (int i = 0; i < 50000; ++i) long_task += euro;
  const std::string bytes =
      CrLf({"  AB", "  2", "R1", long_task, "J\tS", "KL", ".", "soon", "R2", std::string(200000, 'x'), "\xff\xfe", "",
            "Y", std::string(70000, ' ') + "late", std::string(100, 'd'), "  5  ", "3", "1989"});
  FileContents whole;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), bytes, whole));
  EXPECT_EQ(whole.rows[0].text[1], utf8::Take(long_task, 43));
  EXPECT_EQ(whole.rows[0].text[2], "J\tS");
  EXPECT_EQ(whole.rows[1].text[1], std::string(43, 'x'));
  EXPECT_EQ(whole.rows[1].text[2], "\xff\xfe");
  EXPECT_EQ(whole.rows[1].text[5], std::string(9, ' '));
  EXPECT_EQ(whole.description, std::string(30, 'd'));
  EXPECT_EQ(whole.date, (Date{1989, 3, 5}));
  for (const std::size_t piece : {1, 2, 3, 5, 4093, 65535, 65537}) {
    SCOPED_TRACE(piece);
    Pieces source(bytes, piece);
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(DecisionProfile(), source, contents));
    EXPECT_EQ(contents, whole);
  }
}

// A line ends at its first line end or byte 26 wherever that falls among
// the bytes the reader looks at together, and bytes near either (a tab, a
// vertical tab, the same bytes with the high bit set) are text.
TEST(DataFile, ALineEndsAtItsFirstLineEndOrByte26WhereverItFalls) {
  const std::string filler = "x\x0b\x8a\x1b\x9a\x09\x19\x0c\x8d\x0e";
  for (std::size_t n = 0; n <= 20; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += filler[i % filler.size()];
    for (const std::string end : {"\r\n", "\n", "\r", "\x1a"}) {
      SCOPED_TRACE(::testing::Message() << n << " bytes ended by " << (end == "\x1a" ? "byte 26" : "a line end"));
      const std::string bytes =
          "  AB\r\n  1\r\nR1\r\n" + text + end + "JS\r\nKL\r\n.\r\nsoon\r\nD\r\n5\r\n3\r\n1989\r\n";
      for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
        Pieces source(bytes, piece);
        FileContents contents;
        ASSERT_TRUE(ReadDataFile(DecisionProfile(), source, contents)) << "in pieces of " << piece;
        EXPECT_EQ(contents.rows[0].text[1], text);
        // Byte 26 ends the file: nothing after it is read.
        EXPECT_EQ(contents.rows[0].text[2], end == "\x1a" ? "" : "JS");
        EXPECT_EQ(contents.description, end == "\x1a" ? "" : "D");
      }
    }
  }
}

// A carriage return alone ends a line as a line feed does, and CR LF stays
// one line end, in texts and after numbers alike: an old Mac editor's file
// loads its rows.
TEST(DataFile, ACarriageReturnAloneIsALineEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> row1;
    std::string description;
    Date date;
  };
  const std::vector<std::string> row = {"R1", "Task", "JS", "KL", ".", "soon"};
  const Case cases[] = {
      {"CR only", "  AB\r  1\rR1\rTask\rJS\rKL\r.\rsoon\rDesc\r5\r3\r1989\r", row, "Desc", {1989, 3, 5}},
      {"CR only, no last line end",
       "  AB\r  1\rR1\rTask\rJS\rKL\r.\rsoon\rDesc\r5\r3\r1989",
       row,
       "Desc",
       {1989, 3, 5}},
      {"CR after a number and its blanks",
       "  AB\r  1  \rR1\rTask\rJS\rKL\r.\rsoon\rDesc\r5 x\r3\r1989\r",
       row,
       "Desc",
       {1989, 3, 5}},
      {"CR then CR LF: an empty line between",
       "  AB\r\n  1\r\nR1\r\r\nTask\r\nJS\r\nKL\r\n.\r\nDesc\r\n5\r\n3\r\n1989\r\n",
       {"R1", "", "Task", "JS", "KL", "."},
       "Desc",
       {1989, 3, 5}},
      {"LF CR is two line ends",
       "  AB\n\r  1\nR1\n\rTask\nJS\nKL\n.\nDesc\n5\n3\n1989\n",
       {"R1", "", "Task", "JS", "KL", "."},
       "Desc",
       {1989, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
      Pieces source(c.bytes, piece);
      FileContents contents;
      ASSERT_TRUE(ReadDataFile(DecisionProfile(), source, contents)) << "in pieces of " << piece;
      EXPECT_EQ(contents.file_ref, "  AB");
      ASSERT_EQ(contents.row_count, 1);
      EXPECT_EQ(contents.rows[0].text, c.row1);
      EXPECT_EQ(contents.description, c.description);
      EXPECT_EQ(contents.date, c.date);
    }
  }
}

// A number longer than any the program writes makes the file none of its files.
TEST(DataFile, ANumberLongerThanAnyTheProgramWritesIsRefused) {
  const std::size_t longest = LineReader::kLongestNumber;
  auto with_count = [](const std::string& count) {
    return CrLf({"  AB", count, "R1", "Task", "JS", "KL", ".", "soon", "Desc", "5", "3", "1989"});
  };
  FileContents contents;
  EXPECT_TRUE(ReadDataFile(DecisionProfile(), with_count(std::string(longest - 1, '0') + "1"), contents));
  EXPECT_EQ(contents.row_count, 1);
  EXPECT_FALSE(ReadDataFile(DecisionProfile(), with_count(std::string(longest, '0') + "1"), contents));
  // An amount: the largest double's digits are well inside the bound.
  const std::string amount = std::string(longest, '0') + "5";
  const std::string budget = CrLf({"  AB", "  1", "R", "G", "S", "O", amount, "1", "2", "3", "D", "1", "2", "2000"});
  EXPECT_FALSE(ReadDataFile(BudgetProfile(), budget, contents));
}

// The widest table each application can write, every field full of four-byte
// characters and every amount the largest double: its file is exactly the
// largest the bound is made from, and loads.
TEST(DataFile, TheWidestFileEachApplicationWritesIsWithinItsBound) {
  for (const AppProfile* profile : {&DecisionProfile(), &RegisterProfile(), &BudgetProfile(), &ScheduleProfile()}) {
    SCOPED_TRACE(profile->title);
    const std::string wide = "\xf0\x9f\x98\x80";
    FileContents full;
    full.file_ref = wide + wide + wide + wide;
    full.row_count = profile->capacity;
    for (int r = 0; r < profile->capacity; ++r) {
      Row row = PlaceholderRow(*profile);
      for (std::size_t f = 0; f < row.text.size(); ++f) {
        row.text[f].clear();
        for (int i = 0; i < profile->text_widths[f]; ++i) row.text[f] += wide;
      }
      for (double& amount : row.amount) amount = -DBL_MAX;
      for (std::string& cell : row.grid) cell = wide + wide;
      full.rows.push_back(row);
    }
    for (int i = 0; i < 30; ++i) full.description += wide;
    full.date = {65535, 65535, 65535};
    for (int i = 0; i < profile->key_texts.count; ++i) {
      std::string text;
      for (int k = 0; k < profile->key_texts.width; ++k) text += wide;
      full.key_texts.push_back(text);
    }
    const std::string bytes = WriteDataFile(*profile, ToDataSet(*profile, full));
    EXPECT_EQ(bytes.size(), LargestDataFile(*profile));
    EXPECT_GE(DataFileLimit(*profile), 2 * LargestDataFile(*profile));
    EXPECT_EQ(DataFileLimit(*profile) % (1024 * 1024), 0u);
    FileContents back;
    ASSERT_TRUE(ReadDataFile(*profile, bytes, back));
    EXPECT_EQ(back.rows, full.rows);
  }
}

}  // namespace
}  // namespace korveda
