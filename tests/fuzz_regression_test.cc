// The fuzz targets' seeds and every input a fuzz run ever found (under
// tests/fuzz/regressions/<application>/) go through the same checks as in
// the fuzz targets, in the normal test run.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "file_round_trip.h"

namespace korveda {
namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> paths;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d))
      if (entry->d_name[0] != '.') paths.push_back(dir + "/" + entry->d_name);
    closedir(d);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(FuzzInputs, SeedsAndFoundInputsPassTheReadersChecks) {
  struct App {
    const char* dir;
    const AppProfile& (*profile)();
  };
  const std::string root = std::string(KORVEDA_SOURCE_DIR) + "/tests/fuzz/";
  int accepted = 0;
  for (const App app : {App{"decision", DecisionProfile}, App{"register", RegisterProfile},
                        App{"budget", BudgetProfile}, App{"schedule", ScheduleProfile}}) {
    const std::vector<std::string> seeds = FilesIn(root + "corpus/" + app.dir);
    EXPECT_GE(seeds.size(), 6u) << app.dir;
    std::vector<std::string> inputs = seeds;
    for (const std::string& path : FilesIn(root + "regressions/" + app.dir)) inputs.push_back(path);
    for (const std::string& path : inputs) {
      const std::string bytes = Bytes(path);
      EXPECT_EQ(fuzz::CheckRoundTrip(app.profile(), bytes), "") << path;
      FileContents contents;
      if (ReadDataFile(app.profile(), bytes, contents)) ++accepted;
    }
  }
  // The seeds are files the program writes: all of them load.
  EXPECT_GE(accepted, 28);
}

// The checks themselves: they find a reader that lets a field grow past its width.
TEST(FuzzInputs, TheChecksFindAFieldWiderThanItsWidth) {
  AppProfile wide = DecisionProfile();
  wide.read_amounts = [](LineReader& reader, Row& row) {
    row.text[0] += reader.Text(5);
    return true;
  };
  wide.write_amounts = [](const Row&, std::string& out) { out += "more\r\n"; };
  const std::string bytes = "  AB\r\n  1\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\nmore\r\n\r\n1\r\n1\r\n2000\r\n";
  EXPECT_EQ(fuzz::CheckRoundTrip(wide, bytes), "accepted file: text field wider than its width");
  EXPECT_EQ(fuzz::CheckRoundTrip(DecisionProfile(), bytes), "");
  // A value that changes on the way through the file is found too.
  AppProfile lossy = DecisionProfile();
  lossy.write_amounts = [](const Row&, std::string& out) { out += "x\r\n"; };
  EXPECT_EQ(fuzz::CheckRoundTrip(lossy, "  AB\r\n  1\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\n\r\n1\r\n1\r\n2000\r\n"),
            "description changed");
}

}  // namespace
}  // namespace korveda
