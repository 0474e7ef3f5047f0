// A three-way merge of one table, as diff3 merges lines but with rows for
// lines: what one side changed and the other left is taken from that side;
// a row changed on both sides merges field by field. No I/O.
#pragma once

#include <string>
#include <vector>

#include "table/data_file.h"

namespace korveda::cli {

/// Rows of the result the user has to settle, and why.
struct MergeConflict {
  /// First row (1-based) in the result and how many rows from it; 0 rows for a header value.
  int row = 0;
  int rows = 0;
  std::string what;
};

struct RowsMerged {
  std::vector<Row> rows;
  std::vector<MergeConflict> conflicts;
};

/// The rows of the merge. A row changed differently on both sides is kept
/// twice, ours then theirs, each with the fields the other side changed alone
/// already merged in; a row one side changed and the other deleted is kept as
/// changed. Rows both sides added at one place are all kept, ours first, a
/// row both added alike once. An empty base (the file added on both sides)
/// keeps every row either side has.
RowsMerged MergeRows(const std::vector<Row>& base, const std::vector<Row>& ours, const std::vector<Row>& theirs);

struct TableMerged {
  FileContents contents;
  std::vector<MergeConflict> conflicts;
};

/// The whole table: the rows by MergeRows, the reference, description and
/// each key text as single values (both changed differently: ours, and a
/// conflict), the later of the two updated dates. A result of more rows than
/// `capacity` is a conflict that keeps ours whole.
TableMerged MergeTables(const FileContents& base, const FileContents& ours, const FileContents& theirs, int capacity);

/// The conflicts as one line: "rows 3-4 (changed on both sides: ours, then theirs), the description (...)".
std::string DescribeConflicts(const std::vector<MergeConflict>& conflicts);

}  // namespace korveda::cli
