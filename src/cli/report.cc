/*
 * Builds one HTML page from the data files of a directory and writes it out. RunReport picks the
 * directory and calls ReportPage, which parts what was read into tables and failures, orders the
 * tables by application and passes both lists to Page. Page writes the header with its links, then
 * appends the section TableSection makes for each table. The page is complete in memory before
 * WriteOutput is called, so a directory that cannot be read leaves an existing output file as it
 * was.
 */
#include "cli/report.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "apps/suite_apps.h"
#include "cli/data_files.h"
#include "cli/html_writing.h"
#include "cli/report_sections.h"
#include "cli/table.h"

namespace korveda::cli {

namespace {

// The order a reader takes a project in: what is to be done, the money, the
// programme, the drawings.
int ReadingOrder(const AppProfile* profile) {
  // Profiles are matched by address, so the pointer must be to the application's own profile
  // object, not a copy. One not listed here gets the array's length, 4, and sorts last.
  const AppProfile* order[] = {&DecisionProfile(), &BudgetProfile(), &ScheduleProfile(), &RegisterProfile()};
  return static_cast<int>(std::find(std::begin(order), std::end(order), profile) - std::begin(order));
}

bool Newer(const Date& a, const Date& b) { return std::tie(a.year, a.month, a.day) > std::tie(b.year, b.month, b.day); }

struct NotRead {
  std::string file;
  std::string reason;
};

// The descriptions of the tables, each once, in the page's order.
std::string ProjectTitle(const std::vector<ReportedTable>& tables) {
  std::vector<std::string> seen;
  for (const ReportedTable& table : tables) {
    const std::string description = Trimmed(table.contents.description);
    // Compared after trimming but otherwise exactly, so two descriptions that differ in case both
    // stay. With none left the title is empty and Page uses its own heading.
    if (!description.empty() && std::find(seen.begin(), seen.end(), description) == seen.end())
      seen.push_back(description);
  }
  std::string title;
  for (const std::string& description : seen) title += (title.empty() ? "" : " \xC2\xB7 ") + description;
  return title;
}

std::string Page(const std::vector<ReportedTable>& tables, const std::vector<NotRead>& not_read) {
  const std::string project = ProjectTitle(tables);
  std::string out = PageStart("KORVEDA report" + (project.empty() ? std::string() : ": " + project));
  out += "<header>\n<h1>" + (project.empty() ? std::string("Project report") : Isolated(project)) + "</h1>\n";
  if (tables.empty()) {
    out +=
        "<p class=\"empty\">No tables in this directory: it holds no data file of BUDGET, SCHEDULE, REGISTER or "
        "DECISION that could be read.</p>\n";
  } else {
    Date newest = tables.front().contents.date;
    for (const ReportedTable& table : tables)
      if (Newer(table.contents.date, newest)) newest = table.contents.date;
    out += "<p>Last updated " + DateHtml(newest) + "; " + std::to_string(tables.size()) +
           (tables.size() == 1 ? " table" : " tables") + ".</p>\n<nav aria-label=\"Tables\"><ul>\n";
    // Links count positions from 1, "#t1" for the first table; the loop that writes the sections
    // must number the same list the same way, or the links lead nowhere.
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const ReportedTable& table = tables[i];
      out += "<li><a href=\"#t" + std::to_string(i + 1) + "\">" + std::string(table.profile->title) + " " +
             Isolated(Trimmed(table.contents.file_ref)) + "</a>: " + Isolated(Trimmed(table.contents.description)) +
             " (" + TableSummary(table) + ")</li>\n";
    }
    out += "</ul></nav>\n";
  }
  if (!not_read.empty()) {
    out += "<section class=\"not-read\" aria-labelledby=\"not-read\">\n<h2 id=\"not-read\">Not read</h2>\n<ul>\n";
    for (const NotRead& file : not_read)
      out += "<li class=\"problem\">" + Isolated(file.file) + ": " + HtmlText(file.reason) + "</li>\n";
    out += "</ul>\n</section>\n";
  }
  out += "</header>\n<main>\n";
  for (std::size_t i = 0; i < tables.size(); ++i) out += TableSection(tables[i], "t" + std::to_string(i + 1));
  return out + "</main>\n" + std::string(PageEnd());
}

}  // namespace

// On false, `page` keeps what it held.
bool ReportPage(const std::string& directory, std::string& page) {
  auto files = ReadDirectoryFiles(directory);
  if (!files) return false;
  std::vector<ReportedTable> tables;
  std::vector<NotRead> not_read;
  for (DirectoryFile& file : *files) {
    // A backup is the table as it was, a rescue file work that was never saved: neither is the project's state.
    if (file.classified.kind != FileKind::Data) continue;
    // The last case cuts the path and the two characters after it off the message, so the message
    // has to begin with the path exactly as FilePath builds it.
    if (file.read.contents)
      tables.push_back({file.classified.profile, file.name, std::move(*file.read.contents)});
    else if (file.read.not_a_table)
      not_read.push_back(
          {file.name, "not a " + std::string(file.classified.profile->title) + " data file: " + file.read.detail});
    else
      // The message names the path; the list names the file.
      not_read.push_back({file.name, file.read.problem.substr(FilePath(directory, file.name).size() + 2)});
  }
  // Stable, so tables of one application keep the order ReadDirectoryFiles gave them.
  std::stable_sort(tables.begin(), tables.end(), [](const ReportedTable& a, const ReportedTable& b) {
    return ReadingOrder(a.profile) < ReadingOrder(b.profile);
  });
  page = Page(tables, not_read);
  return true;
}

int RunReport(const Options& options) {
  const std::string directory = options.operands.empty() ? std::string(".") : options.operands[0];
  std::string page;
  if (!ReportPage(directory, page)) {
    Complain(directory + ": the directory cannot be read");
    return 1;
  }
  // An empty output name sends the page to standard output.
  return WriteOutput(options.output, page) ? 0 : 1;
}

}  // namespace korveda::cli
