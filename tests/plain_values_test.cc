// Exports give each value as a user means it, and an import takes it back as
// the screens hold it: case by case in every application, through the real
// binary, JSON and CSV.
#include <gtest/gtest.h>

#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "command_line_run.h"
#include "data_file_text.h"
#include "harness.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

struct Case {
  const char* what;
  /// What the field holds once shown (padded to its width by the page).
  std::string plain_or_mark;
  /// The JSON value and the CSV field of the export.
  nlohmann::ordered_json json;
  std::string csv;
  /// What comes back through CSV, when not the field itself.
  const char* csv_back = nullptr;
};

const Case kCases[] = {
    {"plain", "Cement", "Cement", "Cement"},
    {"comma", "a,b c", "a,b c", "\"a,b c\""},
    {"quotes", "say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"UTF-8", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
     "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
    {"leading blanks kept", "  lead", "  lead", "  lead"},
    {"blanks only", "", "", "", "."},
    {"the mark", ".", nullptr, ""},
    {"a formula", "=1+2", "=1+2", "'=1+2"},
};

// The widest text field of each application, where every case fits.
std::size_t WidestText(const AppProfile& profile) {
  std::size_t widest = 0;
  for (std::size_t f = 0; f < profile.text_widths.size(); ++f)
    if (profile.text_widths[f] > profile.text_widths[widest]) widest = f;
  return widest;
}

// Row r holds case r in its widest field; every other text is the mark, all padded as shown.
DataSet CaseTable(const AppProfile& profile, const std::vector<std::string>& widest_values) {
  const std::size_t widest = WidestText(profile);
  DataSet data = TableOf(
      profile, static_cast<int>(widest_values.size()),
      [&](int r, std::size_t f) {
        const std::string value = f == widest ? widest_values[static_cast<std::size_t>(r - 1)] : ".";
        return utf8::PadTo(value, static_cast<std::size_t>(profile.text_widths[f]));
      },
      [](int r, std::size_t a) { return r * 1000.0 - static_cast<double>(a); },
      [](int r, std::size_t c) { return std::string((r + c) % 3 == 0 ? "X " : ". "); });
  data.file_ref = " JB1";
  data.description = "Depot, \"east\"";
  for (int i = 0; i < profile.key_texts.count; ++i)
    data.key_texts.push_back(utf8::PadTo(i % 2 == 0 ? "X  Dig,\"it\"" : ".", 11));
  return data;
}

std::string Ext(const AppProfile& profile) { return std::string(profile.data_extension); }

TEST(PlainValues, EveryApplicationExportsAwkwardTextsPlainAndImportsThemBackAsShown) {
  std::vector<std::string> values;
  for (const Case& c : kCases) values.push_back(c.plain_or_mark);
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    ScratchDir dir;
    const std::string file = WriteDataFile(profile, CaseTable(profile, values));
    dir.Put("JB1" + Ext(profile), file);
    const Result json_export = Korveda(dir, "export JB1" + Ext(profile) + " --format json -o t.json");
    ASSERT_EQ(json_export.code, 0) << json_export.err;
    const auto json = nlohmann::ordered_json::parse(dir.Get("t.json"));
    // Keys in column order: the widest text's key is the one at its place.
    const std::string widest_key = std::next(json["rows"][0].begin(), WidestText(profile)).key();
    for (std::size_t r = 0; r < std::size(kCases); ++r) {
      const nlohmann::ordered_json& row = json["rows"][r];
      EXPECT_EQ(row[widest_key], kCases[r].json) << profile.title << ": " << kCases[r].what;
      // Every other text is the never-entered mark: null.
      for (const auto& [key, value] : row.items()) {
        if (key != widest_key && value.is_string()) {
          EXPECT_NE(value, ".") << profile.title << " " << key;
        }
      }
    }
    EXPECT_EQ(json["reference"], "JB1");
    EXPECT_EQ(json["updated"], "2025-06-07");
    if (profile.key_texts.count > 0) {
      EXPECT_EQ(json["keys"][0], "X  Dig,\"it\"");
      EXPECT_TRUE(json["keys"][1].is_null());
      EXPECT_EQ(json["rows"][0]["c"], "X");
      EXPECT_TRUE(json["rows"][0]["a"].is_null());
    }
    // JSON gives back every byte of a file saved after showing its rows.
    const Result json_import = Korveda(dir, "import t.json --to J2" + Ext(profile));
    ASSERT_EQ(json_import.code, 0) << json_import.err;
    DataSet expected = CaseTable(profile, values);
    expected.file_ref = "  J2";
    EXPECT_EQ(dir.Get("J2" + Ext(profile)), WriteDataFile(profile, expected)) << profile.title;

    const Result csv_export = Korveda(dir, "export JB1" + Ext(profile) + " -o t.csv");
    if (profile.key_texts.count > 0) {
      EXPECT_EQ(csv_export.code, 1) << profile.title;
      continue;
    }
    ASSERT_EQ(csv_export.code, 0) << csv_export.err;
    const std::string csv = dir.Get("t.csv");
    std::vector<std::string> lines;
    for (std::size_t pos = 0, end; (end = csv.find('\n', pos)) != std::string::npos; pos = end + 1)
      lines.push_back(csv.substr(pos, end - pos));
    ASSERT_EQ(lines.size(), std::size(kCases) + 1) << csv;
    for (std::size_t r = 0; r < std::size(kCases); ++r) {
      // The fields before the widest are empty (the mark), so the case starts after as many commas.
      const std::string& line = lines[r + 1];
      std::size_t start = 0;
      for (std::size_t f = 0; f < WidestText(profile); ++f) start = line.find(',', start) + 1;
      EXPECT_EQ(line.substr(0, start), std::string(WidestText(profile), ',')) << profile.title;
      EXPECT_EQ(line.substr(start, kCases[r].csv.size() + 1), kCases[r].csv + ",")
          << profile.title << ": " << kCases[r].what << ": " << line;
    }
    const Result csv_import = Korveda(dir, "import t.csv --to C2" + Ext(profile) + " --description Copied");
    ASSERT_EQ(csv_import.code, 0) << csv_import.err;
    std::vector<std::string> back = values;
    for (std::size_t r = 0; r < back.size(); ++r)
      if (kCases[r].csv_back) back[r] = kCases[r].csv_back;
    FileContents got, want;
    ASSERT_TRUE(ReadDataFile(profile, dir.Get("C2" + Ext(profile)), got));
    ASSERT_TRUE(ReadDataFile(profile, WriteDataFile(profile, CaseTable(profile, back)), want));
    EXPECT_EQ(got.rows, want.rows) << profile.title;
  }
}

