// The bash completion file: installed where bash-completion looks for it, and
// completing commands, options and the files each command takes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "harness.h"
#include "real_program.h"

namespace korveda::testing {
namespace {

// What the completion offers for the words (the last one being completed), sorted, one a line.
std::string Completed(const ScratchDir& dir, const std::string& script, const std::string& words) {
  int status = 0;
  // File names are completed from the current directory, hence the cd. The C locale fixes the
  // order, capitals before small letters, so S.SHD comes before old.axt on every machine. With
  // nothing to offer, printf still prints one empty line, which is why an empty result is expected
  // as "\n".
  const std::string out = Shell("cd " + Quote(dir.path()) + " && bash --norc --noprofile -c " +
                                    Quote("source " + Quote(script) + " && COMP_WORDS=(" + words +
                                          ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _korveda && "
                                          "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort"),
                                &status);
  // The steps are joined by &&, so a script that cannot be sourced or a completion function that
  // returns an error shows here, and not just as missing offers.
  EXPECT_EQ(status, 0) << words;
  return out;
}

// The cases run on the installed copy, so the install rule and the script are tested together.
// This needs a finished build in KORVEDA_BUILD_DIR.
TEST(Completion, InstalledAndCompletesCommandsOptionsAndTheFilesEachCommandTakes) {
  ScratchDir prefix;
  int status = 0;
  const std::string log =
      Shell("cmake --install " + Quote(KORVEDA_BUILD_DIR) + " --prefix " + Quote(prefix.path()) + " 2>&1", &status);
  // Nothing below can work without the installed file, so the test stops here and shows cmake's
  // output.
  ASSERT_EQ(status, 0) << log;
  const std::string script = prefix.path() + "/share/bash-completion/completions/korveda";
  ASSERT_EQ(ReadFile(script), ReadFile(std::string(KORVEDA_SOURCE_DIR) + "/doc/korveda.bash-completion"));

  ScratchDir dir;
  // One file for each kind of name the commands tell apart. Edit leaves out old.axt and the
  // .save.2 copy, which export offers, chart takes the S.SHD names alone, and no command offers
  // notes.txt.
  for (const char* name : {"JB1.ACT", "old.axt", "S.SHD", "S.SHD.save.2", "in.csv", "in.json", "notes.txt"})
    dir.Put(name, "");
  struct Case {
    std::string words;
    std::string offered;
  };
  // A final '' is an empty word, as when Tab is pressed after a blank, so everything that fits
  // there is offered.
  const Case cases[] = {
      {"korveda ''", "chart\ndiff\nedit\nexport\ngit-setup\nhelp\nimport\nlist\nlog\nmerge\nprint\nreport\nshow\n"},
      {"korveda report --", "--help\n--output\n"},
      {"korveda help r", "report\n"},
      {"korveda edit ''", "JB1.ACT\nS.SHD\n"},
      {"korveda ex", "export\n"},
      {"korveda -C . im", "import\n"},
      {"korveda --", "--directory\n--help\n--version\n"},
      {"korveda help p", "print\n"},
      {"korveda export ''", "JB1.ACT\nS.SHD\nS.SHD.save.2\nold.axt\n"},
      {"korveda export JB1.ACT --", "--crlf\n--csv\n--format\n--headings\n--help\n--json\n--output\n"},
      {"korveda edit JB1.ACT --", "--csv\n--format\n--help\n--json\n"},
      {"korveda import in.csv --s", "--separator\n"},
      {"korveda import in.csv --separator ''", "tab\n"},
      {"korveda print JB1.ACT --d", "--destination\n"},
      {"korveda export JB1.ACT --format ''", "csv\njson\n"},
      {"korveda chart ''", "S.SHD\nS.SHD.save.2\n"},
      {"korveda import ''", "in.csv\nin.json\n"},
      {"korveda import in.csv --to ''", "JB1.ACT\nS.SHD\n"},
      {"korveda list --", "--help\n--json\n"},
      {"korveda log ''", "JB1.ACT\nS.SHD\n"},
      {"korveda show JB1.ACT@HE", "\n"},
      {"korveda git-setup --", "--apply\n--help\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Completed(dir, script, c.words), c.offered) << c.words;
}

}  // namespace
}  // namespace korveda::testing
