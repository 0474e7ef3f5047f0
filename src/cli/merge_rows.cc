#include "cli/merge_rows.h"

#include <algorithm>
#include <tuple>

#include "cli/row_diff.h"

namespace korveda::cli {

namespace {

using Rows = std::vector<Row>;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

Rows Slice(const Rows& rows, std::size_t from, std::size_t to) {
  return Rows(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.begin() + static_cast<std::ptrdiff_t>(to));
}

// For each row of a, the index of its partner in b, or -1.
std::vector<long> Partners(const Rows& a, const Rows& b, const RowMatch& same) {
  std::vector<long> partner(a.size(), -1);
  for (const auto& [i, j] : CommonRows(a, b, same)) partner[i] = static_cast<long>(j);
  return partner;
}

// A chunk of base rows with the rows each side has in their place.
struct Chunk {
  Rows base, ours, theirs;
};

// Walks the base, cutting the three lists at the base rows both sides match
// under `same`: `gap` gets the chunk before each such row and after the last,
// `anchor` the row itself on the three sides.
template <typename Gap, typename Anchor>
void Walk(const Rows& base, const Rows& ours, const Rows& theirs, const RowMatch& same, Gap gap, Anchor anchor) {
  const std::vector<long> in_ours = Partners(base, ours, same);
  const std::vector<long> in_theirs = Partners(base, theirs, same);
  std::size_t i = 0, j = 0, l = 0;
  for (std::size_t k = 0; k < base.size(); ++k) {
    if (in_ours[k] < 0 || in_theirs[k] < 0) continue;
    const auto o = static_cast<std::size_t>(in_ours[k]);
    const auto t = static_cast<std::size_t>(in_theirs[k]);
    gap(Chunk{Slice(base, i, k), Slice(ours, j, o), Slice(theirs, l, t)});
    anchor(base[k], ours[o], theirs[t]);
    i = k + 1;
    j = o + 1;
    l = t + 1;
  }
  gap(Chunk{Slice(base, i, base.size()), Slice(ours, j, ours.size()), Slice(theirs, l, theirs.size())});
}

// One value of three versions: the side that changed it, or nothing when
// both changed it differently.
template <typename T>
bool MergeValue(const T& base, const T& ours, const T& theirs, T& merged) {
  if (ours == theirs || theirs == base) {
    merged = ours;
    return true;
  }
  if (ours == base) {
    merged = theirs;
    return true;
  }
  return false;
}

class RowMerger {
 public:
  RowsMerged Run(const Rows& base, const Rows& ours, const Rows& theirs) {
    Walk(
        base, ours, theirs, SameRow, [this](const Chunk& chunk) { Resolve(chunk); },
        [this](const Row&, const Row& row, const Row&) { Keep(row); });
    return std::move(result_);
  }

 private:
  void Keep(const Row& row) { result_.rows.push_back(row); }
  void KeepAll(const Rows& rows) {
    for (const Row& row : rows) Keep(row);
  }
  int NextRow() const { return static_cast<int>(result_.rows.size()) + 1; }
  void Conflict(int from, std::string what) {
    const int rows = NextRow() - from;
    // Neighbouring conflicts of one kind read as one range.
    if (!result_.conflicts.empty()) {
      MergeConflict& last = result_.conflicts.back();
      if (last.what == what && last.row + last.rows == from) {
        last.rows += rows;
        return;
      }
    }
    result_.conflicts.push_back({from, rows, std::move(what)});
  }

  // Rows both sides put in one place: each row once where both have it, the
  // others ours first.
  void Union(const Rows& ours, const Rows& theirs) {
    std::size_t j = 0, l = 0;
    for (const auto& [o, t] : CommonRows(ours, theirs, SameRow)) {
      KeepAll(Slice(ours, j, o));
      KeepAll(Slice(theirs, l, t));
      Keep(ours[o]);
      j = o + 1;
      l = t + 1;
    }
    KeepAll(Slice(ours, j, ours.size()));
    KeepAll(Slice(theirs, l, theirs.size()));
  }

  void Resolve(const Chunk& chunk) {
    if (chunk.ours == chunk.base) return KeepAll(chunk.theirs);
    if (chunk.theirs == chunk.base || chunk.ours == chunk.theirs) return KeepAll(chunk.ours);
    if (chunk.base.empty()) return Union(chunk.ours, chunk.theirs);
    // Both sides changed these rows: pair each base row with the row that
    // took its place on each side, as far as one did.
    Walk(
        chunk.base, chunk.ours, chunk.theirs, SimilarRow, [this](const Chunk& gap) { ResolveGap(gap); },
        [this](const Row& base, const Row& ours, const Row& theirs) { MergeRow(base, ours, theirs); });
  }

