#include "table/table.h"

#include <algorithm>

#include "base/utf8.h"
#include "table/texts.h"

namespace korveda {

Table::Table(const TableSchema& profile) : profile_(profile) {
  // Slot 0 is the spare slot that holds the row being placed while sorting.
  data_.rows.assign(static_cast<std::size_t>(profile_.capacity) + 1, PlaceholderRow(profile_));
  data_.sort_keys.assign(static_cast<std::size_t>(profile_.capacity) + 1, std::string());
  data_.headings.assign(profile_.headings.begin(), profile_.headings.end());
}

void Table::Clear(const Date& today) {
  data_.file_ref = "None";
  data_.description.clear();
  data_.update_date = today;
  data_.row_count = 1;
  const Row placeholder = PlaceholderRow(profile_);
  for (Row& slot : data_.rows) slot = placeholder;
  data_.backup_made = false;
  data_.key_texts.assign(static_cast<std::size_t>(profile_.key_texts.count),
                         std::string(profile_.key_texts.placeholder));
  data_.unsaved = false;
  edited_ = false;
}

void Table::Take(FileContents&& contents) {
  data_.file_ref = contents.file_ref;
  data_.row_count = contents.row_count;
  for (int r = 1; r <= contents.row_count; ++r) row(r) = std::move(contents.rows[static_cast<std::size_t>(r - 1)]);
  // The rows of whatever was loaded before are no part of this file: they
  // would show under its name and be saved into it by a later U)pdate A)dd.
  const Row placeholder = PlaceholderRow(profile_);
  for (std::size_t r = static_cast<std::size_t>(contents.row_count) + 1; r < data_.rows.size(); ++r)
    data_.rows[r] = placeholder;
  data_.description = contents.description;
  data_.update_date = contents.date;
  data_.key_texts = std::move(contents.key_texts);
  MarkInFile();
}

bool PadFields(const TableSchema& profile, Row& slot, int first_cell, int last_cell) {
  bool padded = false;
  auto pad = [&padded](std::string& field, std::size_t width) {
    // A row is padded once; after that a redraw only checks it.
    if (utf8::HasLength(field, width)) return;
    field = utf8::PadTo(field, width);
    padded = true;
  };
  for (std::size_t f = 0; f < slot.text.size(); ++f)
    pad(slot.text[f], static_cast<std::size_t>(profile.text_widths[f]));
  for (int c = first_cell; c <= last_cell; ++c)
    pad(slot.grid[static_cast<std::size_t>(c - 1)], static_cast<std::size_t>(profile.cell_width));
  return padded;
}

namespace {

bool IsPadded(const TableSchema& profile, const Row& slot, int first_cell, int last_cell) {
  for (std::size_t f = 0; f < slot.text.size(); ++f)
    if (!utf8::HasLength(slot.text[f], static_cast<std::size_t>(profile.text_widths[f]))) return false;
  for (int c = first_cell; c <= last_cell; ++c)
    if (!utf8::HasLength(slot.grid[static_cast<std::size_t>(c - 1)], static_cast<std::size_t>(profile.cell_width)))
      return false;
  return true;
}

}  // namespace

void Table::PadRow(int r, int first_cell, int last_cell) { PadFields(profile_, row(r), first_cell, last_cell); }

void Table::PadShown(int r, CellView view) { PadRow(r, view.first_cell, LastShownCell(view)); }

Row Table::PaddedRow(int r, int first_cell, int last_cell) const {
  Row padded = row(r);
  PadFields(profile_, padded, first_cell, last_cell);
  return padded;
}

int Table::LastShownCell(CellView view) const {
  if (profile_.shown_cells == 0) return profile_.cell_count;
  return std::min(view.first_cell + profile_.shown_cells - 1, profile_.cell_count);
}

std::string Table::RowNumber(int r) { return RightAligned(std::to_string(r), 3) + " "; }

std::string Table::RowText(int r, CellView view) const {
  const int last = LastShownCell(view);
  // A row the page has padded is read as it stands; any other is padded in a copy.
  if (IsPadded(profile_, row(r), view.first_cell, last)) return TextOf(row(r), view);
  return TextOf(PaddedRow(r, view.first_cell, last), view);
}

std::string Table::TextOf(const Row& padded, CellView view) const {
  if (profile_.row_text) return profile_.row_text(padded, data_, view);
  std::string line;
  for (std::size_t f = 0; f < padded.text.size(); ++f) {
    if (f > 0) line += ' ';
    line += padded.text[f];
  }
  return line;
}

void Table::UseRow(int r) {
  if (r > data_.row_count) data_.row_count = r;
}

void Table::EnterText(int r, std::size_t field, std::string_view entry) {
  row(r).text[field] = utf8::Take(entry, static_cast<std::size_t>(profile_.text_widths[field]));
}

void Table::DeleteRow(int r) {
  for (int k = r; k <= data_.row_count; ++k) {
    // With the table full there is no slot above it to move down: the vacated slot gets placeholders.
    row(k) = k + 1 <= profile_.capacity ? row(k + 1) : PlaceholderRow(profile_);
  }
  --data_.row_count;
}

void Table::SortOn(std::size_t field, bool ascending) {
  auto& keys = data_.sort_keys;
  const auto width = static_cast<std::size_t>(profile_.sort_key_width);
  for (int r = 1; r <= data_.row_count; ++r) keys[static_cast<std::size_t>(r)] = utf8::PadTo(row(r).text[field], width);
  if (data_.row_count < 2) return;
  // Straight insertion: a row only passes rows whose key is strictly after
  // (or before) its own, so equal keys keep their order both ways.
  for (int i = 2; i <= data_.row_count; ++i) {
    row(0) = row(i);
    std::string key = keys[static_cast<std::size_t>(i)];
    int j = i;
    auto out_of_order = [&](const std::string& other) { return ascending ? other > key : other < key; };
    while (j > 1 && out_of_order(keys[static_cast<std::size_t>(j - 1)])) {
      row(j) = row(j - 1);
      keys[static_cast<std::size_t>(j)] = keys[static_cast<std::size_t>(j - 1)];
      --j;
    }
    keys[static_cast<std::size_t>(j)] = key;
    row(j) = row(0);
  }
  MarkChanged();
}

void Table::MarkChanged() {
  data_.unsaved = true;
  edited_ = true;
}

void Table::MarkInFile() {
  data_.unsaved = false;
  edited_ = false;
}

}  // namespace korveda
