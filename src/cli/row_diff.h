// The diff of two lists of rows, as diff does lines: which rows stayed, and
// which of the others are one row changed rather than one deleted and one added.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "table/dataset.h"

namespace korveda::cli {

using RowMatch = std::function<bool(const Row&, const Row&)>;

/// The pairs (index in a, index in b), both increasing, of a longest common
/// subsequence of the rows under `same`.
std::vector<std::pair<std::size_t, std::size_t>> CommonRows(const std::vector<Row>& a, const std::vector<Row>& b,
                                                            const RowMatch& same);

/// Exactly the same row.
bool SameRow(const Row& a, const Row& b);
/// One row changed, not another row: at least half its fields (texts, amounts
/// and grid cells together, leaving out those neither row has entered) are as they were.
bool SimilarRow(const Row& a, const Row& b);

struct RowChanges {
  int added = 0;
  int deleted = 0;
  int changed = 0;
  bool operator==(const RowChanges&) const = default;
};

/// What turned `before` into `after`: rows that stayed are not counted; of
/// the others, a row and the similar row that took its place count as changed.
RowChanges CountChanges(const std::vector<Row>& before, const std::vector<Row>& after);

}  // namespace korveda::cli