  // Base rows that at most one side still has (changed or not), and rows
  // either side added beside them.
  void ResolveGap(const Chunk& gap) {
    const std::vector<long> in_ours = Partners(gap.base, gap.ours, SimilarRow);
    const std::vector<long> in_theirs = Partners(gap.base, gap.theirs, SimilarRow);
    // One side's rows: a base row the other side deleted goes unless this
    // side changed it; the rest were added.
    auto side = [&](const Rows& rows, const std::vector<long>& partner, const char* kept_side,
                    const char* deleted_side) {
      std::vector<const Row*> base_of(rows.size(), nullptr);
      for (std::size_t k = 0; k < partner.size(); ++k)
        if (partner[k] >= 0) base_of[static_cast<std::size_t>(partner[k])] = &gap.base[k];
      bool added = false;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (base_of[r] == nullptr) {
          added = true;
          Keep(rows[r]);
        } else if (!(*base_of[r] == rows[r])) {
          const int at = NextRow();
          Keep(rows[r]);
          Conflict(at, std::string("changed in ") + kept_side + ", deleted in " + deleted_side);
        }
      }
      return added;
    };
    const int start = NextRow();
    const bool ours_added = side(gap.ours, in_ours, "ours", "theirs");
    const int theirs_start = NextRow();
    const bool theirs_added = side(gap.theirs, in_theirs, "theirs", "ours");
    bool replaced_on_both = false;
    for (std::size_t k = 0; k < gap.base.size(); ++k)
      if (in_ours[k] < 0 && in_theirs[k] < 0) replaced_on_both = true;
    // A row neither side kept, with new rows on both sides in its place:
    // which of them replaces it is the user's call.
    if (replaced_on_both && ours_added && theirs_added && theirs_start > start)
      Conflict(start, "replaced on both sides: ours, then theirs");
  }

  // A row changed on both sides, field by field.
  void MergeRow(const Row& base, const Row& ours, const Row& theirs) {
    Row with_ours = ours;
    Row with_theirs = theirs;
    bool clean = true;
    auto fields = [&](const auto& b, const auto& o, const auto& t, auto& mine, auto& other) {
      for (std::size_t f = 0; f < b.size() && f < o.size() && f < t.size(); ++f) {
        if (MergeValue(b[f], o[f], t[f], mine[f])) {
          other[f] = mine[f];
        } else {
          clean = false;
        }
      }
    };
    fields(base.text, ours.text, theirs.text, with_ours.text, with_theirs.text);
    fields(base.amount, ours.amount, theirs.amount, with_ours.amount, with_theirs.amount);
    fields(base.grid, ours.grid, theirs.grid, with_ours.grid, with_theirs.grid);
    const int at = NextRow();
    Keep(with_ours);
    if (clean) return;
    Keep(with_theirs);
    Conflict(at, "changed on both sides: ours, then theirs");
  }

  RowsMerged result_;
};

bool Later(const Date& a, const Date& b) { return std::tie(a.year, a.month, a.day) > std::tie(b.year, b.month, b.day); }

}  // namespace

RowsMerged MergeRows(const Rows& base, const Rows& ours, const Rows& theirs) {
  return RowMerger().Run(base, ours, theirs);
}

TableMerged MergeTables(const FileContents& base, const FileContents& ours, const FileContents& theirs, int capacity) {
  TableMerged merged;
  RowsMerged rows = MergeRows(base.rows, ours.rows, theirs.rows);
  if (static_cast<int>(rows.rows.size()) > capacity) {
    merged.contents = ours;
    merged.conflicts.push_back({0, 0,
                                "the merge holds " + std::to_string(rows.rows.size()) + " rows, more than the " +
                                    std::to_string(capacity) + " a table holds: ours kept whole"});
    return merged;
  }
  FileContents& out = merged.contents;
  out.rows = std::move(rows.rows);
  out.row_count = static_cast<int>(out.rows.size());
  merged.conflicts = std::move(rows.conflicts);
  auto single = [&](const std::string& b, const std::string& o, const std::string& t, std::string& into,
                    const std::string& name) {
    if (!MergeValue(b, o, t, into)) {
      into = o;
      merged.conflicts.push_back({0, 0, name + " (changed on both sides: ours kept)"});
    }
  };
  single(base.file_ref, ours.file_ref, theirs.file_ref, out.file_ref, "the reference");
  single(base.description, ours.description, theirs.description, out.description, "the description");
  out.key_texts = ours.key_texts;
  for (std::size_t k = 0; k < ours.key_texts.size() && k < theirs.key_texts.size(); ++k) {
    const std::string before = k < base.key_texts.size() ? base.key_texts[k] : std::string();
    single(before, ours.key_texts[k], theirs.key_texts[k], out.key_texts[k], "key text " + std::to_string(k + 1));
  }
  out.date = Later(theirs.date, ours.date) ? theirs.date : ours.date;
  return merged;
}

std::string DescribeConflicts(const std::vector<MergeConflict>& conflicts) {
  std::string line;
  for (const MergeConflict& conflict : conflicts) {
    if (!line.empty()) line += "; ";
    if (conflict.rows == 1) line += "row " + std::to_string(conflict.row) + " ";
    if (conflict.rows > 1)
      line += "rows " + std::to_string(conflict.row) + "-" + std::to_string(conflict.row + conflict.rows - 1) + " ";
    line += conflict.rows > 0 ? "(" + conflict.what + ")" : conflict.what;
  }
  return line;
}

}  // namespace korveda::cli
