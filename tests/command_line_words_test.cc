// The command line's words on the real binary: the format options, the
// nearest command for a mistyped one, how much of an argument a message
// repeats, and every option alike in the parser, the help, the manual page
// and the bash completion.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "cli/options.h"
#include "command_line_run.h"
#include "harness.h"
#include "real_program.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

// The last test walks this list, so a command left out of it has its options checked nowhere in
// that test. The word help is not here: its own output is compared with the options that stand
// before a command.
const char* const kCommands[] = {"list",  "export", "import",    "print", "chart", "edit",
                                 "merge", "diff",   "git-setup", "log",   "show",  "report"};

// Each case is a mistake in the words alone, so the program must end with code 2 and say what is
// wrong in the first line of standard error. A guess needs a near match: 'edt' gets 'edit', while
// 'ls' gets none.
TEST(CommandLineWords, MistakesAreToldInFewWordsWithTheNearestCommand) {
  // Seventy plain letters, ten more than a message repeats, so each case built on it expects the
  // cut and the three dots.
  const std::string accents(70, 'a');
  std::string long_e;
  // Each turn adds one character of two bytes. A cut that counted bytes would stop after 30 of
  // these characters, where the expected text has 60.
  for (int i = 0; i < 70; ++i) long_e += "\xc3\xa9";
  std::string sixty_e;
  for (int i = 0; i < 60; ++i) sixty_e += "\xc3\xa9";
  struct Case {
    std::string arguments;
    std::string err;  // the first line of standard error
  };
  // Leading signs count toward the sixty characters: an option is repeated as two dashes and 58
  // letters, a directory as a slash and 59. Exactly sixty characters get no dots.
  const Case cases[] = {
      {"exprot", "korveda: unknown command 'exprot' (did you mean 'export'?)"},
      {"EXPORT", "korveda: unknown command 'EXPORT' (did you mean 'export'?)"},
      {"lsit", "korveda: unknown command 'lsit' (did you mean 'list'?)"},
      {"improt", "korveda: unknown command 'improt' (did you mean 'import'?)"},
      {"prnit", "korveda: unknown command 'prnit' (did you mean 'print'?)"},
      {"chrat", "korveda: unknown command 'chrat' (did you mean 'chart'?)"},
      {"edt", "korveda: unknown command 'edt' (did you mean 'edit'?)"},
      {"hepl", "korveda: unknown command 'hepl' (did you mean 'help'?)"},
      {"help exprot", "korveda: help: unknown command 'exprot' (did you mean 'export'?)"},
      // Not close to any: no guess.
      {"ls", "korveda: unknown command 'ls'"},
      {"frobnicate", "korveda: unknown command 'frobnicate'"},
      {"xyz", "korveda: unknown command 'xyz'"},
      {"exporting-everything", "korveda: unknown command 'exporting-everything'"},
      // An argument is quoted with at most 60 characters, never half of one.
      {accents, "korveda: unknown command '" + std::string(60, 'a') + "...'"},
      {std::string(60, 'b'), "korveda: unknown command '" + std::string(60, 'b') + "'"},
      {long_e, "korveda: unknown command '" + sixty_e + "...'"},
      {"help " + accents, "korveda: help: unknown command '" + std::string(60, 'a') + "...'"},
      {"--" + accents, "korveda: unknown option '--" + std::string(58, 'a') + "...'"},
      {"list --" + accents, "korveda: unknown option '--" + std::string(58, 'a') + "...'"},
      {"export A.ACT " + accents, "korveda: export: unexpected argument '" + std::string(60, 'a') + "...'"},
      {"help list " + accents, "korveda: help: unexpected argument '" + std::string(60, 'a') + "...'"},
      {"export A.ACT --format " + accents,
       "korveda: export: --format takes csv or json, not '" + std::string(60, 'a') + "...'"},
      {"import A.csv --to A.ACT --separator " + accents,
       "korveda: import: --separator takes ',', ';' or 'tab', not '" + std::string(60, 'a') + "...'"},
      {"-C /" + accents + " list",
       "korveda: cannot run in '/" + std::string(59, 'a') + "...': No such file or directory"},
      // --json and --csv say what --format says; two different ones are a mistake.
      {"export A.ACT --json --csv", "korveda: export: two formats, 'json' and 'csv'"},
      {"export A.ACT --format csv --json", "korveda: export: two formats, 'csv' and 'json'"},
      {"edit A.ACT --csv --format json", "korveda: edit: two formats, 'csv' and 'json'"},
  };
  // The directory starts empty and no case creates A.ACT or A.csv, so the messages about formats
  // and separators must come before any complaint that a file is not there.
  ScratchDir dir;
  for (const Case& c : cases) {
    const Result r = Korveda(dir, c.arguments);
    EXPECT_EQ(r.code, 2) << c.arguments;
    // With no line feed in the output, find gives npos and substr keeps the whole text, so a
    // message without a line end is still compared.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err) << c.arguments;
  }
  // A refused command must leave nothing behind, not even the file that import was told to write.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(CommandLineWords, JsonAndCsvAreTheFormatsFormatNames) {
  ScratchDir dir;
  DataSet data;
  data.file_ref = "JB1";
  data.description = "Depot";
  data.update_date = {2025, 6, 7};
  data.row_count = 1;
  // The row filled in below is rows[1], so the vector needs two entries for a row_count of 1.
  data.rows.assign(2, PlaceholderRow(DecisionProfile()));
  data.rows[1].text[1] = "Pour";
  dir.Put("JB1.ACT", WriteDataFile(DecisionProfile(), data));
  const Result json = Korveda(dir, "export JB1.ACT --format json");
  const Result csv = Korveda(dir, "export JB1.ACT --format csv");
  ASSERT_EQ(json.code, 0) << json.err;
  ASSERT_EQ(csv.code, 0) << csv.err;
  // If both formats gave the same text, the comparisons below would pass whichever format the
  // short options chose.
  ASSERT_NE(json.out, csv.out);
  // The option may stand before or after the file, and the same format named twice is accepted;
  // only two different ones are refused.
  for (const char* arguments :
       {"export JB1.ACT --json", "export --json JB1.ACT", "export JB1.ACT --json --format json"})
    EXPECT_EQ(Korveda(dir, arguments).out, json.out) << arguments;
  EXPECT_EQ(Korveda(dir, "export JB1.ACT --csv").out, csv.out);
  // edit --json hands the editor JSON: `cat` shows what it got and changes nothing.
  int status = -1;
  // VISUAL is emptied so that a value in the tester's environment cannot take the place of EDITOR,
  // and standard error is dropped so that only what cat prints is looked at.
  const std::string edited = Shell("cd " + Quote(dir.path()) + " && EDITOR=cat VISUAL= " + Quote(KORVEDA_BINARY) +
                                       " edit JB1.ACT --json 2>/dev/null",
                                   &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(edited.substr(0, 1), "{") << edited;
}

// The long options a text names, "--json" and the like.
std::set<std::string> NamedOptions(const std::string& text) {
  const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  std::set<std::string> names;
  // The search goes on two characters after each match, whether or not it gave a name.
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    // Two dashes with no small letter after them name nothing: a bare "--" and "---json" are both
    // passed over.
    if (end >= text.size() || !letter(text[end])) continue;
    while (end < text.size() && (letter(text[end]) || text[end] == '-')) ++end;
    // The name ends at the first character that is neither a small letter nor a dash, so
    // "--format=csv" gives "--format". Repeats fold together in the set.
    names.insert(text.substr(at, end - at));
  }
  return names;
}

