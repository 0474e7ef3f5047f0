#include "table/table_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "files/crash_rescue.h"

namespace korveda {

namespace {

// The entry that is the name, or the one entry that equals it ignoring case.
std::optional<std::string> Entry(const std::vector<std::string>& names, std::string_view name) {
  if (std::find(names.begin(), names.end(), name) != names.end()) return std::string(name);
  std::optional<std::string> found;
  for (const std::string& entry : names)
    if (SameIgnoringCase(entry, name)) {
      if (found) return std::nullopt;
      found = entry;
    }
  return found;
}

// The lock goes with the name of the file on disk, not with the letters
// typed: "job1" that finds JOB1.ACT, or only the backup JOB1.AXT once a
// backup has moved the data file away, or only the lock file of a copy that
// has the table in memory, takes JOB1.ACT's lock.
std::string NameOnDisk(FileSystem& files, const TableSchema& profile, std::string_view data_name) {
  std::vector<std::string> names;
  const std::string directory = files.directory().empty() ? "." : files.directory();
  if (files.sys().ListDirectory(directory.c_str(), names) != 0) return std::string(data_name);
  if (const auto found = Entry(names, data_name)) return *found;
  const std::string_view data_extension = profile.data_extension;
  if (data_name.size() < data_extension.size()) return std::string(data_name);
  const std::string_view stem = data_name.substr(0, data_name.size() - data_extension.size());
  const std::string backup = std::string(stem) + std::string(profile.backup_extension);
  if (const auto found = Entry(names, backup))
    return found->substr(0, found->size() - profile.backup_extension.size()) + std::string(data_extension);
  if (const auto found = Entry(names, LockFileName(data_name)))
    return found->substr(1, found->size() - LockFileName("").size());
  return std::string(data_name);
}

// The directory as an absolute path, for telling the user where a file went.
std::string AbsoluteDirectory(const std::string& directory) {
  std::string path = directory;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof cwd)) {
      // A working directory that was deleted: the kernel still names it, as "/path (deleted)".
      const ssize_t n = readlink("/proc/self/cwd", cwd, sizeof cwd - 1);
      if (n <= 0) return path;
      cwd[n] = '\0';
    }
    const std::string base = cwd;
    path = path.empty() || path == "." ? base : (base == "/" ? base : base + "/") + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> FallbackRescueDirectories() {
  std::vector<std::string> directories;
  if (const char* home = std::getenv("HOME"); home && *home) directories.emplace_back(home);
  const char* temporary = std::getenv("TMPDIR");
  directories.emplace_back(temporary && *temporary ? temporary : "/tmp");
  return directories;
}

TableStore::TableStore(FileSystem& files, const TableSchema& profile, std::vector<std::string>* notes,
                       std::vector<std::string> fallbacks)
    : files_(files), profile_(profile), notes_(notes), fallbacks_(std::move(fallbacks)) {}

TableStore::~TableStore() {
  if (crash_bytes_) ClearCrashRescue();
}

ResultCode TableStore::Load(Table& table, std::string_view reference, Which which) {
  const std::string_view extension = which == Which::DataFile ? profile_.data_extension : profile_.backup_extension;
  // One lock, named after the data file, covers the data file and its backup.
  const auto lock_name = DataFileName(reference, profile_.data_extension);
  const auto name = DataFileName(reference, extension);
  if (!name || !lock_name) return kPathNotFound;
  FileLock fresh;
  ResultCode code = LockFor(*lock_name, fresh);
  if (code != kOk) return code;
  // Taken before the read: a change made while it reads shows at the save.
  const std::string read_name = files_.FindIgnoringCase(*name).value_or(*name);
  const std::optional<FileIdentity> read = IdentifyFile(files_, read_name);
  Result<FileContents> contents = LoadDataFile(files_, profile_, *name);
  if (!contents.ok()) return contents.code();
  // Changes about to be replaced go where a hang-up would put them, so no
  // typed-ahead load can lose work. Where they can go nowhere, the load
  // fails and the table stays.
  if (table.data().unsaved && table.edited() && Rescue(table).empty()) return kDiskWriteError;
  table.Take(std::move(*contents));
  KeepLock(*lock_name, fresh);
  // Only the file read is known, not the one its reference names: a copy
  // whose first line names another table has not read that table.
  known_files_.clear();
  if (read) known_files_.push_back({read_name, *read, {}});
  // A restore brings the backup back in place of its data file, which this copy may then replace.
  if (which == Which::Backup) Remember(files_.FindIgnoringCase(*lock_name).value_or(*lock_name));
  return kOk;
}

ResultCode TableStore::Backup(Table& table, std::string_view reference) {
  const auto from = DataFileName(reference, profile_.data_extension);
  if (!from) return kPathNotFound;
  FileLock fresh;
  ResultCode code = LockFor(*from, fresh);
  BackupNames names;
  if (code == kOk) code = korveda::MoveToBackup(files_, profile_, reference, false, &names);
  if (code != kOk) return code;
  KeepLock(*from, fresh);
  NoteBackup(names);
  // The data file this copy moved away is no outside change, and where a
  // rename moved it, the backup is that file: a save in its place keeps its group and mode.
  std::optional<FileIdentity> moved;
  for (const KnownFile& known : known_files_)
    if (known.name == names.data) moved = known.identity;
  Remember(names.data);
  Remember(names.backup);
  for (KnownFile& known : known_files_)
    if (known.name == names.backup && moved && moved->SameFile(known.identity)) known.moved_from = names.data;
  // From here the table lives only in memory until it is saved.
  table.MarkOnlyInMemory();
  return kOk;
}

Result<TableStore::Overwrite> TableStore::PrepareSave(const Table& table) {
  Overwrite overwrite = Overwrite::Free;
  const auto name = DataFileName(table.data().file_ref, profile_.data_extension);
  if (!name) return kPathNotFound;
  const ResultCode code = LockExactly(*name, pending_);
  if (code != kOk) return code;
  const bool ours = std::any_of(known_files_.begin(), known_files_.end(),
                                [&](const KnownFile& known) { return known.name == *name; });
  const auto now = IdentifyFile(files_, *name);
  // A file that went away takes the save as it is. One that cannot be told
  // leaves the save to report what is wrong, where this copy has the name
  // as its own; under any other name it may be another table, and the save asks.
  if (!now) {
    if (!ours) overwrite = Overwrite::NotRead;
    return overwrite;
  }
  if (!now->exists) return overwrite;
  // Known by the file itself, not by its name: "job1" may have found
  // JOB1.ACT, and a file this copy read may have moved.
  for (const KnownFile& known : known_files_)
    if (known.identity.SameFile(*now)) {
      if (!(known.identity == *now)) overwrite = Overwrite::ChangedOnDisk;
      return overwrite;
    }
  // Another file where this copy's own was, or one it never read.
  overwrite = ours ? Overwrite::ChangedOnDisk : Overwrite::NotRead;
  return overwrite;
}

ResultCode TableStore::Save(Table& table) {
  const auto name = DataFileName(table.data().file_ref, profile_.data_extension);
  if (!name) return kPathNotFound;
  // Without a PrepareSave first, the lock is taken here. It is the lock of
  // the name written, letter for letter, not of a file in other letters
  // beside it that the save leaves alone.
  if (!lock_.Holds(files_, *name) && !pending_.Holds(files_, *name)) {
    if (const ResultCode code = LockExactly(*name, pending_); code != kOk) return code;
  }
  const std::string bytes = WriteDataFile(profile_, table.data());
  const auto moved = std::find_if(known_files_.begin(), known_files_.end(),
                                  [&](const KnownFile& known) { return known.moved_from == *name; });
  const ResultCode code =
      moved == known_files_.end()
          ? files_.WriteFile(*name, bytes)
          : files_.WriteFile(*name, bytes,
                             FileSystem::Model{moved->name, moved->identity.device, moved->identity.inode});
  if (code != kOk) {
    CancelSave();
    return code;
  }
  KeepLock(*name, pending_);
  known_files_.clear();
  Remember(*name);
  table.MarkInFile();
  return kOk;
}

void TableStore::CancelSave() { pending_.Release(); }

void TableStore::Forget() {
  lock_.Release();
  pending_.Release();
  known_files_.clear();
}

TableStore::RescuePlaces TableStore::PlacesOfRescue(const Table& table) const {
  const auto name = DataFileName(table.data().file_ref, profile_.data_extension);
  RescuePlaces places;
  places.name = name ? *name : std::string("None") + std::string(profile_.data_extension);
  // Beside the data file first; a full disk, a read-only or deleted
  // directory sends the work on to the user's own directories.
  std::vector<std::string> directories{files_.directory()};
  directories.insert(directories.end(), fallbacks_.begin(), fallbacks_.end());
  for (const std::string& directory : directories) {
    std::string where = AbsoluteDirectory(directory);
    if (std::find(places.absolute.begin(), places.absolute.end(), where) != places.absolute.end()) continue;
    places.directories.push_back(directory);
    places.absolute.push_back(std::move(where));
  }
  return places;
}

std::string TableStore::Rescue(const Table& table) {
  const RescuePlaces places = PlacesOfRescue(table);
  std::string bytes = WriteDataFile(profile_, table.data());
  const std::string what = "unsaved " + std::string(profile_.title) + " data ";
  for (std::size_t i = 0; i < places.directories.size(); ++i) {
    const std::string& where = places.absolute[i];
    FileSystem there(places.directories[i], files_.sys());
    for (int n = 0; n < 1000; ++n) {
      const std::string candidate = places.name + ".save" + (n == 0 ? std::string() : "." + std::to_string(n));
      const ResultCode code = there.CreateNewFile(candidate, bytes);
      if (code == kOk) {
        const std::string path = (where == "/" ? where : where + "/") + candidate;
        if (notes_) notes_->push_back(what + "written to " + path);
        // The work is in a file now: a crash after this need not write it again.
        if (crash_bytes_) {
          ClearCrashRescue();
          crash_bytes_ = std::move(bytes);
        }
        return path;
      }
      if (code != kAlreadyExists) break;
    }
  }
  std::string tried;
  for (const std::string& where : places.absolute) tried += (tried.empty() ? "" : ", ") + where;
  if (notes_) notes_->push_back(what + "could not be written anywhere (tried " + tried + ")");
  return {};
}

void TableStore::PrepareCrashRescue(const Table& table) {
  if (!table.data().unsaved) {
    if (crash_bytes_) ClearCrashRescue();
    crash_bytes_.reset();
    return;
  }
  std::string bytes = WriteDataFile(profile_, table.data());
  if (crash_bytes_ == bytes) return;
  RescuePlaces places = PlacesOfRescue(table);
  crash_bytes_ = bytes;
  korveda::PrepareCrashRescue({std::move(bytes), std::move(places.absolute), std::move(places.name),
                               "unsaved " + std::string(profile_.title) + " data "});
}

ResultCode TableStore::Lock(std::string_view data_name) {
  FileLock fresh;
  const ResultCode code = LockFor(data_name, fresh);
  if (code == kOk) KeepLock(data_name, fresh);
  return code;
}

ResultCode TableStore::WriteAs(const DataSet& data, std::string_view data_name, const std::string* backup_of) {
  const std::string bytes = WriteDataFile(profile_, data);
  if (!backup_of) return files_.WriteFile(data_name, bytes);
  // An old file in other letters ("jb1.ACT" for JB1.ACT) goes once the new one stands in its place.
  const std::optional<std::string> other_letters =
      files_.Exists(data_name) ? std::nullopt : files_.FindIgnoringCase(data_name);
  const ResultCode code =
      files_.WriteFile(data_name, bytes, [&] { return korveda::MoveToBackup(files_, profile_, *backup_of, true); });
  if (code == kOk && other_letters) files_.Remove(*other_letters);
  return code;
}

std::string TableStore::TakeLockHolder() {
  std::string holder = std::move(lock_holder_);
  lock_holder_.clear();
  return holder;
}

ResultCode TableStore::LockFor(std::string_view data_name, FileLock& fresh) {
  return LockExactly(NameOnDisk(files_, profile_, data_name), fresh);
}

ResultCode TableStore::LockExactly(const std::string& name, FileLock& fresh) {
  if (lock_.Holds(files_, name)) return kOk;
  const ResultCode code = fresh.Take(files_, name);
  lock_holder_ = code == kOk ? std::string() : fresh.Holder();
  return code;
}

void TableStore::KeepLock(std::string_view data_name, FileLock& fresh) {
  if (!lock_.Holds(files_, NameOnDisk(files_, profile_, data_name))) lock_ = std::move(fresh);
}

void TableStore::Remember(const std::string& name) {
  std::erase_if(known_files_, [&](const KnownFile& known) { return known.name == name; });
  if (const auto identity = IdentifyFile(files_, name)) known_files_.push_back({name, *identity, {}});
}

void TableStore::NoteBackup(const BackupNames& names) {
  const std::string where = AbsoluteDirectory(files_.directory());
  const std::string prefix = where == "/" ? where : where + "/";
  for (const std::string& other : names.left_alone) {
    if (std::find(noted_.begin(), noted_.end(), other) != noted_.end()) continue;
    noted_.push_back(other);
    if (notes_)
      notes_->push_back(std::string(profile_.title) + " backup made as " + prefix + names.backup + "; " + prefix +
                        other + ", in other letters, was left as it was");
  }
}

}  // namespace korveda