TEST(PlainValues, ScheduleGivesItsPercentAsANumberAndTakesOneBack) {
  ScratchDir dir;
  DataSet data = CaseTable(ScheduleProfile(), {"Dig", "Pour", "Cure"});
  data.rows[1].text[3] = "50 ";
  data.rows[2].text[3] = ".  ";
  data.rows[3].text[3] = "ab ";
  dir.Put("S.SHD", WriteDataFile(ScheduleProfile(), data));
  const Result r = Korveda(dir, "export S.SHD --format json");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["rows"][0]["percent"], 50);
  EXPECT_TRUE(json["rows"][1]["percent"].is_null());
  EXPECT_EQ(json["rows"][2]["percent"], "ab");
  std::string edited = r.out;
  edited.replace(edited.find("\"percent\": 50"), 13, "\"percent\": 75");
  dir.Put("s.json", edited);
  ASSERT_EQ(Korveda(dir, "import s.json --to S.SHD --force").code, 0);
  FileContents contents;
  ASSERT_TRUE(ReadDataFile(ScheduleProfile(), dir.Get("S.SHD"), contents));
  EXPECT_EQ(contents.rows[0].text[3], "75 ");
  EXPECT_EQ(contents.rows[1].text[3], ".  ");
}

}  // namespace
}  // namespace korveda::testing

namespace korveda::testing {
namespace {

TEST(PlainValues, ATableTheSuiteSavedComesBackByteForByteThroughJsonAndItsMeaningThroughCsv) {
  // Entered, shown and saved by the full-screen suite: the page pads every field it shows.
  Session s;
  s.Run(
      "D UONAB<ret>Depot, \"east\"<ret>UA1<ret>R1<ret>Cement, \"grey\" caf\xc3\xa9<ret>PM<ret>JB<ret>"
      "UA2<ret>R2<ret>a,b<ret><ret>  x<ret>UOY2<ret>Y<ret>UOW2<ret>1/2/27<ret>FS");
  const std::string saved = s.dir().Get("AB.ACT");
  ASSERT_FALSE(saved.empty());
  // Elsewhere: the running suite holds its table's lock.
  ScratchDir dir;
  dir.Put("AB.ACT", saved);
  const Result json = Korveda(dir, "export AB.ACT --format json -o ab.json");
  ASSERT_EQ(json.code, 0) << json.err;
  const auto doc = nlohmann::json::parse(dir.Get("ab.json"));
  EXPECT_EQ(doc["rows"][0]["task"], "Cement, \"grey\" caf\xc3\xa9");
  EXPECT_TRUE(doc["rows"][0]["done"].is_null());
  EXPECT_EQ(doc["rows"][1]["by"], "  x");
  EXPECT_EQ(doc["rows"][1]["when"], "1/2/27");
  ASSERT_EQ(Korveda(dir, "import ab.json --to AB.ACT --force").code, 0);
  EXPECT_EQ(dir.Get("AB.ACT"), saved);
  ASSERT_EQ(Korveda(dir, "export AB.ACT -o ab.csv").code, 0);
  ASSERT_EQ(Korveda(dir, "import ab.csv --to AB.ACT --force --description \"Depot, \\\"east\\\"\"").code, 0);
  FileContents before, after;
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), saved, before));
  ASSERT_TRUE(ReadDataFile(DecisionProfile(), dir.Get("AB.ACT"), after));
  // Row 2's For, entered empty, is a field of blanks: through CSV it comes back as the never-entered mark.
  ASSERT_EQ(before.rows.at(1).text[2], "     ");
  before.rows[1].text[2] = ".    ";
  for (std::size_t r = 0; r < 2; ++r) EXPECT_EQ(after.rows.at(r).text, before.rows.at(r).text) << r;
  EXPECT_EQ(after.description, before.description);
}

}  // namespace
}  // namespace korveda::testing
