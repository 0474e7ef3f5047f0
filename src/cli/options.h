// The command line: global options, then an optional command with its own
// options and operands. Parsed with getopt_long from the C library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveda::cli {

struct Options {
  /// -C DIR: the directory to run in.
  std::string directory;
  bool help = false;
  /// The command whose usage --help or `help COMMAND` asks for; empty for the whole.
  std::string help_command;
  bool version = false;
  /// Empty for the full-screen suite; otherwise list, export, import, print or chart.
  std::string command;
  std::vector<std::string> operands;
  bool json = false;
  /// export --headings: the screen headings as column names; --crlf: CSV lines ended by CR LF.
  bool headings = false;
  bool crlf = false;
  /// git-setup --apply: set the git config lines too.
  bool apply = false;
  std::string format;
  std::string output;
  std::string to;
  bool force = false;
  bool cut = false;
  bool full = false;
  /// print --lp: to the spooler, on the queue -d names (else lp's own choice).
  bool lp = false;
  std::string destination;
  std::optional<std::string> reference;
  std::optional<std::string> description;
  /// import --separator: ",", ";" or "tab".
  std::string separator;
};

/// An argument as a message quotes it: in single quotes, at most its first
/// 60 characters (never part of one) and "..." after a cut, so that a
/// mistaken paste does not fill the terminal.
std::string QuotedArgument(std::string_view argument);

/// The options, or the problem with the command line in `error`.
Options ParseOptions(int argc, char** argv, std::string& error);

/// The long options a command takes ("--json" ...), or with an empty name
/// those before any command; none for a name that is no command.
std::vector<std::string> LongOptions(std::string_view command);

}  // namespace korveda::cli
