// CSV fields one by one: what an export writes for each kind of text, and
// that an import of that line gives the same bytes back, or refuses what no
// data file can hold.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "cli/export.h"
#include "cli/import.h"

namespace korveda::cli {
namespace {

TEST(Csv, FieldsAreQuotedWhereTheyMustBeAndComeBackUnchanged) {
  struct Case {
    const char* what;
    std::string text;
    std::string csv;
    bool importable;
  };
  const Case cases[] = {
      {"plain", "Cement", "Cement", true},
      {"empty", "", "", true},
      {"placeholder", ".", ".", true},
      {"blanks kept", "  lead trail  ", "  lead trail  ", true},
      {"comma", "a,b", "\"a,b\"", true},
      {"quotes doubled", "say \"hi\"", "\"say \"\"hi\"\"\"", true},
      {"lone quote", "\"", "\"\"\"\"", true},
      // A data file's line ends at a CR too.
      {"carriage return", "a\rb", "\"a\rb\"", false},
      {"line feed", "a\nb", "\"a\nb\"", false},
      {"UTF-8", "caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5", true},
      {"stray bytes",
       "\xff\xfe"
       "x\xc3",
       "\xff\xfe"
       "x\xc3",
       true},
      {"stray byte and comma", "\xff,", "\"\xff,\"", true},
  };
  const AppProfile& profile = DecisionProfile();
  for (const Case& c : cases) {
    EXPECT_EQ(CsvField(c.text), c.csv) << c.what;
    // The field in the Task column (43 characters) of a one-row import.
    const std::string input = "Ref,Task or action to be completed,For,By,(Y/.),When\r\nR1," + c.csv + ",A,B,.,.\r\n";
    ImportSettings settings;
    settings.default_reference = "T";
    FileContents contents;
    std::string error;
    const bool imported = ImportCsv(profile, input, settings, contents, error);
    EXPECT_EQ(imported, c.importable) << c.what << ": " << error;
    if (imported) {
      ASSERT_EQ(contents.rows.size(), 1u) << c.what;
      // Padded as the screens pad it; an empty field is the never-entered mark.
      EXPECT_EQ(contents.rows[0].text[1], utf8::PadTo(c.text.empty() ? "." : c.text, 43)) << c.what;
    } else {
      EXPECT_EQ(error,
                "line 2, column 2 (task): holds a line feed, a carriage return or byte "
                "26, which a data file cannot hold");
    }
  }
}

TEST(Csv, ATextASpreadsheetWouldRunGetsAQuoteThatTheImportTakesAwayAgain) {
  struct Case {
    const char* what;
    std::string text;
    std::string csv;
  };
  const Case cases[] = {
      {"equals", "=1+2", "'=1+2"},
      {"plus", "+1", "'+1"},
      {"minus", "-1", "'-1"},
      {"at", "@SUM(A1)", "'@SUM(A1)"},
      {"tab", "\tx", "'\tx"},
      {"carriage return", "\rx", "\"'\rx\""},
      {"formula with a comma", "=A1,B1", "\"'=A1,B1\""},
      {"formula with quotes", "=\"x\"", "\"'=\"\"x\"\"\""},
      {"alone", "=", "'="},
      // A text that starts with quotes before such a character gets one more,
      // so that taking one away always gives the text back.
      {"quote already there", "'=x", "''=x"},
      {"quotes already there", "''-x", "'''-x"},
      {"quote before text", "'abc", "'abc"},
      {"quotes only", "''", "''"},
      {"inside", "a=b", "a=b"},
      {"blank first", " =1", " =1"},
      {"empty", "", ""},
  };
  const AppProfile& profile = DecisionProfile();
  for (const Case& c : cases) {
    EXPECT_EQ(CsvText(c.text), c.csv) << c.what;
    const std::string input = "Ref,Task or action to be completed,For,By,(Y/.),When\r\nR1," + c.csv + ",A,B,.,.\r\n";
    ImportSettings settings;
    settings.default_reference = "T";
    FileContents contents;
    std::string error;
    if (c.text.find('\r') != std::string::npos) {
      // A data file ends a line at a carriage return, so no field may hold one.
      EXPECT_FALSE(ImportCsv(profile, input, settings, contents, error)) << c.what;
      EXPECT_NE(error.find("carriage return"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(ImportCsv(profile, input, settings, contents, error)) << c.what << ": " << error;
    ASSERT_EQ(contents.rows.size(), 1u) << c.what;
    EXPECT_EQ(contents.rows[0].text[1], utf8::PadTo(c.text.empty() ? "." : c.text, 43)) << c.what;
  }
  // A quote the export did not add stays: only one before such a character is taken away.
  const std::string typed = "Ref,Task or action to be completed,For,By,(Y/.),When\r\n'R,'x,'=,B,.,.\r\n";
  ImportSettings settings;
  FileContents contents;
  std::string error;
  ASSERT_TRUE(ImportCsv(profile, typed, settings, contents, error)) << error;
  EXPECT_EQ(contents.rows[0].text[0], "'R ");
  EXPECT_EQ(contents.rows[0].text[1], utf8::PadTo("'x", 43));
  EXPECT_EQ(contents.rows[0].text[2], "=    ");
}

TEST(Csv, ImportTakesLineFeedsAloneAByteOrderMarkAndColumnsInAnyOrder) {
  ImportSettings settings;
  settings.default_reference = "AB";
  settings.today = {2026, 12, 22};
  FileContents contents;
  std::string error;
  ASSERT_TRUE(ImportCsv(BudgetProfile(),
                        "\xEF\xBB\xBFRev,Val,Bud,Est,Order,Supplier,Goods,Reqn\n 4 ,3,2.5,1E3,PO1,Brick,Sand,R1\n",
                        settings, contents, error))
      << error;
  ASSERT_EQ(contents.row_count, 1);
  EXPECT_EQ(contents.rows[0].text, (std::vector<std::string>{"R1   ", "Sand              ", "Brick     ", "PO1   "}));
  EXPECT_EQ(contents.rows[0].amount, (std::vector<double>{1000, 2.5, 3, 4}));
  EXPECT_EQ(contents.file_ref, "AB");
  EXPECT_EQ(contents.date, (Date{2026, 12, 22}));
}

TEST(Csv, ImportOfAScheduleTakesTheGridColumnsByTheirLettersInEitherCase) {
  // A CSV export of a SCHEDULE from before keys: the headings and the capital letters.
  std::string header = "Ref,Programme description,By,%";
  for (const char* letter : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                             "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
    header += std::string(",") + letter;
  std::string line = "R1 ,Dig,AB,50,X ";
  for (int c = 2; c <= 35; ++c) line += ",. ";
  line += ",\"9,\"";
  ImportSettings settings;
  settings.default_reference = "S";
  FileContents contents;
  std::string error;
  ASSERT_TRUE(ImportCsv(ScheduleProfile(), header + "\r\n" + line + "\r\n", settings, contents, error)) << error;
  ASSERT_EQ(contents.row_count, 1);
  EXPECT_EQ(contents.rows[0].text, (std::vector<std::string>{"R1 ", utf8::PadTo("Dig", 27), "AB", "50 "}));
  EXPECT_EQ(contents.rows[0].grid[0], "X ");
  EXPECT_EQ(contents.rows[0].grid[1], ". ");
  EXPECT_EQ(contents.rows[0].grid[35], "9,");
  // The new keys in small letters name the same columns.
  std::string lower = header;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(ImportCsv(ScheduleProfile(), lower + "\n" + line + "\n", settings, contents, error)) << error;
  EXPECT_EQ(contents.rows[0].grid[35], "9,");
}

// What spreadsheets write: semicolons where a decimal comma is the custom,
// grouped amounts, unused columns after the last named one and empty records
// at the end of the sheet.
TEST(Csv, ImportTakesWhatSpreadsheetsWrite) {
  struct Case {
    std::string name;
    std::string csv;
    std::optional<char> separator;
    std::vector<std::vector<double>> amounts;  // each row's; empty when refused
    std::string error;
  };
  const std::string header = "reqn,goods,supplier,order,est,bud,val,rev";
  const std::string semicolons = "Reqn;Goods;Supplier;Order;Est;Bud;Val;Rev";
  const Case cases[] = {
      {"grouped amounts, quoted where commas separate",
       header + "\nR1,Sand,Acme,PO1,\"1,500\",\"24,000\",\"-1,234,567.5\",\"12,000.00\"\n",
       std::nullopt,
       {{1500, 24000, -1234567.5, 12000}},
       ""},
      {"semicolons found by the header",
       semicolons + "\r\nR1;Sand;Acme;PO1;1,500;2;3;4\r\n",
       std::nullopt,
       {{1500, 2, 3, 4}},
       ""},
      {"semicolons named", semicolons + "\nR1;Sand;Acme;PO1;1;2;3;4\n", ';', {{1, 2, 3, 4}}, ""},
      {"tabs named",
       "reqn\tgoods\tsupplier\torder\test\tbud\tval\trev\nR1\tSand\tAcme\tPO1\t1\t2\t3,000\t4\n",
       '\t',
       {{1, 2, 3000, 4}},
       ""},
      {"unused columns and records at the end",
       semicolons + ";;;\nR1;Sand;Acme;PO1;1;2;3;4;;;\n;;;;;;;;;;;\n;;;;;;;;\n\"\";;; ;;;;\n",
       std::nullopt,
       {{1, 2, 3, 4}},
       ""},
      {"a row with fewer unused columns than the header",
       header + ",,\nR1,Sand,Acme,PO1,1,2,3,4\n",
       std::nullopt,
       {{1, 2, 3, 4}},
       ""},
      {"an empty record between rows is a row",
       header + "\nR1,Sand,Acme,PO1,1,2,3,4\n,,,,,,,\nR3,Clay,Acme,PO3,5,6,7,8\n",
       std::nullopt,
       {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}},
       ""},
      // Everything else as before, the line and column named.
      {"a comma that groups nothing",
       semicolons + "\nR1;Sand;Acme;PO1;1,50;2;3;4\n",
       std::nullopt,
       {},
       "line 2, column 5 (est): \"1,50\" is not a number"},
      {"a decimal comma",
       semicolons + "\nR1;Sand;Acme;PO1;1;2;0,5;4\n",
       std::nullopt,
       {},
       "line 2, column 7 (val): \"0,5\" is not a number"},
      {"a value in an unnamed column",
       header + ",\nR1,Sand,Acme,PO1,1,2,3,4,x\n",
       std::nullopt,
       {},
       "line 2: 9 fields where the header has 8"},
      {"an empty column between named ones",
       "reqn,,goods,supplier,order,est,bud,val,rev\n",
       std::nullopt,
       {},
       "line 1, column 2: unknown column \"\""},
      {"a named separator is the only one",
       semicolons + "\nR1;Sand;Acme;PO1;1;2;3;4\n",
       ',',
       {},
       "line 1, column 1: unknown column \"Reqn;Goods;Supplier;Order;Est;Bud;Val;Rev\""},
      {"semicolons that do not name the columns",
       "reqn;goods;nothing\n",
       std::nullopt,
       {},
       "line 1, column 1: unknown column \"reqn;goods;nothing\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportSettings settings;
    settings.default_reference = "AB";
    settings.separator = c.separator;
    FileContents contents;
    std::string error;
    const bool imported = ImportCsv(BudgetProfile(), c.csv, settings, contents, error);
    if (c.amounts.empty()) {
      EXPECT_FALSE(imported);
      EXPECT_EQ(error.substr(0, c.error.size()), c.error);
      continue;
    }
    ASSERT_TRUE(imported) << error;
    ASSERT_EQ(contents.row_count, static_cast<int>(c.amounts.size()));
    for (std::size_t r = 0; r < c.amounts.size(); ++r) EXPECT_EQ(contents.rows[r].amount, c.amounts[r]) << r;
    EXPECT_EQ(contents.rows[0].text[1], utf8::PadTo("Sand", 18));
  }
}

}  // namespace
}  // namespace korveda::cli
