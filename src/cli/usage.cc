/*
 * Holds the program's help as string literals and returns it as strings, printing nothing itself.
 * Usage gives the short list of commands, and CommandUsage picks the longer text for one of them
 * by comparing names in turn. Both describe the same options at different length, and no code here
 * ties them to the option parsing, so a changed option has to be edited in each place that names
 * it. Export and show share one block of option lines, appended to both texts.
 */
#include "cli/usage.h"

#include <string>

namespace korveda::cli {

// The pieces are adjacent literals that the language joins into one string, so each line needs its
// own \n; without it two lines run together. The descriptions of the commands start at one common
// column, and where the arguments reach past it, as for edit and show, the description moves to
// the next line.
std::string Usage() {
  return "Usage: korveda [-C DIR] [COMMAND [ARGUMENTS]]\n"
         "       korveda help [COMMAND]\n"
         "\n"
         "Without a command, korveda runs the full-screen suite in the current directory.\n"
         "\n"
         "Commands (none of them uses the terminal):\n"
         "  list [--json]                      the data, backup and rescue files here\n"
         "  export FILE [--format csv|json | --csv | --json] [--headings] [--crlf]\n"
         "         [-o OUT]                    a table as CSV (the default) or JSON\n"
         "  import IN --to FILE [--force] [--cut] [--ref REF] [--description TEXT]\n"
         "         [--separator ,|;|tab]       a data file made from a CSV or JSON export\n"
         "  print FILE [--full] [--lp [-d, --destination QUEUE]]\n"
         "                                     the bytes P)rint T)his sends to the printer\n"
         "                                     (--full: SCHEDULE's F)ull listing), or with\n"
         "                                     --lp the job itself, handed to lp\n"
         "  chart FILE [-o OUT.svg]            SCHEDULE's bar chart as an SVG picture\n"
         "  edit FILE [--format csv|json | --csv | --json]\n"
         "                                     the table in your editor, imported back\n"
         "  report [DIR] [-o OUT.html]         one web page of every table of DIR (or here)\n"
         "\n"
         "Keeping tables in git:\n"
         "  git-setup [DIR] [--apply]          .gitattributes, .gitignore and the git config\n"
         "                                     lines for the merge driver and the diff\n"
         "  merge BASE OURS THEIRS [PATH]      git's merge driver: a merge row by row\n"
         "  diff FILE                          git's textconv: the table one row a line\n"
         "  log FILE                           the commits that changed the table\n"
         "  show FILE@REV [--format csv|json | --csv | --json]\n"
         "                                     the table as it was at REV, as export gives it\n"
         "\n"
         "Options:\n"
         "  -C, --directory DIR  run in DIR: its data files are the current directory's\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n"
         "\n"
         "OUT and IN may be '-' for standard output and input.\n";
}

// The options export and show share, as their usages list them.
constexpr std::string_view kExportOptions =
    "      --format csv|json  the format\n"
    "      --csv, --json      the same as --format csv, --format json\n"
    "      --headings         name the columns by the screen headings\n"
    "      --crlf             end CSV lines with CR LF instead of LF\n"
    "  -o, --output OUT       write to OUT ('-': standard output, the default)\n";

// The name is matched exactly, case included, so "Export" finds nothing. Each text ends in a
// newline and can be printed as it is. A command added to the list in Usage needs a branch here as
// well, or its help comes out empty.
std::string CommandUsage(std::string_view command) {
  // Usage names help in its opening lines and not among the commands, but it has a text here, so
  // "korveda help help" has an answer too.
  if (command == "help")
    return "Usage: korveda help [COMMAND]\n"
           "\n"
           "The usage of COMMAND (also: korveda COMMAND --help), or with none the usage\n"
           "of every command (korveda --help).\n";
  // NOT A TABLE is quoted so that a reader can find it in the output; the wording has to stay the
  // same in both.
  if (command == "list")
    return "Usage: korveda list [--json]\n"
           "\n"
           "The data, backup and rescue files in the current directory: application,\n"
           "file, reference, rows, description and date. A file that is no table of its\n"
           "application is marked NOT A TABLE with the line that is wrong.\n"
           "\n"
           "  --json   the list as JSON\n";
  // The plain values described here are those of PlainValue: trailing blanks gone and the
  // never-entered mark as no value. The shared options are a string_view, which a literal cannot
  // be added to, hence the std::string around them.
  if (command == "export")
    return "Usage: korveda export FILE [--format csv|json | --csv | --json] [--headings]\n"
           "                      [--crlf] [-o OUT]\n"
           "\n"
           "The table as CSV (the default; not for SCHEDULE) or JSON, each value plain:\n"
           "no padding, the never-entered mark as an empty field or null, amounts and %\n"
           "as numbers. Columns are named by short keys (see korveda(1)).\n"
           "\n" +
           std::string(kExportOptions);
  // "In any case" is about upper and lower case: NamesColumn accepts the key or the heading and
  // ignores the case of ASCII letters. The padding and the mark for an empty field are what
  // HeldValue restores.
  if (command == "import")
    return "Usage: korveda import IN --to FILE [--force] [--cut] [--ref REF]\n"
           "                      [--description TEXT] [--separator ,|;|tab]\n"
           "\n"
           "A data file made from a CSV or JSON export (IN '-': standard input). Column\n"
           "names are the keys or the screen headings, in any case; values are padded\n"
           "as the screens pad them, and an empty field or null is the never-entered mark.\n"
           "\n"
           "  --to FILE            the data file to write (its name gives the reference)\n"
           "  --force              replace FILE, which becomes the backup\n"
           "  --cut                cut a field that is too long instead of refusing it\n"
           "  --ref REF            the reference, in place of the name's\n"
           "  --description TEXT   the description, in place of the export's (or of the\n"
           "                       replaced table's, which a CSV import keeps)\n"
           "  --separator ,|;|tab  CSV's field separator (else a comma, or a semicolon\n"
           "                       where the header is split by semicolons)\n"
           "\n"
           "CSV carries the rows only: with --force the table keeps its description,\n"
           "date and key texts.\n";
  // Of the options here, --destination has a meaning only together with --lp, which is why the
  // synopsis nests its brackets inside those of --lp.
  if (command == "print")
    return "Usage: korveda print FILE [--full] [--lp [-d QUEUE]]\n"
           "\n"
           "The bytes P)rint T)his sends to the printer, on standard output.\n"
           "\n"
           "      --full                 SCHEDULE's F)ull listing\n"
           "      --lp                   hand the job to lp instead\n"
           "  -d, --destination QUEUE    the queue lp prints on (with --lp)\n";
  // The format options are written out here and not taken from kExportOptions, because that block
  // also offers --headings, --crlf and --output, which edit does not list.
  if (command == "edit")
    return "Usage: korveda edit FILE [--format csv|json | --csv | --json]\n"
           "\n"
           "The table in your editor ($VISUAL, else $EDITOR, else vi) as CSV (JSON for\n"
           "SCHEDULE), in a private temporary file; when the editor exits 0 the result\n"
           "is imported over FILE, whose old contents become the backup. An edit that\n"
           "does not import opens the editor again with the problem at the top; an\n"
           "unchanged or empty file changes nothing. FILE stays locked meanwhile.\n"
           "\n"
           "      --format csv|json  the format to edit in\n"
           "      --csv, --json      the same as --format csv, --format json\n";
  // The 36 is fixed in this text, while TableColumns takes the number of cells from the profile's
  // cell_count; a change there has to be made here by hand.
  if (command == "chart")
    return "Usage: korveda chart FILE [-o OUT.svg]\n"
           "\n"
           "SCHEDULE's bar chart as an SVG picture: the 36 columns as one grid, the\n"
           "% complete of each row drawn on its bar.\n"
           "\n"
           "  -o, --output OUT   write to OUT ('-': standard output, the default)\n";
  // Git carries .gitattributes and .gitignore along with the repository's files, but not
  // .git/config. The two config lines are therefore needed again in each clone, which is what
  // --apply is for.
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
  // Git fills in %O, %A, %B and %P with the ancestor, our version, their version and the path, and
  // takes the merged result from the %A file, hence the writing over OURS. A status of 1 tells it
  // of a conflict. The percent signs are plain text here, so this string must not be passed to
  // printf as a format.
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
  // The order given is the one TableText writes: rows, description, date, key texts. Its heading
  // line and the raw output for a file that is no table are left out here.
  if (command == "diff")
    return "Usage: korveda diff FILE\n"
           "\n"
           "git's textconv: the table as text, one line a row with its number and its\n"
           "values as export gives them, then the description, the date and the key texts.\n";
  // The counts stand in the order of the fields of RowChanges: +3 -1 ~2 is three rows added, one
  // deleted and two changed.
  if (command == "log")
    return "Usage: korveda log FILE\n"
           "\n"
           "The commits that changed the table, newest first: commit, date, author,\n"
           "subject and the rows added, deleted and changed (+3 -1 ~2).\n";
  // FILE and REV are one argument joined by @. HEAD~2 is git's notation for the commit two steps
  // back from HEAD along first parents. The option lines are export's own, so an option added to
  // kExportOptions is offered by both commands.
  if (command == "show")
    return "Usage: korveda show FILE@REV [--format csv|json | --csv | --json] [--headings]\n"
           "                    [--crlf] [-o OUT]\n"
           "\n"
           "The table as it was at REV (a commit, a branch, HEAD~2 ...), as export gives\n"
           "it: CSV by default, JSON for SCHEDULE.\n"
           "\n" +
           std::string(kExportOptions);
  // That the page loads nothing and runs no script is a promise to the reader: a section that
  // brought in an outside image, font or script would make this text false.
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
  // An unknown name gives an empty string and no message; a caller can tell it by that, since each
  // text above has content.
  return {};
}

// The macro must expand to a quoted string, as it is appended to one: "1.1" gives "KORVEDA 1.1",
// while a bare 1.1 would not compile. Unlike the usages, the result has no newline at its end.
std::string VersionText() { return std::string("KORVEDA ") + KORVEDA_VERSION; }

}  // namespace korveda::cli
