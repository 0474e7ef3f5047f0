#include "cli/edit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "cli/data_files.h"
#include "cli/editor.h"
#include "cli/export.h"
#include "cli/import.h"
#include "files/io_result.h"

namespace korveda::cli {

namespace {

constexpr std::string_view kCommentStart = "# ";
// Comment lines fit an 80-column editor: nano shows no more of a line than that.
constexpr std::size_t kCommentWidth = 78;

// The text as "# " comment lines, its words wrapped at the width (a longer word has a line of its own).
std::string Comment(std::string_view text) {
  std::string out, line;
  std::size_t width = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (word.empty()) continue;
    const std::size_t length = utf8::CharCount(word);
    if (width > 0 && width + 1 + length > kCommentWidth) {
      out += std::string(kCommentStart) + line + "\n";
      line.clear();
      width = 0;
    }
    line += (width > 0 ? " " : "") + std::string(word);
    width += (width > 0 ? 1 : 0) + length;
  }
  if (width > 0) out += std::string(kCommentStart) + line + "\n";
  return out;
}

// The text without the comment lines the edit put at its top.
std::string WithoutComments(std::string_view text) {
  while (text.substr(0, kCommentStart.size()) == kCommentStart || text.substr(0, 2) == "#\n") {
    const std::size_t end = text.find('\n');
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return std::string(text);
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The file the editor works on, named for the table and its format (so that
// the editor highlights it), alone in a new directory of this user's
// (0700) under $TMPDIR: nobody else can see it, replace it or put a link in
// its place. It goes with the directory, unless it is kept.
class EditFile {
 public:
  explicit EditFile(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korveda-edit-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) return;
    directory_ = dir;
    path_ = directory_ + "/" + name;
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    ok_ = fd >= 0;
  }
  ~EditFile() {
    if (!kept_) Remove();
  }
  EditFile(const EditFile&) = delete;
  EditFile& operator=(const EditFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  /// Replaces the file's text; false when it could not.
  bool Write(std::string_view bytes) {
    FileSystem files(directory_);
    return files.WriteFile(Locate(path_).name, bytes) == kOk;
  }
  /// The file as the editor left it (an editor may have put another file of the same name in its place).
  Result<std::string> Read() {
    FileSystem files(directory_);
    return files.ReadFile(Locate(path_).name, kImportLimit);
  }
  /// The file stays where it is, for the user; its path.
  const std::string& Keep() {
    kept_ = true;
    return path_;
  }
  /// The file and whatever the editor left beside it (a swap or backup file), then the directory.
  void Remove() {
    if (directory_.empty()) return;
    std::vector<std::string> names;
    SysCalls::Real().ListDirectory(directory_.c_str(), names);
    for (const std::string& name : names) unlink((directory_ + "/" + name).c_str());
    rmdir(directory_.c_str());
    directory_.clear();
  }

 private:
  std::string directory_;
  std::string path_;
  bool ok_ = false;
  bool kept_ = false;
};

// The user's text has not gone into the table: it stays, and the message says where.
int Refuse(EditFile& file, const std::string& why) {
  Complain(why + "; the edited table is kept in " + file.Keep());
  return 1;
}

// The table an edit is of and the format it is edited in; nothing, said why, for a file edit does not change.
struct Target {
  Classified classified;
  bool json = false;
};

std::optional<Target> EditTarget(const std::string& path, const Location& where, std::string_view format) {
  Target target;
  if (const auto found = Classify(where.name)) {
    target.classified = *found;
  } else {
    ReadTable(path, target.classified);  // which says why
    return std::nullopt;
  }
  const AppProfile& profile = *target.classified.profile;
  if (target.classified.kind != FileKind::Data) {
    Complain(path + ": edit changes a data file, not a " + std::string(KindName(target.classified.kind)) + " file");
    return std::nullopt;
  }
  // SCHEDULE's key texts and description have no place in CSV.
  target.json = format == "json" || (format.empty() && profile.key_texts.count > 0);
  if (!target.json && profile.key_texts.count > 0) {
    Complain(path + ": a " + std::string(profile.title) +
             " table's description, date and key texts do not fit in CSV; use --format json");
    return std::nullopt;
  }
  return target;
}

// The import of the edited text: over the table's own name, dated today.
ImportSettings EditImport(const AppProfile& profile, const Location& where, bool json, const FileContents& contents) {
  ImportSettings settings;
  settings.default_reference = where.name.substr(0, where.name.size() - profile.data_extension.size());
  // CSV carries the rows only: the table keeps its description.
  if (!json) settings.description = contents.description;
  SystemClock clock;
  settings.today = clock.Today();
  return settings;
}

// One edit under way: the table, locked and read, and the file its editor works on.
struct Edit {
  const std::string& path;
  const Location& where;
  const AppProfile& profile;
  bool json;
  FileSystem& files;
  TableStore& store;
  /// The table's file as the lock found it, and its identity when it was read.
  const std::string& on_disk;
  const std::optional<FileIdentity>& read;
  const std::string& exported;
  const ImportSettings& settings;
  EditFile& file;
  EditSignals& signals;
  const std::string unchanged = path + " unchanged";
};

// What an editor that failed, or left a file that cannot be read, ends the edit with; nothing when neither.
std::optional<int> EditorFailure(Edit& edit, const std::string& editor, const EditorEnd& end,
                                 const Result<std::string>& read_edited, const std::string& offered) {
  const ResultCode read_code = read_edited.code();
  if (end.status != 0) {
    const std::string why =
        "the editor (" + editor + ") ended with status " + std::to_string(end.status) + "; " + edit.unchanged;
    if (read_code != kOk || *read_edited == offered) {
      Complain(why);
      return 1;
    }
    return Refuse(edit.file, why);
  }
  if (read_code != kOk) {
    return Refuse(edit.file, read_code == kInvalidFormat
                                 ? "the edited table is more than the " + std::to_string(kImportLimit) +
                                       " bytes an import reads; " + edit.unchanged
                                 : "the edited table could not be read: " + std::string(IoResultText(read_code)) +
                                       "; " + edit.unchanged);
  }
  return std::nullopt;
}

// The imported edit over the table, unless someone changed the file meanwhile.
int WriteBack(Edit& edit, const FileContents& changed) {
  const std::optional<FileIdentity> now = IdentifyFile(edit.files, edit.on_disk);
  if (!edit.read || !now || !(*now == *edit.read))
    return Refuse(edit.file,
                  edit.path + ": changed on disk while it was edited (not by this program); nothing written");
  if (!WriteOverTable(edit.store, edit.path, edit.where.name, edit.settings.default_reference, changed,
                      edit.read->exists))
    return Refuse(edit.file, "the edit did not go into " + edit.path);
  return 0;
}

// Back to the editor with the problem on top, as crontab -e does.
std::string WithProblem(const std::string& error, const std::string& table) {
  return Comment("korveda: " + Escaped(error)) +
         Comment(
             "Mend the table below (its lines counted from the first under these) and save; empty the "
             "file to change nothing, or leave it as it is to stop and keep it.") +
         table;
}

// The editor, again after each problem, until the edit imports, is given up or changes nothing.
int EditUntilImported(Edit& edit) {
  const std::string editor = EditorCommand();
  std::string offered = edit.exported;  // what the editor was last given
  std::string last_error;
  for (;;) {
    const EditorEnd end = edit.signals.Run(editor, edit.file.path());
    if (end.signal != 0) {
      // Ended from outside: the editor is gone; the temporary file and the lock go too.
      edit.file.Remove();
      edit.store.Forget();
      edit.signals.EndBy(end.signal);
    }
    const Result<std::string> read_edited = edit.file.Read();
    const std::string& edited = *read_edited;
    if (const std::optional<int> failed = EditorFailure(edit, editor, end, read_edited, offered)) return *failed;
    const std::string table = WithoutComments(edited);
    if (table == edit.exported || Blank(table)) {
      std::fprintf(stderr, "korveda: no changes; %s\n", Escaped(edit.unchanged).c_str());
      return 0;
    }
    // After a problem, an editor left as it was given (a scripted one, or :q) means giving up.
    if (!last_error.empty() && edited == offered)
      return Refuse(edit.file, last_error + " (nothing changed in the editor); " + edit.unchanged);
    FileContents changed;
    std::string error;
    if (edit.json ? ImportJson(edit.profile, table, edit.settings, changed, error)
                  : ImportCsv(edit.profile, table, edit.settings, changed, error))
      return WriteBack(edit, changed);
    if (error == last_error) return Refuse(edit.file, error + " (again); " + edit.unchanged);
    last_error = error;
    offered = WithProblem(error, table);
    if (!edit.file.Write(offered))
      return Refuse(edit.file, "the problem could not be put in the file; " + edit.unchanged);
  }
}

}  // namespace

int RunEdit(const Options& options) {
  const std::string& path = options.operands[0];
  const Location where = Locate(path);
  std::optional<Target> target = EditTarget(path, where, options.format);
  if (!target) return 1;
  const AppProfile& profile = *target->classified.profile;
  const bool json = target->json;
  FileSystem files(where.directory);
  // Taken before the table is read and held until it is written: no other
  // copy changes it in between, and two edits at once cannot lose one.
  TableStore store(files, profile);
  if (const ResultCode code = store.Lock(where.name); code != kOk) {
    Complain(path + ": " + LockRefusal(store, code) + "; nothing changed");
    return 1;
  }
  // Who changes the file without the lock (cp, another editor) is found out before the write-back.
  const std::string on_disk = files.FindIgnoringCase(where.name).value_or(where.name);
  const std::optional<FileIdentity> read = IdentifyFile(files, on_disk);
  const auto contents = ReadTable(path, target->classified);
  if (!contents) return 1;
  int replaced = 0;
  const std::string exported = json ? ExportJson(profile, *contents, replaced) : ExportCsv(profile, *contents);

  EditSignals signals;
  EditFile edited_file(where.name + (json ? ".json" : ".csv"));
  if (!edited_file.ok() || !edited_file.Write(exported)) {
    Complain("the temporary file for the editor could not be written: " + std::string(std::strerror(errno)));
    return 1;
  }
  const ImportSettings settings = EditImport(profile, where, json, *contents);
  Edit edit{path, where, profile, json, files, store, on_disk, read, exported, settings, edited_file, signals};
  return EditUntilImported(edit);
}

}  // namespace korveda::cli
