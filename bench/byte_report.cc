/*
 * Prints Markdown tables that set the bytes each program sent against how much the model's
 * recorded screens changed. A mark is a half-open range of keys: ByteRuns::Bytes sums a run's
 * bytes over it, and ChangeOf sums the changed cells and new rows. Marks without a group go to the
 * action table, the others to the move summary. Both printers also fill ByteFigures from the first
 * program alone, each its own fields, so either may run first.
 */
#include "bench/byte_report.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace korveda::bench {

std::size_t ByteRuns::Bytes(std::size_t program, std::size_t term, const Mark& mark) const {
  std::size_t bytes = 0;
  const std::vector<std::size_t>& keys = runs[program][term].key_bytes;
  // A run that stopped early has fewer entries than the mark covers; the missing keys count as no
  // bytes.
  for (std::size_t k = mark.first; k < mark.end; ++k)
    if (k < keys.size()) bytes += keys[k];
  return bytes;
}

namespace {

struct ActionChange {
  int cells = 0;
  int rows = 0;
};

ActionChange ChangeOf(const Recording& model, const Mark& mark) {
  ActionChange change;
  // screens[k] is the screen before key k and screens[k + 1] the one after, so keys 3 and 4
  // compare screens 3 to 4 and 4 to 5. The steps are summed: a cell changed by both keys counts
  // twice.
  for (std::size_t k = mark.first; k < mark.end && k + 1 < model.screens.size(); ++k) {
    change.cells += Difference(model.screens[k], model.screens[k + 1]).cells;
    change.rows += RowsBroughtOn(model.screens[k], model.screens[k + 1]);
  }
  return change;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

void PrintActionTable(const Recording& model, const ByteRuns& byte_runs, ByteFigures& figures) {
  const std::vector<Program>& programs = byte_runs.programs;
  std::printf("\nBytes per action (b/c: bytes per changed cell; rows: table rows brought onto the screen):\n\n");
  std::printf("| action | keys | changed cells | rows |");
  for (const char* term : kTerms)
    for (const Program& program : programs) std::printf(" %s %s bytes | b/c |", program.name.c_str(), term);
  std::printf("\n|---|---:|---:|---:|");
  // One pair of columns for each terminal and program, as in the header: two programs on three
  // terminals give six pairs.
  for (std::size_t i = 0; i < kTermCount * programs.size(); ++i) std::printf("---:|---:|");
  std::printf("\n");
  for (const Mark& mark : model.marks) {
    if (mark.label.empty() || !mark.group.empty()) continue;
    const ActionChange change = ChangeOf(model, mark);
    const std::size_t keys = mark.end - mark.first;
    std::printf("| %s | %zu | %d | %d |", mark.label.c_str(), keys, change.cells, change.rows);
    // Terminals outside and programs inside, the same nesting as the header; swapped, the figures
    // would stand under the wrong headings.
    for (std::size_t t = 0; t < kTermCount; ++t) {
      for (std::size_t p = 0; p < programs.size(); ++p) {
        const std::size_t bytes = byte_runs.Bytes(p, t, mark);
        std::printf(" %zu | %s |", bytes, Ratio(static_cast<double>(bytes), change.cells).c_str());
      }
    }
    std::printf("\n");
    // The figures take the first program on the first entry of kTerms only.
    const std::size_t bytes = byte_runs.Bytes(0, 0, mark);
    // Actions are recognised by the text of their labels, so rewording a label in the recording
    // silently leaves its figure at zero.
    if (Has(mark.label, " opened, left with ") && keys == 2) {
      figures.menu_bytes = std::max(figures.menu_bytes, bytes);
      if (Has(mark.label, "F)ile") || Has(mark.label, "D)isplay"))
        figures.file_display_bytes = std::max(figures.file_display_bytes, bytes);
    }
    if (Has(mark.label, "characters echoed")) {
      // Bytes and keys are both summed, not maximised, so that together they give an average per
      // echoed key.
      figures.echo_bytes += bytes;
      figures.echo_keys += keys;
    }
    if (Has(mark.label, "unlisted key") && keys == 1) figures.no_op_bytes = std::max(figures.no_op_bytes, bytes);
  }
}

void PrintMoveSummary(const Recording& model, const ByteRuns& byte_runs, ByteFigures& figures) {
  // The groups in the order they were run, then the data sets over every
  // application, then every move.
  std::vector<std::string> order, sets;
  std::map<std::string, std::vector<const Mark*>> groups;
  for (const Mark& mark : model.marks) {
    if (mark.group.empty()) continue;
    // The last word of the group names the data set, so a group ending in " FULL" goes to "every
    // application, FULL". Without a space, rfind's npos plus one wraps to 0 and the whole name is
    // used.
    const std::string set = "every application, " + mark.group.substr(mark.group.rfind(' ') + 1);
    // Both lookups must come before the line that fills groups, which creates the entries. The map
    // sorts by name, so order and sets hold the first-seen order for printing.
    if (groups.find(mark.group) == groups.end()) order.push_back(mark.group);
    if (groups.find(set) == groups.end()) sets.push_back(set);
    for (const std::string& name : {mark.group, set, std::string("every move")}) groups[name].push_back(&mark);
  }
  order.insert(order.end(), sets.begin(), sets.end());
  order.push_back("every move");

  std::printf(
      "\nEvery page move each way, D)isplay D)own and U)p through every page back to the first (and\n"
      "SCHEDULE's R)ight and L)eft), on each table: median (min-max) over the moves of bytes per\n"
      "changed cell (b/c) and of bytes per table row brought onto the screen (b/row; moves that\n"
      "bring rows on).\n");
  for (std::size_t p = 0; p < byte_runs.programs.size(); ++p) {
    std::printf("\n| %s: table | moves | rows a move |", byte_runs.programs[p].name.c_str());
    for (const char* term : kTerms) std::printf(" %s b/c | %s b/row |", term, term);
    std::printf("\n|---|---:|---:|");
    for (std::size_t t = 0; t < kTermCount; ++t) std::printf("---:|---:|");
    std::printf("\n");
    for (const std::string& name : order) {
      // With no grouped marks this creates an empty "every move" entry, printed as 0 moves with
      // "-" for its figures.
      const std::vector<const Mark*>& marks = groups[name];
      std::vector<double> rows;
      for (const Mark* mark : marks) rows.push_back(ChangeOf(model, *mark).rows);
      std::printf("| %s | %zu | %s |", name.c_str(), marks.size(), Show(SpreadOf(rows), 0).c_str());
      for (std::size_t t = 0; t < kTermCount; ++t) {
        std::vector<double> per_cell, per_row;
        for (const Mark* mark : marks) {
          const ActionChange change = ChangeOf(model, *mark);
          const double bytes = static_cast<double>(byte_runs.Bytes(p, t, *mark));
          // Moves that change no cell or bring on no row are left out of that median, which avoids
          // dividing by zero. A move of 600 bytes over 400 cells and 3 rows adds 1.5 and 200.
          if (change.cells > 0) per_cell.push_back(bytes / change.cells);
          if (change.rows > 0) per_row.push_back(bytes / change.rows);
        }
        const Spread cells = SpreadOf(per_cell);
        std::printf(" %s | %s |", Show(cells, 2).c_str(), Show(SpreadOf(per_row), 1).c_str());
        if (p != 0) continue;
        // The size test keeps the subtraction from wrapping below zero on short names.
        const bool full = name.size() > 5 && name.compare(name.size() - 5, 5, " FULL") == 0;
        if (name == "every application, FULL") {
          figures.move_median[t] = cells.median;
        } else if (full && name.rfind("every", 0) != 0 && cells.median > figures.worst_table_median[t]) {
          // Keeps the highest median of a single table, and its name; a tie keeps the earlier
          // table. Names starting with "every" are excluded because they pool several tables.
          figures.worst_table_median[t] = cells.median;
          figures.worst_table[t] = name;
        }
      }
      std::printf("\n");
    }
  }
}

}  // namespace korveda::bench
