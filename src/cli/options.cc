#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/utf8.h"
#include "cli/import.h"
#include "cli/usage.h"

namespace korveda::cli {

namespace {

struct Command {
  std::string_view name;
  /// The operands it needs, and those it may take besides.
  std::size_t operands;
  /// The most operands it takes (0: as many as `operands`).
  std::size_t most_operands;
  const char* short_options;
  std::vector<option> long_options;
};

enum LongOnly { kRef = 256, kDescription, kLp, kHeadings, kCrlf, kApply, kJsonFormat, kCsvFormat, kSeparator };

const std::vector<Command>& Commands() {
  // show prints an old version as export prints the table, with its options.
  const std::vector<option> export_options{{"format", required_argument, nullptr, 'f'},
                                           {"json", no_argument, nullptr, kJsonFormat},
                                           {"csv", no_argument, nullptr, kCsvFormat},
                                           {"output", required_argument, nullptr, 'o'},
                                           {"headings", no_argument, nullptr, kHeadings},
                                           {"crlf", no_argument, nullptr, kCrlf},
                                           {"help", no_argument, nullptr, 'h'}};
  static const std::vector<Command> commands{
      {"list", 0, 0, ":h", {{"json", no_argument, nullptr, 'j'}, {"help", no_argument, nullptr, 'h'}}},
      {"export", 1, 0, ":ho:", export_options},
      {"import",
       1,
       0,
       ":h",
       {{"to", required_argument, nullptr, 't'},
        {"force", no_argument, nullptr, 'F'},
        {"cut", no_argument, nullptr, 'c'},
        {"ref", required_argument, nullptr, kRef},
        {"description", required_argument, nullptr, kDescription},
        {"separator", required_argument, nullptr, kSeparator},
        {"help", no_argument, nullptr, 'h'}}},
      {"print",
       1,
       0,
       ":hd:",
       {{"full", no_argument, nullptr, 'u'},
        {"lp", no_argument, nullptr, kLp},
        {"destination", required_argument, nullptr, 'd'},
        {"help", no_argument, nullptr, 'h'}}},
      {"edit",
       1,
       0,
       ":h",
       {{"format", required_argument, nullptr, 'f'},
        {"json", no_argument, nullptr, kJsonFormat},
        {"csv", no_argument, nullptr, kCsvFormat},
        {"help", no_argument, nullptr, 'h'}}},
      {"chart", 1, 0, ":ho:", {{"output", required_argument, nullptr, 'o'}, {"help", no_argument, nullptr, 'h'}}},
      {"merge", 3, 4, ":h", {{"help", no_argument, nullptr, 'h'}}},
      {"diff", 1, 0, ":h", {{"help", no_argument, nullptr, 'h'}}},
      {"git-setup", 0, 1, ":h", {{"apply", no_argument, nullptr, kApply}, {"help", no_argument, nullptr, 'h'}}},
      {"log", 1, 0, ":h", {{"help", no_argument, nullptr, 'h'}}},
      {"show", 1, 0, ":ho:", export_options},
      {"report", 0, 1, ":ho:", {{"output", required_argument, nullptr, 'o'}, {"help", no_argument, nullptr, 'h'}}},
  };
  return commands;
}

// The options before any command.
const option kGlobal[] = {{"directory", required_argument, nullptr, 'C'},
                          {"help", no_argument, nullptr, 'h'},
                          {"version", no_argument, nullptr, 'V'},
                          {nullptr, 0, nullptr, 0}};

std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  for (const Command& command : Commands()) names.push_back(command.name);
  names.push_back("help");
  return names;
}

// getopt_long's own messages are off; this says what went wrong in the same words for every command.
std::string OptionProblem(int result, char** argv) {
  const std::string given = optind > 0 ? argv[optind - 1] : "";
  if (result == ':') return "option " + QuotedArgument(given) + " needs an argument";
  if (optopt != 0 && given.rfind("--", 0) != 0)
    return "unknown option " + QuotedArgument("-" + std::string(1, static_cast<char>(optopt)));
  return "unknown option " + QuotedArgument(given);
}

// --format FORMAT, --json and --csv say one format; two different ones are a mistake.
bool SetFormat(Options& options, std::string_view format, std::string& error) {
  if (!options.format.empty() && options.format != format) {
    error = "two formats, " + QuotedArgument(options.format) + " and " + QuotedArgument(format);
    return false;
  }
  options.format = std::string(format);
  return true;
}

// Edits between the two words, a swap of neighbours counting as one, in any case.
std::size_t Distance(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = fold(a[i - 1]) == fold(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) && fold(a[i - 2]) == fold(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// "unknown command 'exprot'", with the nearest command when it is close:
// at most two edits, and fewer than half the letters of the longer word.
std::string UnknownCommand(std::string_view given) {
  std::string problem = "unknown command " + QuotedArgument(given);
  // A word far longer than any command is near none; no need to measure it.
  if (given.size() > 12) return problem;
  std::string_view nearest;
  std::size_t best = 3;
  for (const std::string_view name : CommandNames()) {
    const std::size_t distance = Distance(given, name);
    if (distance < best && 2 * distance < std::max(given.size(), name.size())) {
      best = distance;
      nearest = name;
    }
  }
  if (!nearest.empty()) problem += " (did you mean '" + std::string(nearest) + "'?)";
  return problem;
}

// The option getopt_long found, set in `options`; false with the problem in `error`.
bool TakeOption(const Command& command, int c, char** argv, Options& options, std::string& error) {
  switch (c) {
    case 'h':
      options.help = true;
      return true;
    case 'j':
      options.json = true;
      return true;
    case 'f':
    case kJsonFormat:
    case kCsvFormat:
      if (!SetFormat(options, c == 'f' ? std::string_view(optarg) : c == kJsonFormat ? "json" : "csv", error)) {
        error = std::string(command.name) + ": " + error;
        return false;
      }
      return true;
    case kSeparator:
      options.separator = optarg;
      return true;
    case 'o':
      options.output = optarg;
      return true;
    case 't':
      options.to = optarg;
      return true;
    case 'F':
      options.force = true;
      return true;
    case 'c':
      options.cut = true;
      return true;
    case 'u':
      options.full = true;
      return true;
    case kLp:
      options.lp = true;
      return true;
    case kHeadings:
      options.headings = true;
      return true;
    case kCrlf:
      options.crlf = true;
      return true;
    case kApply:
      options.apply = true;
      return true;
    case 'd':
      options.destination = optarg;
      return true;
    case kRef:
      options.reference = optarg;
      return true;
    case kDescription:
      options.description = optarg;
      return true;
    default:
      error = OptionProblem(c, argv);
      return false;
  }
}

// The command's options, then the operands after them; false at the first option that is wrong.
bool ScanCommand(const Command& command, std::vector<char*>& args, Options& options, std::string& error) {
  std::vector<option> long_options = command.long_options;
  long_options.push_back({nullptr, 0, nullptr, 0});
  const int argc = static_cast<int>(args.size()) - 1;
  optind = 0;  // a fresh scan of a new argument vector
  for (;;) {
    const int c = getopt_long(argc, args.data(), command.short_options, long_options.data(), nullptr);
    if (c == -1) break;
    if (!TakeOption(command, c, args.data(), options, error)) return false;
  }
  for (int i = optind; i < argc; ++i) options.operands.emplace_back(args[static_cast<std::size_t>(i)]);
  return true;
}

// As many operands as the command takes.
bool CheckOperands(const Command& command, const Options& options, std::string& error) {
  const std::string name(command.name);
  if (options.operands.size() < command.operands) {
    error = name + ": a file is missing";
    return false;
  }
  const std::size_t most = std::max(command.operands, command.most_operands);
  if (options.operands.size() > most) {
    error = name + ": unexpected argument " + QuotedArgument(options.operands[most]);
    return false;
  }
  return true;
}

// The values the command's options take, and the options that need another.
bool CheckOptionValues(const std::string& name, const Options& options, std::string& error) {
  if ((name == "export" || name == "edit" || name == "show") && !options.format.empty() && options.format != "csv" &&
      options.format != "json") {
    error = name + ": --format takes csv or json, not " + QuotedArgument(options.format);
    return false;
  }
  if (name == "import" && !options.separator.empty() && !CsvSeparator(options.separator)) {
    error = "import: --separator takes ',', ';' or 'tab', not " + QuotedArgument(options.separator);
    return false;
  }
  if (name == "print" && !options.destination.empty() && !options.lp) {
    error = "print: -d QUEUE goes with --lp";
    return false;
  }
  if (name == "import" && options.to.empty()) {
    error = "import: --to FILE is missing";
    return false;
  }
  return true;
}

bool ParseCommand(const Command& command, std::vector<char*>& args, Options& options, std::string& error) {
  if (!ScanCommand(command, args, options, error)) return false;
  // Asked for its usage, the command needs nothing else right.
  if (options.help) {
    options.help_command = std::string(command.name);
    return true;
  }
  return CheckOperands(command, options, error) && CheckOptionValues(std::string(command.name), options, error);
}

}  // namespace

std::string QuotedArgument(std::string_view argument) {
  constexpr std::size_t kShown = 60;
  std::string shown = utf8::Take(argument, kShown);
  if (shown.size() < argument.size()) shown += "...";
  return "'" + shown + "'";
}

std::vector<std::string> LongOptions(std::string_view command) {
  std::vector<std::string> names;
  if (command.empty())
    for (const option* global = kGlobal; global->name != nullptr; ++global)
      names.push_back(std::string("--") + global->name);
  for (const Command& each : Commands())
    if (each.name == command)
      for (const option& long_option : each.long_options) names.push_back(std::string("--") + long_option.name);
  return names;
}

Options ParseOptions(int argc, char** argv, std::string& error) {
  Options options;
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  opterr = 0;
  optind = 0;
  // '+': the first word that is no option is the command; its options are its own.
  for (;;) {
    const int c = getopt_long(argc, args.data(), "+:hVC:", kGlobal, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'C':
        options.directory = optarg;
        break;
      case 'h':
        options.help = true;
        break;
      case 'V':
        options.version = true;
        break;
      default:
        error = OptionProblem(c, args.data());
        return options;
    }
  }
  if (options.help || options.version || optind >= argc) return options;
  options.command = args[static_cast<std::size_t>(optind)];
  if (options.command == "help") {
    // `help [COMMAND]`: the usage, of one command or of all.
    options.help = true;
    if (optind + 2 < argc) {
      error = "help: unexpected argument " + QuotedArgument(args[static_cast<std::size_t>(optind) + 2]);
      return options;
    }
    if (optind + 1 < argc) {
      options.help_command = args[static_cast<std::size_t>(optind) + 1];
      if (CommandUsage(options.help_command).empty()) error = "help: " + UnknownCommand(options.help_command);
    }
    return options;
  }
  for (const Command& command : Commands()) {
    if (command.name != options.command) continue;
    // The command's own scan starts at its name, which getopt takes for the program's.
    std::vector<char*> rest(args.begin() + optind, args.end());
    ParseCommand(command, rest, options, error);
    return options;
  }
  error = UnknownCommand(options.command);
  return options;
}

}  // namespace korveda::cli
