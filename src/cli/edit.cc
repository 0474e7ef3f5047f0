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

}  // namespace

int RunEdit(const Options& options) {
  const std::string& path = options.operands[0];
  const Location where = Locate(path);
  Classified classified;
  if (const auto found = Classify(where.name)) {
    classified = *found;
  } else {
    ReadTable(path, classified);  // which says why
    return 1;
  }
  const AppProfile& profile = *classified.profile;
  if (classified.kind != FileKind::Data) {
    Complain(path + ": edit changes a data file, not a " + std::string(KindName(classified.kind)) + " file");
    return 1;
  }
  // SCHEDULE's key texts and description have no place in CSV.
  const bool json = options.format == "json" || (options.format.empty() && profile.key_texts.count > 0);
  if (!json && profile.key_texts.count > 0) {
    Complain(path + ": a " + std::string(profile.title) +
             " table's description, date and key texts do not fit in CSV; use --format json");
    return 1;
  }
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
  const auto contents = ReadTable(path, classified);
  if (!contents) return 1;
  int replaced = 0;
  const std::string exported = json ? ExportJson(profile, *contents, replaced) : ExportCsv(profile, *contents);

  EditSignals signals;
  EditFile edited_file(where.name + (json ? ".json" : ".csv"));
  if (!edited_file.ok() || !edited_file.Write(exported)) {
    Complain("the temporary file for the editor could not be written: " + std::string(std::strerror(errno)));
    return 1;
  }
  ImportSettings settings;
  settings.default_reference = where.name.substr(0, where.name.size() - profile.data_extension.size());
  // CSV carries the rows only: the table keeps its description.
  if (!json) settings.description = contents->description;
  SystemClock clock;
  settings.today = clock.Today();
  const std::string editor = EditorCommand();
  const std::string unchanged = path + " unchanged";
  std::string offered = exported;  // what the editor was last given
  std::string last_error;
  for (;;) {
    const EditorEnd end = signals.Run(editor, edited_file.path());
    if (end.signal != 0) {
      // Ended from outside: the editor is gone; the temporary file and the lock go too.
      edited_file.Remove();
      store.Forget();
      signals.EndBy(end.signal);
    }
    const Result<std::string> read_edited = edited_file.Read();
    const ResultCode read_code = read_edited.code();
    const std::string& edited = *read_edited;
    if (end.status != 0) {
      const std::string why =
          "the editor (" + editor + ") ended with status " + std::to_string(end.status) + "; " + unchanged;
      if (read_code != kOk || edited == offered) {
        Complain(why);
        return 1;
      }
      return Refuse(edited_file, why);
    }
    if (read_code != kOk) {
      return Refuse(edited_file, read_code == kInvalidFormat
                                     ? "the edited table is more than the " + std::to_string(kImportLimit) +
                                           " bytes an import reads; " + unchanged
                                     : "the edited table could not be read: " + std::string(IoResultText(read_code)) +
                                           "; " + unchanged);
    }
    const std::string table = WithoutComments(edited);
    if (table == exported || Blank(table)) {
      std::fprintf(stderr, "korveda: no changes; %s\n", Escaped(unchanged).c_str());
      return 0;
    }
    // After a problem, an editor left as it was given (a scripted one, or :q) means giving up.
    if (!last_error.empty() && edited == offered)
      return Refuse(edited_file, last_error + " (nothing changed in the editor); " + unchanged);
    FileContents changed;
    std::string error;
    if (json ? ImportJson(profile, table, settings, changed, error)
             : ImportCsv(profile, table, settings, changed, error)) {
      const std::optional<FileIdentity> now = IdentifyFile(files, on_disk);
      if (!read || !now || !(*now == *read))
        return Refuse(edited_file,
                      path + ": changed on disk while it was edited (not by this program); nothing written");
      if (!WriteOverTable(store, path, where.name, settings.default_reference, changed, read->exists))
        return Refuse(edited_file, "the edit did not go into " + path);
      return 0;
    }
    if (error == last_error) return Refuse(edited_file, error + " (again); " + unchanged);
    last_error = error;
    // Back to the editor with the problem on top, as crontab -e does.
    offered = Comment("korveda: " + Escaped(error)) +
              Comment(
                  "Mend the table below (its lines counted from the first under these) and save; empty the "
                  "file to change nothing, or leave it as it is to stop and keep it.") +
              table;
    if (!edited_file.Write(offered))
      return Refuse(edited_file, "the problem could not be put in the file; " + unchanged);
  }
}

}  // namespace korveda::cli
