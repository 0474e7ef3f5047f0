// What the layer libraries cannot check by themselves: the headers of one
// application are its own. Every other file of the program and the
// benchmark reaches an application through its profile (apps/suite_apps.h),
// so that what the command line or another application needs of it is data
// of the profile, not its internals. Tests may look inside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "src/cli/table.cc: apps/schedule/schedule.h" for each include of an
// application's own header from outside that application's folder.
std::vector<std::string> IncludesOfAnotherApplication(const fs::path& root) {
  std::vector<std::string> found;
  for (const fs::path& folder : {root / "src", root / "bench"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".cc" && ext != ".h") continue;
      const std::string relative = fs::relative(entry.path(), root).string();
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        // #include "apps/<application>/<header>"
        constexpr std::string_view kPrefix = "#include \"apps/";
        if (!line.starts_with(kPrefix)) continue;
        const std::size_t slash = line.find('/', kPrefix.size());
        if (slash == std::string::npos) continue;
        const std::string app = line.substr(kPrefix.size(), slash - kPrefix.size());
        if (!relative.starts_with("src/apps/" + app + "/")) found.push_back(relative + ": " + line);
      }
    }
  }
  return found;
}

TEST(IncludeRules, NoFileOutsideAnApplicationIncludesItsOwnHeaders) {
  EXPECT_EQ(IncludesOfAnotherApplication(KORVEDA_SOURCE_DIR), std::vector<std::string>{});
}

}  // namespace
