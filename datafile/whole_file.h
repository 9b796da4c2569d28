// Replacing a file whole: what the header replacement of vqr::close does, for any file,
// and the same for a program that changes a file in place in a directory that others
// may share (vqredit's header, vqrdump's plot).
//
//   if (!replaceFile("plot.svg", svg)) { /* plot.svg is as it was, or see below */ }
//
//   FileInPlace header("data/rec", FileInPlace::Kind::header);  // data/rec.vqr
//   std::string bytes;
//   if (header.lock() == FileInPlace::Locked::taken && header.read(bytes) ==
//   FileInPlace::Read::done)
//     header.replace(edited(bytes));
#ifndef VQR_DATAFILE_WHOLE_FILE_H
#define VQR_DATAFILE_WHOLE_FILE_H

#include <sys/stat.h>

#include <memory>
#include <string>

#include "datafile/staged_output.h"

// Puts bytes under path whole or not at all. They go to a new temporary file beside path,
// made by this call (never an existing file or a link), which reaches the disk before it
// is renamed over path (datafile/internal/temporary_file.h), and the rename reaches the
// disk with the directory. A regular file being replaced keeps its permission bits (the
// 0777 ones), and its owner and group where the caller may give them; a new one gets
// 0666 less the umask (reading the umask would mean setting it, for every thread of
// the process). False on any failure: before the rename (a full disk, the file-size
// limit), path is left as it was and the temporary file removed; after it, the new file
// is in place and the failure is reported all the same, since it may not survive a crash.
bool replaceFile(const std::string& path, const std::string& bytes);

// One file replaced whole by a run that opens its directory once and does everything
// else relative to that descriptor: the lock, the read, the clean-up of what a killed
// run left, the check and the rename. Another process may rename, replace or link any
// name in the directory, or the directory itself, meanwhile: the file read is the file
// opened (never through a symlink, never waiting on a FIFO), and the new file replaces
// the name only while it still holds that file (by device and inode).
//
// The names beside the file are those of the staged writer (datafile/staged_output.h,
// datafile/internal/staged_names.h), so that any later run on the same name removes what
// a killed one left, under the same lock:
//   Kind::header  base.vqr, locked by base.vqr.lock (the recording's lock, which every
//                 writer of the recording takes), temporaries base.vqr.tmpXXXXXX
//   Kind::file    path, locked by path.lock, temporaries path.tmpXXXXXX
class FileInPlace {
 public:
  enum class Kind { header, file };
  // path: a data file's base name (Kind::header; "rec.vqr" is "rec") or any file's path.
  FileInPlace(const std::string& path, Kind kind);
  ~FileInPlace();  // lets the lock go, and its file with it
  FileInPlace(const FileInPlace&) = delete;
  FileInPlace& operator=(const FileInPlace&) = delete;

  // The file (base.vqr for a header) and its lock, as paths beside the one given; the
  // lock "" where no name fits the directory.
  const std::string& path() const { return filePath; }
  const std::string& lockPath() const { return lockFilePath; }
  // Whether the directory could be opened (its name limit known): nothing works without.
  bool opened() const;

  // Takes the lock, never waiting: held by another run; unmade where it cannot be made
  // or opened, is not a regular file, or is one of untouchable's files.
  enum class Locked { taken, held, unmade };
  Locked lock(const StagedOutput::InputFiles& untouchable = StagedOutput::InputFiles());

  // Opens the file once and reads it whole into bytes: unreadable (missing, no access, a
  // directory that cannot be opened) or notRegular (a symlink, a FIFO, a device ...).
  enum class Read { done, unreadable, notRegular };
  Read read(std::string& bytes);

  // Under the lock: removes the temporaries that earlier runs on this name left, but any
  // that keep's reader reads by or, as its only name, holds.
  void removeLeftovers(const StagedOutput::InputFiles& keep);

  // Whether the file's name is one of files' names, or is or leads to one of its files.
  bool isOneOf(const StagedOutput::InputFiles& files) const;

  // Puts bytes in place of the file, with its permission bits (the 0777 ones of the file
  // read, else of a regular file under the name, else 0666 less the umask; never
  // set-user-ID, set-group-ID or sticky): written to a temporary
  // and synced; right before the rename, the name must still hold the file read (by
  // device and inode), or where none was read not be one of untouchable's files: else
  // changed, and the temporary goes. failed: nothing in place (a full disk, the limit);
  // unsynced: in place, but the directory's sync failed.
  enum class Replaced { done, changed, failed, unsynced };
  Replaced replace(const std::string& bytes,
                   const StagedOutput::InputFiles& untouchable = StagedOutput::InputFiles());

 private:
  struct State;
  std::unique_ptr<State> state;
  std::string filePath;
  std::string lockFilePath;
};

#endif  // VQR_DATAFILE_WHOLE_FILE_H
