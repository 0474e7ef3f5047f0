/*
 * Merges three versions of one table file and writes the result over ours. All three are read and
 * parsed under one profile before the write, so a failure up to that point leaves ours untouched.
 * Conflicts come out of MergeTables together with the contents, and are reported once the result
 * is on disk for the user to settle.
 */
#include "cli/merge.h"

#include "cli/data_files.h"
#include "cli/merge_rows.h"
#include "files/file_system.h"
#include "files/io_result.h"

namespace korveda::cli {

int RunMerge(const Options& options) {
  const std::vector<std::string>& names = options.operands;
  // Operands 0 to 2 are base, ours and theirs and must be present; the fourth is optional.
  const std::string path = names.size() > 3 ? names[3] : "";
  const std::string& ours_path = names[1];
  // The name the messages give: the table's own where git passes it.
  const std::string shown = path.empty() ? ours_path : path;
  std::string bytes[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const Location where = Locate(names[i]);
    FileSystem files(where.directory);
    Result<std::string> read = files.ReadFile(where.name, LargestDataFileLimit());
    if (!read.ok()) {
      Complain("merge: " + names[i] + ": " + std::string(IoResultText(read.code())));
      return 1;
    }
    bytes[i] = std::move(*read);
  }
  std::string problem;
  const AppProfile* profile = TableProfile({path, ours_path}, {bytes[0], bytes[1], bytes[2]}, problem);
  if (profile == nullptr) {
    Complain("merge of " + shown + ": " + problem + "; " + ours_path + " left as it was");
    return 1;
  }
  // A skipped base stays default-constructed, so rows count as added: ours A, B and theirs A, C
  // merge to A, B, C.
  FileContents versions[3];
  static const char* const kSides[3] = {"the base", "ours", "theirs"};
  for (std::size_t i = 0; i < 3; ++i) {
    // git passes an empty base when both sides added the file.
    if (i == 0 && bytes[0].empty()) continue;
    auto contents = ParseTable(*profile, bytes[i], problem);
    if (!contents) {
      Complain("merge of " + shown + ": " + kSides[i] + " (" + names[i] + ") is " + problem + "; " + ours_path +
               " left as it was");
      return 1;
    }
    // Done before merging because the field-by-field merge stops at the shortest version of a row.
    PadRows(*profile, *contents);
    versions[i] = std::move(*contents);
  }
  const TableMerged merged = MergeTables(versions[0], versions[1], versions[2], profile->capacity);
  const Location where = Locate(ours_path);
  FileSystem files(where.directory);
  const ResultCode code = files.WriteFile(where.name, WriteDataFile(*profile, ToDataSet(*profile, merged.contents)));
  if (code != kOk) {
    Complain("merge: " + ours_path + ": " + std::string(IoResultText(code)));
    return 1;
  }
  // git takes exit code 0 as a clean merge, so a conflict must return non-zero even though the
  // file was written.
  if (merged.conflicts.empty()) return 0;
  Complain("merge of " + shown + ": conflict: " + DescribeConflicts(merged.conflicts) +
           "; settle it on the screens or with 'korveda edit'");
  return 1;
}

}  // namespace korveda::cli