// Plays the part of the shell at a Tab press: fills COMP_WORDS, points COMP_CWORD at the last
// word, calls the completion function and prints its COMPREPLY one a line. For "korveda --" there
// are two words, so the index is 1. The words go into the array unquoted, so they must be valid
// bash.
std::string Completion(const std::string& script, const std::string& words) {
  return Shell("bash --norc --noprofile -c " +
               Quote("source " + Quote(script) + " && COMP_WORDS=(" + words +
                     ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _korveda && printf '%s\\n' \"${COMPREPLY[@]}\""));
}

// The parser's own list is the measure. Help and completion must match it exactly, while the
// manual, one page for all commands, need only contain each option.
TEST(CommandLineWords, EveryOptionIsInTheHelpTheManualPageAndTheCompletionAlike) {
  // troff's \- is a minus.
  std::string manual;
  // Dropping the backslashes turns "\-\-json" into "--json", which NamedOptions can find.
  for (const char c : ReadFile(std::string(KORVEDA_SOURCE_DIR) + "/doc/korveda.1"))
    if (c != '\\') manual += c;
  const std::set<std::string> in_manual = NamedOptions(manual);
  const std::string script = std::string(KORVEDA_SOURCE_DIR) + "/doc/korveda.bash-completion";
  ScratchDir dir;

  const std::vector<std::string> before_command = cli::LongOptions("");
  const std::set<std::string> global(before_command.begin(), before_command.end());
  // Only the text from "Options:" on counts, so options named earlier in the help do not disturb
  // the comparison. Without that heading substr throws and the test fails.
  EXPECT_EQ(NamedOptions(Korveda(dir, "help").out.substr(Korveda(dir, "help").out.find("Options:"))), global);
  EXPECT_EQ(NamedOptions(Completion(script, "korveda --")), global);
  for (const std::string& option : global) EXPECT_TRUE(in_manual.count(option)) << option;

  for (const std::string command : kCommands) {
    SCOPED_TRACE(command);
    const std::vector<std::string> parsed = cli::LongOptions(command);
    std::set<std::string> taken(parsed.begin(), parsed.end());
    ASSERT_TRUE(taken.count("--help"));
    // F fills the place of a file, so the word being completed is an option after an argument.
    // This comparison must come before --help is erased, because the completion offers it.
    EXPECT_EQ(NamedOptions(Completion(script, "korveda " + command + " F --")), taken);
    // The command's usage names each but --help, which every command takes.
    taken.erase("--help");
    EXPECT_EQ(NamedOptions(Korveda(dir, "help " + command).out), taken);
    for (const std::string& option : taken) EXPECT_TRUE(in_manual.count(option)) << option;
  }
}

}  // namespace
}  // namespace korveda::testing
