#include "cli/row_diff.h"

#include <algorithm>
#include <string>

namespace korveda::cli {

std::vector<std::pair<std::size_t, std::size_t>> CommonRows(const std::vector<Row>& a, const std::vector<Row>& b,
                                                            const RowMatch& same) {
  // The rows both lists begin and end with are matched at once: most merges
  // change a few rows of a long table.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && same(a[head], b[head])) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && same(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
    ++tail;
  const std::size_t n = a.size() - head - tail;
  const std::size_t m = b.size() - head - tail;
  // lengths[i][j]: the longest common subsequence of the middle rows from i and j on.
  std::vector<std::vector<int>> lengths(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lengths[i][j] =
          same(a[head + i], b[head + j]) ? lengths[i + 1][j + 1] + 1 : std::max(lengths[i + 1][j], lengths[i][j + 1]);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < head; ++i) pairs.emplace_back(i, i);
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (same(a[head + i], b[head + j]) && lengths[i][j] == lengths[i + 1][j + 1] + 1) {
      pairs.emplace_back(head + i, head + j);
      ++i;
      ++j;
    } else if (lengths[i + 1][j] >= lengths[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  for (std::size_t t = tail; t > 0; --t) pairs.emplace_back(a.size() - t, b.size() - t);
  return pairs;
}

bool SameRow(const Row& a, const Row& b) { return a == b; }

namespace {

// A field as a fresh row holds it: the never-entered mark, a blank cell.
bool NeverEntered(const std::string& held) {
  const std::size_t first = held.find_first_not_of(' ');
  return first == std::string::npos ||
         (held[first] == '.' && held.find_first_not_of(' ', first + 1) == std::string::npos);
}
bool NeverEntered(double) { return false; }

}  // namespace

bool SimilarRow(const Row& a, const Row& b) {
  // Fields neither row has entered say nothing: two new rows are not alike for them.
  std::size_t fields = 0, equal = 0;
  auto count = [&](const auto& x, const auto& y) {
    fields += std::max(x.size(), y.size()) - std::min(x.size(), y.size());
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
      if (NeverEntered(x[i]) && NeverEntered(y[i])) continue;
      ++fields;
      if (x[i] == y[i]) ++equal;
    }
  };
  count(a.text, b.text);
  count(a.amount, b.amount);
  count(a.grid, b.grid);
  return 2 * equal >= fields;
}

RowChanges CountChanges(const std::vector<Row>& before, const std::vector<Row>& after) {
  RowChanges changes;
  const auto kept = CommonRows(before, after, SameRow);
  std::size_t i = 0, j = 0;
  auto gap = [&](std::size_t to_i, std::size_t to_j) {
    const std::vector<Row> old_rows(before.begin() + static_cast<std::ptrdiff_t>(i),
                                    before.begin() + static_cast<std::ptrdiff_t>(to_i));
    const std::vector<Row> new_rows(after.begin() + static_cast<std::ptrdiff_t>(j),
                                    after.begin() + static_cast<std::ptrdiff_t>(to_j));
    const int changed = static_cast<int>(CommonRows(old_rows, new_rows, SimilarRow).size());
    changes.changed += changed;
    changes.deleted += static_cast<int>(old_rows.size()) - changed;
    changes.added += static_cast<int>(new_rows.size()) - changed;
  };
  for (const auto& [bi, aj] : kept) {
    gap(bi, aj);
    i = bi + 1;
    j = aj + 1;
  }
  gap(before.size(), after.size());
  return changes;
}

}  // namespace korveda::cli
