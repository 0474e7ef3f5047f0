// Random tables of every application, saved by the program and loaded back
// by it, come back as they were: every text byte for byte (UTF-8 and stray
// bytes included), every grid cell and key text, the row count from 0 to the
// capacity, the date, and the amounts as the data file writes them, rounded
// to whole numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "console/console.h"
#include "framework/application.h"
#include "harness.h"
#include "printing/printer.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  /// One character as the keyboard or a data file can bring it: no control
  /// characters (they never reach a field), but any UTF-8 and stray bytes.
  /// A name has no '/' and no stray bytes.
  std::string Char(bool for_name = false) {
    static const char* const kWide[] = {"\xc3\xa9",     "\xc3\x9f",     "\xc5\x93",         "\xe2\x82\xac",
                                        "\xe2\x9c\x93", "\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\xf0\x9d\x84\x9e"};
    switch (Between(0, 9)) {
      case 0:
        return std::string(1, ' ');
      case 1:
      case 2:
        return kWide[Between(0, 7)];
      case 3:
        // A byte that is no character of its own: a lone continuation or lead
        // byte. Not in a name, which is typed: two of them could make a control character.
        if (!for_name) return std::string(1, static_cast<char>(Between(0x80, 0xff)));
        return "\xc3\xa9";
      default: {
        const char c = static_cast<char>(Between(33, 126));
        return std::string(1, for_name && c == '/' ? '_' : c);
      }
    }
  }

  /// Up to `width` characters, often fewer, sometimes exactly `width` or none.
  std::string Text(int width, bool for_name = false) {
    int length = Between(0, width);
    if (OneIn(4)) length = width;
    std::string text;
    for (int i = 0; i < length; ++i) text += Char(for_name);
    return utf8::Take(text, static_cast<std::size_t>(width));
  }

  double Amount() {
    switch (Between(0, 6)) {
      case 0:
        return 0.0;
      case 1:
        return Between(-999, 9999);
      case 2:
        // Halves and other fractions, both signs: the file rounds them.
        return Between(-20000, 20000) / 4.0;
      case 3:
        return Between(-100, 100) / 1000.0;
      case 4:
        return std::ldexp(static_cast<double>(Between(1, 1 << 30)), Between(0, 40));
      case 5:
        return -std::ldexp(static_cast<double>(Between(1, 1 << 30)), Between(-30, 20));
      default:
        return Between(0, 999999) + Between(0, 99) / 100.0;
    }
  }

 private:
  std::mt19937 engine_;
};

// The program's own platform on a scratch directory, with keys queued ahead.
struct Rig {
  ScratchDir dir;
  FixedClock clock{{2026, 12, 22}};
  ScriptKeys keys{std::vector<Key>{}};
  CapturePrinter printer;
  FileSystem files{dir.path()};
  Console console{keys, clock};
  Platform platform{console, printer, files};
};

void Fill(Random& random, const AppProfile& profile, DataSet& data) {
  // A reference that names a file: hidden and empty names are refused at the disk.
  do {
    data.file_ref = random.Text(4, true);
  } while (!DataFileName(data.file_ref, profile.data_extension));
  data.description = random.Text(30);
  data.update_date = {random.Between(0, 65535), random.Between(0, 65535), random.Between(0, 65535)};
  if (random.OneIn(3)) data.update_date = {random.Between(1900, 2100), random.Between(1, 12), random.Between(1, 31)};
  switch (random.Between(0, 5)) {
    case 0:
      data.row_count = 0;
      break;
    case 1:
      data.row_count = profile.capacity;
      break;
    default:
      data.row_count = random.Between(0, profile.capacity);
  }
  for (int r = 1; r <= profile.capacity; ++r) {
    Row& row = data.rows[static_cast<std::size_t>(r)];
    for (std::size_t f = 0; f < row.text.size(); ++f) row.text[f] = random.Text(profile.text_widths[f]);
    for (double& amount : row.amount) amount = random.Amount();
    for (std::string& cell : row.grid) cell = random.Text(2);
  }
  for (std::string& text : data.key_texts) text = random.Text(profile.key_texts.width);
}

TEST(RoundTrip, RandomTablesOfEveryApplicationComeBackFromTheirDataFile) {
  Random random(20261222);
  int cases = 0, rows = 0;
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    for (int n = 0; n < 80; ++n) {
      SCOPED_TRACE(std::string(app.name) + " case " + std::to_string(n));
      Rig rig;
      Application saver(rig.platform, profile);
      DataSet& data = saver.table().data();
      data.key_texts.assign(static_cast<std::size_t>(profile.key_texts.count),
                            std::string(profile.key_texts.placeholder));
      Fill(random, profile, data);
      rig.keys.Add(" ");
      ASSERT_TRUE(saver.SaveData()) << "file ref " << ::testing::PrintToString(data.file_ref);

      // The loading application types the reference at its prompt and keeps the file.
      Application loader(rig.platform, profile);
      for (std::string_view c : utf8::Chars(data.file_ref))
        rig.keys.Add(std::string(c) == "<" ? "<lt>" : std::string(c));
      rig.keys.Add("<ret> n");
      loader.LoadData();
      ASSERT_EQ(rig.keys.Remaining(), 0u);
      const DataSet& back = loader.table().data();
      // The backup question comes only after a load that succeeded.
      ASSERT_EQ(rig.console.screen().Line(21).substr(0, 18), "Backup data (y/n)?");

      EXPECT_EQ(back.file_ref, RightAligned(data.file_ref, 4));
      ASSERT_EQ(back.row_count, data.row_count);
      for (int r = 1; r <= data.row_count; ++r) {
        const Row& want = data.rows[static_cast<std::size_t>(r)];
        const Row& got = back.rows[static_cast<std::size_t>(r)];
        ASSERT_EQ(got.text, want.text) << "row " << r;
        ASSERT_EQ(got.grid, want.grid) << "row " << r;
        ASSERT_EQ(got.amount.size(), want.amount.size());
        for (std::size_t a = 0; a < want.amount.size(); ++a)
          ASSERT_EQ(got.amount[a], std::round(want.amount[a]))
              << "row " << r << " amount " << a << " was " << want.amount[a];
      }
      EXPECT_EQ(back.description, data.description);
      EXPECT_EQ(back.update_date, data.update_date);
      EXPECT_EQ(back.key_texts, data.key_texts);
      EXPECT_FALSE(back.unsaved);
      ++cases;
      rows += data.row_count;
    }
  }
  EXPECT_EQ(cases, 320);
  // The fixed seed gives the spread the test means to cover.
  EXPECT_GT(rows, 320 * 40);
}

}  // namespace
}  // namespace korveda::testing
