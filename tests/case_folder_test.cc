// Behaviour cases kept as folders of data under tests/cases/NAME/:
//   keys     the keys typed from the title screen (line ends are left out,
//            so a long script may be split over lines; <ret> is Enter)
//   in/      files put in the working directory before the first key
//   screen   the whole screen after the last key, trailing blanks left out
//   files/   every file in the working directory afterwards (lock files
//            aside), byte for byte
//   printed  the bytes printed
// Each part but keys is optional; what a case holds is compared, with a diff
// of the lines on failure.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace korveda::testing {
namespace {

const std::string kCases = std::string(KORVEDA_SOURCE_DIR) + "/tests/cases";

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The cases: the folders under tests/cases.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const std::string& name : DirectoryNames(kCases)) {
    struct stat info {};
    if (stat((kCases + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> SplitAtNewlines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of both texts, each marked ' ' when in both, '-' when only
// expected and '+' when only got, from their longest common run of lines.
std::string LineDiff(const std::string& expected, const std::string& got) {
  const std::vector<std::string> a = SplitAtNewlines(expected), b = SplitAtNewlines(got);
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  std::string out = "--- expected\n+++ got\n";
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out += " " + a[i++] + "\n";
      ++j;
    } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
      out += "-" + a[i++] + "\n";
    } else {
      out += "+" + b[j++] + "\n";
    }
  }
  return out;
}

// Control characters shown as escapes, so that a diff of files shows their line ends.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\n') {
      out += "\\n\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\f') {
      out += "\\f";
    } else {
      out += c;
    }
  }
  return out;
}

::testing::AssertionResult Same(const std::string& what, const std::string& expected, const std::string& got,
                                bool bytes) {
  if (expected == got) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " differs:\n"
                                       << (bytes ? LineDiff(Visible(expected), Visible(got)) : LineDiff(expected, got));
}

class CaseFolder : public ::testing::TestWithParam<std::string> {};

TEST_P(CaseFolder, GivesTheExpectedScreenFilesAndPrintOut) {
  const std::string dir = kCases + "/" + GetParam();
  ASSERT_TRUE(Exists(dir + "/keys")) << dir << " has no keys";
  const bool checks_something = Exists(dir + "/screen") || Exists(dir + "/files") || Exists(dir + "/printed");
  ASSERT_TRUE(checks_something) << dir << " expects nothing";

  Session s;
  for (const std::string& name : DirectoryNames(dir + "/in")) s.dir().Put(name, Slurp(dir + "/in/" + name));
  std::string keys = Slurp(dir + "/keys");
  keys.erase(std::remove(keys.begin(), keys.end(), '\n'), keys.end());
  s.Run(keys);

  if (Exists(dir + "/screen")) {
    EXPECT_TRUE(Same("the screen", Slurp(dir + "/screen"), s.Screen(), false));
  }
  if (Exists(dir + "/files")) {
    const std::vector<std::string> expected = DirectoryNames(dir + "/files");
    EXPECT_EQ(s.dir().Names(), expected) << "the files in the directory, lock files aside";
    for (const std::string& name : expected) {
      if (s.dir().Has(name)) {
        EXPECT_TRUE(Same(name, Slurp(dir + "/files/" + name), s.dir().Get(name), true));
      }
    }
  }
  if (Exists(dir + "/printed")) {
    EXPECT_TRUE(Same("the print-out", Slurp(dir + "/printed"), s.printer().Printed(), true));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaseFolder, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace korveda::testing
