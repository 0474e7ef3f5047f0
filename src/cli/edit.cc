#include "cli/edit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/data_files.h"
#include "cli/export.h"
#include "cli/import.h"
#include "framework/io_result.h"

namespace korveda::cli {

namespace {

constexpr std::string_view kCommentStart = "# ";

// The editor the user named, as crontab and git choose it.
std::string Editor() {
  for (const char* name : {"VISUAL", "EDITOR"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  return "vi";
}

// Runs the editor on the file through sh, so that an editor given with its
// options ("emacs -nw") works; the file's name is sh's $1, never part of the
// command text. The exit status, or -1 when it could not be run.
int RunEditor(const std::string& editor, const std::string& path) {
  // As system(3) does: Ctrl-C and Ctrl-\ are the editor's while it runs, and
  // this process stays to remove the temporary file.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  struct Restore {
    const struct sigaction& int_action;
    const struct sigaction& quit_action;
    ~Restore() {
      sigaction(SIGINT, &int_action, nullptr);
      sigaction(SIGQUIT, &quit_action, nullptr);
    }
  } restore{old_int, old_quit};
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    const std::string command = editor + " \"$1\"";
    execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

bool WriteWhole(int fd, std::string_view bytes) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// The file as the editor left it (an editor may have replaced it by another of the same name).
bool ReadBack(const std::string& path, std::string& bytes) {
  const Location where = Locate(path);
  FileSystem files(where.directory);
  return files.ReadFile(where.name, bytes, kImportLimit) == kOk;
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

// A private temporary file, mode 0600, named for its format so that the editor highlights it.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string_view extension) {
    const char* dir = std::getenv("TMPDIR");
    path_ =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/korveda-edit-XXXXXX" + std::string(extension);
    fd_ = mkstemps(path_.data(), static_cast<int>(extension.size()));
  }
  ~TemporaryFile() {
    if (fd_ >= 0) {
      close(fd_);
      unlink(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

int RunEdit(const Options& options) {
  const std::string& path = options.operands[0];
  Classified classified;
  const auto contents = ReadTable(path, classified);
  if (!contents) return 1;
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
  const Location where = Locate(path);
  FileSystem files(where.directory);
  // Held from before the export until the table is written: no other copy changes it meanwhile.
  TableStore store(files, profile);
  if (store.Lock(where.name) != kOk) {
    Complain(path + ": " + std::string(IoResultText(kAccessDenied)) +
             " (another copy of the program holds it); nothing changed");
    return 1;
  }
  int replaced = 0;
  const std::string exported = json ? ExportJson(profile, *contents, replaced) : ExportCsv(profile, *contents);
  TemporaryFile temporary(json ? ".json" : ".csv");
  if (!temporary.ok() || !WriteWhole(temporary.fd(), exported)) {
    Complain("the temporary file for the editor could not be written: " + std::string(std::strerror(errno)));
    return 1;
  }

  ImportSettings settings;
  settings.default_reference = where.name.substr(0, where.name.size() - profile.data_extension.size());
  // CSV carries the rows only: the table keeps its description.
  if (!json) settings.description = contents->description;
  SystemClock clock;
  settings.today = clock.Today();
  const std::string editor = Editor();
  for (;;) {
    const int status = RunEditor(editor, temporary.path());
    if (status != 0) {
      Complain("the editor (" + editor + ") ended with status " + std::to_string(status) + "; " + path + " unchanged");
      return 1;
    }
    std::string edited;
    if (!ReadBack(temporary.path(), edited)) {
      Complain(temporary.path() + ": the edited file could not be read; " + path + " unchanged");
      return 1;
    }
    const std::string table = WithoutComments(edited);
    if (table == exported || Blank(table)) {
      std::fprintf(stderr, "korveda: no changes; %s unchanged\n", Escaped(path).c_str());
      return 0;
    }
    FileContents changed;
    std::string error;
    if (json ? ImportJson(profile, table, settings, changed, error)
             : ImportCsv(profile, table, settings, changed, error)) {
      return WriteOverTable(store, path, where.name, settings.default_reference, changed, true) ? 0 : 1;
    }
    // Back to the editor with the problem on top, as crontab -e does.
    const std::string again = std::string(kCommentStart) + "korveda: " + Escaped(error) + "\n" +
                              std::string(kCommentStart) +
                              "Mend the table below (its lines counted from the first under these) and save, or empty "
                              "the file to change nothing.\n" +
                              table;
    // The editor may have put another file in the temporary one's place: write the name again.
    const Location temp = Locate(temporary.path());
    FileSystem temp_dir(temp.directory);
    if (temp_dir.WriteFile(temp.name, again) != kOk) {
      Complain(temporary.path() + ": could not be written again; " + path + " unchanged");
      return 1;
    }
  }
}

}  // namespace korveda::cli
