// Writes seed files for the four readers' fuzz targets, as the program writes
// its data files, plus the variants a file may come in (line feeds alone, an
// end-of-text byte, a file that ends early, a full table); exports for the
// import's target, and what terminals send for the key decoder's:
//   korveda_fuzz_seeds <directory>   makes <directory>/<application>/<seed>,
//                                    <directory>/import/<seed>, <directory>/keys/<seed>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "apps/suite_apps.h"
#include "cli/export.h"
#include "table/data_file.h"

namespace korveda {
namespace {

// Builds a table in memory for WriteDataFile to turn into bytes. The rows argument must not exceed
// profile.capacity, because rows are filled by index without a bounds check.
DataSet SampleTable(const AppProfile& profile, int rows, bool varied) {
  DataSet data;
  // Row 0 stays a placeholder and real rows start at 1, hence the extra element; rows past
  // row_count keep the placeholder too.
  data.rows.assign(static_cast<std::size_t>(profile.capacity) + 1, PlaceholderRow(profile));
  data.file_ref = varied ? "S\xc3\xa9" : "None";
  data.description = varied ? "Site works \xe2\x82\xac phase 2" : "";
  data.update_date = {2026, 12, 22};
  data.row_count = rows;
  const char* const texts[] = {"A1", "Excavate \xc3\xa9 trench", "JS", "Y", "12/3/27", "\xff stray", "  "};
  for (int r = 1; r <= rows; ++r) {
    Row& row = data.rows[static_cast<std::size_t>(r)];
    // Texts rotate by row and field, so row 1 starts with the "Excavate" text. The cut counts
    // bytes: a width of 10 would keep just the first byte of the two-byte é.
    for (std::size_t f = 0; f < row.text.size(); ++f)
      row.text[f] = std::string(texts[(r + f) % 7]).substr(0, static_cast<std::size_t>(profile.text_widths[f]));
    // Varied amounts include fractions and negatives: row 1, amount 1 gives 1250.5 - 3000 =
    // -1749.5.
    for (std::size_t a = 0; a < row.amount.size(); ++a)
      row.amount[a] = varied ? (r * 1250.5 - static_cast<double>(a) * 3000) : 0;
    for (std::size_t c = 0; c < row.grid.size(); ++c) row.grid[c] = (r + c) % 4 == 0 ? "XX" : ". ";
  }
  data.key_texts.assign(static_cast<std::size_t>(profile.key_texts.count), std::string(profile.key_texts.placeholder));
  if (varied && !data.key_texts.empty()) data.key_texts[0] = "Design";
  return data;
}

// Drops every carriage return, wherever it stands, not just those before a line feed.
std::string LineFeedsOnly(std::string bytes) {
  std::string out;
  for (const char c : bytes)
    if (c != '\r') out += c;
  return out;
}

// Binary mode keeps the line ends as given; the temporary stream is flushed and closed when the
// statement ends.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace
}  // namespace korveda

int main(int argc, char** argv) {
  using namespace korveda;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  struct App {
    const char* name;
    const AppProfile& (*profile)();
  };
  for (const App app : {App{"decision", DecisionProfile}, App{"register", RegisterProfile},
                        App{"budget", BudgetProfile}, App{"schedule", ScheduleProfile}}) {
    const AppProfile& profile = app.profile();
    const std::string dir = root + "/" + app.name;
    mkdir(dir.c_str(), 0755);
    const std::string fresh = WriteDataFile(profile, SampleTable(profile, 1, false));
    const std::string some = WriteDataFile(profile, SampleTable(profile, 4, true));
    Put(dir + "/fresh", fresh);
    Put(dir + "/rows", some);
    Put(dir + "/empty-table", WriteDataFile(profile, SampleTable(profile, 0, true)));
    Put(dir + "/line-feeds", LineFeedsOnly(some));
    Put(dir + "/end-of-text", some + "\x1a" + "ignored");
    Put(dir + "/ends-early", some.substr(0, some.size() / 2));
    Put(dir + "/full", WriteDataFile(profile, SampleTable(profile, profile.capacity, true)));
    // Numbers as a hand-made file may hold them: blanks around, a sign,
    // leading zeros; amounts with fractions and powers of ten.
    std::string odd = "  AB\r\n +2 \r\n";
    for (int r = 0; r < 2; ++r) {
      for (std::size_t f = 0; f < profile.text_widths.size(); ++f) odd += "text that runs past the field\r\n";
      for (int c = 0; c < profile.cell_count; ++c) odd += "XYZ\r\n";
      const char* const amounts[] = {"12.5", "-0.4", "1e3", "  7  rest of line"};
      for (int a = 0; a < profile.amount_count; ++a) odd += std::string(amounts[a % 4]) + "\r\n";
    }
    odd += "A description longer than thirty characters\r\n07\r\n 3 \r\n+2027\r\n";
    for (int i = 0; i < profile.key_texts.count; ++i) odd += "key text that is too long\r\n";
    Put(dir + "/odd-numbers", odd);
  }
  // The import's seeds: its first byte chooses the application (0 to 3 in
  // the order above) and JSON (4) or CSV.
  const std::string imports = root + "/import";
  mkdir(imports.c_str(), 0755);
  int index = 0;
  for (const App app : {App{"decision", DecisionProfile}, App{"register", RegisterProfile},
                        App{"budget", BudgetProfile}, App{"schedule", ScheduleProfile}}) {
    const AppProfile& profile = app.profile();
    FileContents contents;
    if (!ReadDataFile(profile, WriteDataFile(profile, SampleTable(profile, 4, true)), contents)) return 1;
    int replaced = 0;
    Put(imports + "/" + app.name + "-json",
        std::string(1, static_cast<char>(index | 4)) + cli::ExportJson(profile, contents, replaced));
    if (profile.key_texts.count == 0) {
      Put(imports + "/" + app.name + "-csv",
          std::string(1, static_cast<char>(index)) + cli::ExportCsv(profile, contents));
      Put(imports + "/" + app.name + "-csv-headings",
          std::string(1, static_cast<char>(index)) + cli::ExportCsv(profile, contents, {true, true}));
    }
    ++index;
  }
  // The key decoder's: the sizes of the reads, a 0, then the bytes.
  const std::string keys = root + "/keys";
  mkdir(keys.c_str(), 0755);
  using namespace std::string_literals;
  const std::pair<const char*, std::string> sent[] = {
      {"cursor-keys", "\x01\x02\0\x1b[A\x1bOB\x1b[1;5C\x1b[3~\x1b[[A\x1bOp"s},
      {"paste", "\x03\0\x1b[200~line one\r\nline \x1b two\x1b[201~x"s},
      {"text",
       "\x05\x01\0Caf\xc3\xa9 \xe2\x82\xac"
       "5\r\n\xff\x7f\x08\x1b"s},
  };
  for (const auto& [name, bytes] : sent) Put(keys + "/" + name, bytes);
  return 0;
}
