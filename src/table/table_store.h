// Where a table lives on disk for one application: its load, restore, backup
// and save, the rescue of work that would be lost, and every rule of the
// lock that keeps a second copy of the program off the same data file. Each
// operation returns its result code; what the user sees of it is the
// caller's (the File menu's screens, the command line's messages).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_lock.h"
#include "files/file_system.h"
#include "table/data_file.h"
#include "table/table.h"

namespace korveda {

/// $HOME, then $TMPDIR or else /tmp.
std::vector<std::string> FallbackRescueDirectories();

class TableStore {
 public:
  /// The data files of `profile` in the directory of `files`. A rescue note
  /// (where unsaved work went) goes to `notes` when given; `fallbacks` are
  /// where a rescue goes, in turn, when that directory cannot take it.
  TableStore(FileSystem& files, const TableSchema& profile, std::vector<std::string>* notes = nullptr,
             std::vector<std::string> fallbacks = {});
  /// A crash from then on rescues nothing this store made ready.
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  const TableSchema& profile() const { return profile_; }

  enum class Which { DataFile, Backup };
  /// A load (or restore) of `reference`'s data file (or backup) into the
  /// table, under the data file's lock. The file is read and checked in full
  /// first; a table that holds changes is rescued before it is replaced, and
  /// where the rescue can go nowhere the load fails with kDiskWriteError. On
  /// kOk the table holds the file's contents and this store the lock;
  /// otherwise nothing changed.
  ResultCode Load(Table& table, std::string_view reference, Which which);
  /// The backup step after a load: `reference`'s data file becomes its
  /// backup, under the lock; the table then lives only in memory.
  ResultCode Backup(Table& table, std::string_view reference);
  /// What a save must ask before it writes over the file at its name.
  enum class Overwrite {
    Free,           // nothing there, or the file this copy last read or wrote as it was
    ChangedOnDisk,  // that file, changed by someone else since, or another in its place
    NotRead,        // a file this copy never read: another table
  };
  /// The first half of a save: kOk once the lock of the table's data file is
  /// had, with the value telling whether the file there is one this copy
  /// may simply replace. A file this copy last loaded, restored (and the data
  /// file of that backup), saved or moved to its backup counts as read.
  Result<Overwrite> PrepareSave(const Table& table);
  /// The second half: writes the table into its data file.
  ResultCode Save(Table& table);
  /// No Save follows the PrepareSave (the overwrite was declined): a lock it
  /// took for a file this copy does not hold otherwise goes again.
  void CancelSave();
  /// The table now belongs to no file: the lock goes, another copy may have it.
  void Forget();

  /// Saves the table under its data file name with ".save" (".save.1" ...)
  /// added, never over an existing file: beside the data file, or where that
  /// fails in the fallbacks in turn. Leaves a note saying where it went, or
  /// that it could not be written; returns its absolute path, or empty.
  std::string Rescue(const Table& table);
  /// Makes the rescue a crash would write ready, as Rescue would write it,
  /// while the table holds work that is not in its data file; otherwise a
  /// crash rescues nothing. The table is serialised at each call while it
  /// holds such work; the plan is made again only when the bytes changed.
  void PrepareCrashRescue(const Table& table);

  /// Takes the lock of a data file for a write from outside the screens (an
  /// import), keeping it until this store goes: kOk, or kAccessDenied while
  /// another copy holds it or something else is at the lock's name.
  ResultCode Lock(std::string_view data_name);
  /// Writes the table as the data file `data_name`, which this store holds
  /// locked. With `backup_of`, that reference's data file becomes its backup
  /// as well, by a second name (or a copy) made once the new file is on disk
  /// and just before it is renamed into place: a reader finds the old file or
  /// the new one, never none, and on any failure the data file is as it was.
  ResultCode WriteAs(const DataSet& data, std::string_view data_name, const std::string* backup_of = nullptr);

  /// Who holds the lock the last operation was refused, when the lock file said; once.
  std::string TakeLockHolder();

 private:
  /// kOk when this store holds the lock of the data file already or `fresh`
  /// now does: the lock of the file on disk that the name finds, for a read.
  ResultCode LockFor(std::string_view data_name, FileLock& fresh);
  /// The same for the file of exactly that name, which a save writes.
  ResultCode LockExactly(const std::string& name, FileLock& fresh);
  /// The table now belongs to that data file: its lock is the one kept.
  void KeepLock(std::string_view data_name, FileLock& fresh);
  /// The rescue file's name without ".save", and the directories it may go
  /// to in turn: as given, and as absolute paths, each place once.
  struct RescuePlaces {
    std::string name;
    std::vector<std::string> directories;
    std::vector<std::string> absolute;
  };
  RescuePlaces PlacesOfRescue(const Table& table) const;
  /// The file of that name as it now is on disk, for the next save to
  /// compare; nothing when it cannot be told.
  void Remember(const std::string& name);
  /// Notes where a backup went and which file it left alone.
  void NoteBackup(const BackupNames& names);

  FileSystem& files_;
  const TableSchema& profile_;
  std::vector<std::string>* notes_;
  std::vector<std::string> fallbacks_;
  /// Held from a load, restore, backup or save until the table is cleared,
  /// another file is loaded, or the store goes.
  FileLock lock_;
  /// Taken by PrepareSave for the Save that follows.
  FileLock pending_;
  std::string lock_holder_;
  /// A file as this copy last read, wrote or moved it, under the name it had
  /// (a missing file where this copy's own data file was).
  struct KnownFile {
    std::string name;
    FileIdentity identity;
    /// For a backup this copy made by a rename: the data file it was.
    std::string moved_from;
  };
  /// The files of the last load, restore or save, and what a backup did to them.
  std::vector<KnownFile> known_files_;
  /// Backups in other letters already named in a note.
  std::vector<std::string> noted_;
  /// The bytes of the crash rescue made ready, while one is.
  std::optional<std::string> crash_bytes_;
};

}  // namespace korveda
