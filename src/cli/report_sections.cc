/*
 * Turns one table that has been read into its HTML section of the report page. TableSection writes
 * the heading and the details common to all applications, then picks a body by the table's
 * profile: open and done groups, totals with rows, a chart with rows, or rows alone. These bodies
 * share the same small helpers, which join strings and expect the caller to keep headings and
 * cells in step. Row numbers count from 1 throughout, and RowOf turns them into indexes.
 * TableSummary and DateHtml give short texts in the same wording for use outside a section.
 */
#include "cli/report_sections.h"

#include <vector>

#include "apps/suite_apps.h"
#include "cli/chart.h"
#include "cli/data_files.h"
#include "cli/html_writing.h"
#include "cli/table.h"
#include "table/amount.h"

namespace korveda::cli {

namespace {

// The row's number heads it; then its texts and amounts, the grid left to the chart.
std::vector<Column> ListedColumns(const AppProfile& profile) {
  std::vector<Column> columns;
  for (const Column& column : TableColumns(profile))
    if (column.kind != Column::Kind::Cell) columns.push_back(column);
  return columns;
}

// HeadRow and RowHtml both ask this, so a heading and the cells under it get the same class.
bool IsNumber(const Column& column) { return column.kind == Column::Kind::Amount || column.numeric; }

// Nothing is escaped here: `html` must be ready markup, and `attributes` is either empty or starts
// with its own space.
std::string Cell(const std::string& tag, const std::string& attributes, const std::string& html) {
  return "<" + tag + attributes + ">" + html + "</" + tag + ">";
}

// The texts in `more` are plain and escaped here. A row comes to columns + more + 1 cells with the
// number, so RowHtml needs lists of the same lengths.
std::string HeadRow(const std::vector<Column>& columns, const std::vector<std::string>& more) {
  std::string out = "<thead><tr><th scope=\"col\" class=\"number\">No.</th>";
  for (const Column& column : columns)
    out +=
        Cell("th", IsNumber(column) ? " scope=\"col\" class=\"number\"" : " scope=\"col\"", HtmlText(column.heading));
  for (const std::string& heading : more) out += Cell("th", " scope=\"col\"", HtmlText(heading));
  return out + "</tr></thead>\n";
}

// A value as a user means it: the padding and the never-entered mark left out.
std::string ValueHtml(const Row& row, const Column& column) {
  const std::string field = FieldText(row, column);
  // Amounts go out as FieldText formats them, with neither the PlainValue step nor escaping.
  // Another field without a plain value becomes an empty cell, which keeps the later columns in
  // place.
  if (column.kind == Column::Kind::Amount) return field;
  const auto plain = PlainValue(field);
  return plain ? HtmlText(*plain) : std::string();
}

// Unlike HeadRow's, the strings in `more` are put in as HTML, so the caller escapes them first.
std::string RowHtml(const Row& row, int number, const std::vector<Column>& columns,
                    const std::vector<std::string>& more) {
  std::string out = "<tr><th scope=\"row\" class=\"number\">" + std::to_string(number) + "</th>";
  for (const Column& column : columns)
    out += Cell("td", IsNumber(column) ? " class=\"number\"" : "", ValueHtml(row, column));
  for (const std::string& html : more) out += Cell("td", "", html);
  return out + "</tr>\n";
}

// Opens a div and a table; each use has to be closed with kTableClose.
std::string TableOpen(const std::string& caption) {
  return "<div class=\"scroll\"><table>\n<caption>" + HtmlText(caption) + "</caption>\n";
}

constexpr std::string_view kTableClose = "</table></div>\n";

// `r` is the row's number from 1, so row 1 is rows[0]; 0 would wrap to a huge index.
const Row& RowOf(const FileContents& contents, int r) { return contents.rows[static_cast<std::size_t>(r - 1)]; }

// DECISION: an action is done once its (Y/.) field holds a mark.
bool Done(const Row& row) {
  // The mark is the fifth text, so this holds for DECISION rows only. A field never entered or
  // holding only blanks counts as open.
  const auto mark = PlainValue(row.text[4]);
  return mark && !Trimmed(*mark).empty();
}

std::string DecisionRows(const ReportedTable& table) {
  const std::vector<Column> columns = ListedColumns(*table.profile);
  std::vector<int> open, done;
  // Only row numbers are sorted into the groups, so each row still shows its number in the file:
  // with row 2 of 4 done, the open group lists 1, 3, 4 and the done group 2.
  for (int r = 1; r <= table.contents.row_count; ++r) (Done(RowOf(table.contents, r)) ? done : open).push_back(r);
  std::string out = "<p>" + std::to_string(open.size()) + " open, " + std::to_string(done.size()) + " done.</p>\n";
  out += TableOpen("Actions, the open ones first") + HeadRow(columns, {});
  // One more than the listed columns, for the number that heads each row.
  const std::string span = std::to_string(columns.size() + 1);
  for (const auto& [rows, label] : {std::pair{&open, "Open"}, std::pair{&done, "Done"}}) {
    // An empty group gets no heading; the count above the table still says 0.
    if (rows->empty()) continue;
    out += "<tbody>\n<tr><th scope=\"rowgroup\" colspan=\"" + span + "\">" + label + ": " +
           std::to_string(rows->size()) + "</th></tr>\n";
    for (const int r : *rows) out += RowHtml(RowOf(table.contents, r), r, columns, {});
    out += "</tbody>\n";
  }
  return out + std::string(kTableClose);
}

std::string PlainRows(const ReportedTable& table, const std::string& caption) {
  const std::vector<Column> columns = ListedColumns(*table.profile);
  std::string out = TableOpen(caption) + HeadRow(columns, {}) + "<tbody>\n";
  for (int r = 1; r <= table.contents.row_count; ++r) out += RowHtml(RowOf(table.contents, r), r, columns, {});
  return out + "</tbody>\n" + std::string(kTableClose);
}

// The totals the screen's panel shows and the print-out ends with: the same
// sums, rounded the same way.
std::string TotalsAndRows(const ReportedTable& table) {
  std::string out = TableOpen("TOTALS") + "<tbody>\n";
  // column_totals may be unset in a profile; TableSection tests it before it calls this.
  for (const ColumnTotal& total : table.profile->column_totals(ToDataSet(*table.profile, table.contents)))
    out += "<tr><th scope=\"row\">" + std::string(total.label) + "</th><td class=\"number total\">" +
           FormatAmount(total.amount, 0) + "</td></tr>\n";
  out += "</tbody>\n" + std::string(kTableClose);
  return out + PlainRows(table, "Rows, as on paper");
}

// SCHEDULE: the chart, then the rows with where each bar runs, then the key.
std::string ScheduleRows(const ReportedTable& table) {
  const AppProfile& profile = *table.profile;
  // The chart draws the texts as the rest of the page shows them: control characters escaped.
  FileContents shown = table.contents;
  // Only the chart and its description use this escaped copy; the rows and keys listed below are
  // read from the table itself.
  shown.file_ref = Escaped(shown.file_ref);
  for (Row& row : shown.rows) {
    for (std::string& text : row.text) text = Escaped(text);
    for (std::string& cell : row.grid) cell = Escaped(cell);
  }
  for (std::string& key : shown.key_texts) key = Escaped(key);
  // One text serves as the chart's alternative and as the visible caption; it is escaped only for
  // the caption here.
  const std::string alternative = "Bar chart of SCHEDULE " + Trimmed(shown.file_ref) + ": " +
                                  std::to_string(table.contents.row_count) +
                                  " row(s) against the grid's 36 columns A to Z and 0 to 9, each coded cell a bar "
                                  "with its code, the part complete drawn dark on each bar. The rows are listed below.";
  int replaced = 0;
  std::string out = "<figure class=\"chart\"><div class=\"scroll\">" + ChartElement(shown, replaced, alternative) +
                    "</div><figcaption>" + HtmlText(alternative) + "</figcaption></figure>\n";

  const std::vector<Column> columns = ListedColumns(profile);
  out += TableOpen("Rows and where their bars run") + HeadRow(columns, {"From", "To", "Codes"}) + "<tbody>\n";
  for (int r = 1; r <= table.contents.row_count; ++r) {
    const Row& row = RowOf(table.contents, r);
    std::string from, to, codes;
    // From is the label of the first coded cell and To that of the last, whatever gaps lie
    // between. Codes "X" under B and "Y" under D give B, D and "X Y"; a code in several cells is
    // repeated for each. A row with no codes leaves all three empty.
    for (std::size_t c = 0; c < row.grid.size(); ++c) {
      const auto code = PlainValue(row.grid[c]);
      if (!code || Trimmed(*code).empty()) continue;
      // The labels reach RowHtml unescaped, so they must be characters that HTML takes as they
      // are; cell_labels needs one for each grid cell.
      const std::string label(1, profile.cell_labels[c]);
      if (from.empty()) from = label;
      to = label;
      codes += (codes.empty() ? "" : " ") + HtmlText(Trimmed(*code));
    }
    out += RowHtml(row, r, columns, {from, to, codes});
  }
  out += "</tbody>\n" + std::string(kTableClose);

  // Collected before the table is opened, so that a file with no key texts gets a sentence instead
  // of an empty table. Blank keys are dropped, but the others keep their spacing.
  std::string keys;
  for (const std::string& key : table.contents.key_texts)
    if (const auto text = PlainValue(key); text && !Trimmed(*text).empty())
      keys += "<tr><td class=\"code\">" + HtmlText(*text) + "</td></tr>\n";
  if (keys.empty()) return out + "<p>KEY: no key texts.</p>\n";
  return out + TableOpen("KEY") + "<thead><tr><th scope=\"col\">Key text</th></tr></thead>\n<tbody>\n" + keys +
         "</tbody>\n" + std::string(kTableClose);
}

}  // namespace

std::string HeldDate(const Date& date) {
  // Day first and without leading zeros: 5 March 2024 gives 5/3/2024.
  return std::to_string(date.day) + "/" + std::to_string(date.month) + "/" + std::to_string(date.year);
}

std::string DateHtml(const Date& date) {
  const std::string iso = IsoDate(date);
  return "<time datetime=\"" + iso + "\">" + iso + "</time> (" + HeldDate(date) + ")";
}

std::string TableSummary(const ReportedTable& table) {
  const int rows = table.contents.row_count;
  if (table.profile != &DecisionProfile()) return std::to_string(rows) + (rows == 1 ? " row" : " rows");
  int done = 0;
  // Done adds 1 or 0, so 5 rows with 2 marked give "3 open, 2 done", by the same test that
  // DecisionRows groups by.
  for (int r = 1; r <= rows; ++r) done += Done(RowOf(table.contents, r));
  return std::to_string(rows - done) + " open, " + std::to_string(done) + " done";
}

// `id` goes into the markup unescaped and must be unique on the page, since the links and the
// heading's own id are built on it.
std::string TableSection(const ReportedTable& table, const std::string& id) {
  const AppProfile& profile = *table.profile;
  const FileContents& contents = table.contents;
  const std::string title(profile.title);
  std::string out = "<section class=\"table\" id=\"" + id + "\" aria-labelledby=\"" + id + "-title\">\n";
  out += "<h2 id=\"" + id + "-title\">" + title + " " + Isolated(Trimmed(contents.file_ref)) + "</h2>\n";
  out += "<dl class=\"about\"><dt>FILE REF</dt><dd>" + Isolated(contents.file_ref) + "</dd><dt>Description</dt><dd>" +
         Isolated(contents.description) + "</dd><dt>Updated</dt><dd>" + DateHtml(contents.date) +
         "</dd><dt>File</dt><dd>" + Isolated(table.file) + "</dd><dt>Rows</dt><dd>" +
         std::to_string(contents.row_count) + "</dd></dl>\n";
  // The order matters: a profile with column_totals gets totals and rows before the SCHEDULE test
  // is reached. DECISION and SCHEDULE are known by the address of their profile, so a copied
  // profile would fall through to a later case.
  if (&profile == &DecisionProfile())
    out += DecisionRows(table);
  else if (profile.column_totals)
    out += TotalsAndRows(table);
  else if (&profile == &ScheduleProfile())
    out += ScheduleRows(table);
  else
    out += PlainRows(table, "Drawings");
  return out + "</section>\n";
}

}  // namespace korveda::cli
