#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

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

enum LongOnly { kRef = 256, kDescription, kLp, kHeadings, kCrlf, kApply };

const std::vector<Command>& Commands() {
  // show prints an old version as export prints the table, with its options.
  const std::vector<option> export_options{{"format", required_argument, nullptr, 'f'},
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
        {"help", no_argument, nullptr, 'h'}}},
      {"print",
       1,
       0,
       ":hd:",
       {{"full", no_argument, nullptr, 'u'},
        {"lp", no_argument, nullptr, kLp},
        {"destination", required_argument, nullptr, 'd'},
        {"help", no_argument, nullptr, 'h'}}},
      {"edit", 1, 0, ":h", {{"format", required_argument, nullptr, 'f'}, {"help", no_argument, nullptr, 'h'}}},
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

// getopt_long's own messages are off; this says what went wrong in the same words for every command.
std::string OptionProblem(int result, char** argv) {
  const std::string given = optind > 0 ? argv[optind - 1] : "";
  if (result == ':') return "option '" + given + "' needs an argument";
  if (optopt != 0 && given.rfind("--", 0) != 0)
    return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
  return "unknown option '" + given + "'";
}

bool ParseCommand(const Command& command, std::vector<char*>& args, Options& options, std::string& error) {
  std::vector<option> long_options = command.long_options;
  long_options.push_back({nullptr, 0, nullptr, 0});
  const int argc = static_cast<int>(args.size()) - 1;
  optind = 0;  // a fresh scan of a new argument vector
  for (;;) {
    const int c = getopt_long(argc, args.data(), command.short_options, long_options.data(), nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        options.help = true;
        break;
      case 'j':
        options.json = true;
        break;
      case 'f':
        options.format = optarg;
        break;
      case 'o':
        options.output = optarg;
        break;
      case 't':
        options.to = optarg;
        break;
      case 'F':
        options.force = true;
        break;
      case 'c':
        options.cut = true;
        break;
      case 'u':
        options.full = true;
        break;
      case kLp:
        options.lp = true;
        break;
      case kHeadings:
        options.headings = true;
        break;
      case kCrlf:
        options.crlf = true;
        break;
      case kApply:
        options.apply = true;
        break;
      case 'd':
        options.destination = optarg;
        break;
      case kRef:
        options.reference = optarg;
        break;
      case kDescription:
        options.description = optarg;
        break;
      default:
        error = OptionProblem(c, args.data());
        return false;
    }
  }
  for (int i = optind; i < argc; ++i) options.operands.emplace_back(args[static_cast<std::size_t>(i)]);
  if (options.help) {
    options.help_command = std::string(command.name);
    return true;
  }
  const std::string name(command.name);
  if (options.operands.size() < command.operands) {
    error = name + ": a file is missing";
    return false;
  }
  const std::size_t most = std::max(command.operands, command.most_operands);
  if (options.operands.size() > most) {
    error = name + ": unexpected argument '" + options.operands[most] + "'";
    return false;
  }
  if ((name == "export" || name == "edit" || name == "show") && !options.format.empty() && options.format != "csv" &&
      options.format != "json") {
    error = name + ": --format takes csv or json, not '" + options.format + "'";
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

}  // namespace

Options ParseOptions(int argc, char** argv, std::string& error) {
  Options options;
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  static const option kGlobal[] = {{"directory", required_argument, nullptr, 'C'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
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
      error = "help: unexpected argument '" + std::string(args[static_cast<std::size_t>(optind) + 2]) + "'";
      return options;
    }
    if (optind + 1 < argc) {
      options.help_command = args[static_cast<std::size_t>(optind) + 1];
      if (CommandUsage(options.help_command).empty()) error = "help: unknown command '" + options.help_command + "'";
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
  error = "unknown command '" + options.command + "'";
  return options;
}

std::string Usage() {
  return "Usage: korveda [-C DIR] [COMMAND [ARGUMENTS]]\n"
         "       korveda help [COMMAND]\n"
         "\n"
         "Without a command, korveda runs the full-screen suite in the current directory.\n"
         "\n"
         "Commands (none of them uses the terminal):\n"
         "  list [--json]                      the data, backup and rescue files here\n"
         "  export FILE [--format csv|json] [--headings] [--crlf] [-o OUT]\n"
         "                                     a table as CSV (the default) or JSON\n"
         "  import IN --to FILE [--force] [--cut] [--ref REF] [--description TEXT]\n"
         "                                     a data file made from a CSV or JSON export\n"
         "  print FILE [--full] [--lp [-d QUEUE]]\n"
         "                                     the bytes P)rint T)his sends to the printer\n"
         "                                     (--full: SCHEDULE's F)ull listing), or with\n"
         "                                     --lp the job itself, handed to lp\n"
         "  chart FILE [-o OUT.svg]            SCHEDULE's bar chart as an SVG picture\n"
         "  edit FILE [--format csv|json]      the table in your editor, imported back\n"
         "  report [DIR] [-o OUT.html]         one web page of every table of DIR (or here)\n"
         "\n"
         "Keeping tables in git:\n"
         "  git-setup [DIR] [--apply]          .gitattributes, .gitignore and the git config\n"
         "                                     lines for the merge driver and the diff\n"
         "  merge BASE OURS THEIRS [PATH]      git's merge driver: a merge row by row\n"
         "  diff FILE                          git's textconv: the table one row a line\n"
         "  log FILE                           the commits that changed the table\n"
         "  show FILE@REV [--format csv|json]  the table as it was at REV, as export gives it\n"
         "\n"
         "Options:\n"
         "  -C, --directory DIR  run in DIR: its data files are the current directory's\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n"
         "\n"
         "OUT and IN may be '-' for standard output and input.\n";
}

std::string CommandUsage(std::string_view command) {
  if (command == "list")
    return "Usage: korveda list [--json]\n"
           "\n"
           "The data, backup and rescue files in the current directory: application,\n"
           "file, reference, rows, description and date. A file that is no table of its\n"
           "application is marked NOT A TABLE with the line that is wrong.\n"
           "\n"
           "  --json   the list as JSON\n";
  if (command == "export")
    return "Usage: korveda export FILE [--format csv|json] [--headings] [--crlf] [-o OUT]\n"
           "\n"
           "The table as CSV (the default; not for SCHEDULE) or JSON, each value plain:\n"
           "no padding, the never-entered mark as an empty field or null, amounts and %\n"
           "as numbers. Columns are named by short keys (see korveda(1)).\n"
           "\n"
           "      --format csv|json  the format\n"
           "      --headings         name the columns by the screen headings\n"
           "      --crlf             end CSV lines with CR LF instead of LF\n"
           "  -o, --output OUT       write to OUT ('-': standard output, the default)\n";
  if (command == "import")
    return "Usage: korveda import IN --to FILE [--force] [--cut] [--ref REF] [--description TEXT]\n"
           "\n"
           "A data file made from a CSV or JSON export (IN '-': standard input). Column\n"
           "names are the keys or the screen headings, in any case; values are padded\n"
           "as the screens pad them, and an empty field or null is the never-entered mark.\n"
           "\n"
           "  --to FILE            the data file to write (its name gives the reference)\n"
           "  --force              replace FILE, which becomes the backup\n"
           "  --cut                cut a field that is too long instead of refusing it\n"
           "  --ref REF            the reference, in place of the name's\n"
           "  --description TEXT   the description, in place of the export's\n";
  if (command == "print")
    return "Usage: korveda print FILE [--full] [--lp [-d QUEUE]]\n"
           "\n"
           "The bytes P)rint T)his sends to the printer, on standard output.\n"
           "\n"
           "  --full        SCHEDULE's F)ull listing\n"
           "  --lp          hand the job to lp instead\n"
           "  -d QUEUE      the queue lp prints on (with --lp)\n";
  if (command == "edit")
    return "Usage: korveda edit FILE [--format csv|json]\n"
           "\n"
           "The table in your editor ($VISUAL, else $EDITOR, else vi) as CSV (JSON for\n"
           "SCHEDULE), in a private temporary file; when the editor exits 0 the result\n"
           "is imported over FILE, whose old contents become the backup. An edit that\n"
           "does not import opens the editor again with the problem at the top; an\n"
           "unchanged or empty file changes nothing. FILE stays locked meanwhile.\n"
           "\n"
           "      --format csv|json  the format to edit in\n";
  if (command == "chart")
    return "Usage: korveda chart FILE [-o OUT.svg]\n"
           "\n"
           "SCHEDULE's bar chart as an SVG picture: the 36 columns as one grid, the\n"
           "% complete of each row drawn on its bar.\n"
           "\n"
           "  -o, --output OUT   write to OUT ('-': standard output, the default)\n";
  if (command == "git-setup")
    return "Usage: korveda git-setup [DIR] [--apply]\n"
           "\n"
           "Readies DIR (the current directory by default) for keeping its tables in git:\n"
           "adds to .gitattributes the lines that give every data and backup file the\n"
           "korveda merge driver and diff, and to .gitignore the lines that keep backups,\n"
           "rescue and lock files out of git (lines already there stay, nothing is\n"
           "replaced), and prints the two git config lines that name the driver and the\n"
           "textconv.\n"
           "\n"
           "  --apply   set those two in the repository's own config (.git/config)\n";
  if (command == "merge")
    return "Usage: korveda merge BASE OURS THEIRS [PATH]\n"
           "\n"
           "git's merge driver (%O %A %B %P): merges the three versions of a table row\n"
           "by row and writes the result over OURS as a data file. Rows one side added,\n"
           "changed or deleted are taken from that side; rows both sides added are all\n"
           "kept, ours first; a row changed on both sides merges field by field. A field\n"
           "changed differently on both sides keeps both rows, ours then theirs, and is a\n"
           "conflict, as is a result of more rows than the table holds (ours is kept).\n"
           "\n"
           "Exit status: 0 merged, 1 a conflict (named on standard error) or a version\n"
           "that is no table (OURS left as it was).\n";
  if (command == "diff")
    return "Usage: korveda diff FILE\n"
           "\n"
           "git's textconv: the table as text, one line a row with its number and its\n"
           "values as export gives them, then the description, the date and the key texts.\n";
  if (command == "log")
    return "Usage: korveda log FILE\n"
           "\n"
           "The commits that changed the table, newest first: commit, date, author,\n"
           "subject and the rows added, deleted and changed (+3 -1 ~2).\n";
  if (command == "show")
    return "Usage: korveda show FILE@REV [--format csv|json] [--headings] [--crlf] [-o OUT]\n"
           "\n"
           "The table as it was at REV (a commit, a branch, HEAD~2 ...), as export gives\n"
           "it: CSV by default, JSON for SCHEDULE.\n"
           "\n"
           "      --format csv|json  the format\n"
           "      --headings         name the columns by the screen headings\n"
           "      --crlf             end CSV lines with CR LF instead of LF\n"
           "  -o, --output OUT       write to OUT ('-': standard output, the default)\n";
  if (command == "report")
    return "Usage: korveda report [DIR] [-o OUT.html]\n"
           "\n"
           "One self-contained HTML page of every data file of DIR (the current directory\n"
           "by default), for reading in a browser and printing: each table's reference,\n"
           "description and date, DECISION's open actions first, BUDGET's totals and rows,\n"
           "SCHEDULE's bar chart and rows, REGISTER's drawings. Backups and rescue files\n"
           "are left out; a file that is no table is named under \"Not read\". The page\n"
           "loads nothing and runs no script.\n"
           "\n"
           "  -o, --output OUT   write to OUT ('-': standard output, the default)\n";
  return {};
}

std::string VersionText() { return std::string("KORVEDA ") + KORVEDA_VERSION; }

}  // namespace korveda::cli
