// The protocol by which every writer of a data file holds its lock file (the staged
// writer for the whole of its write, a program that changes a header in place for its
// edit): one class, so that all of them exclude each other in the same way.
//
//   LockFile lock;
//   if (lock.take(dirFd, "rec.vqr.lock") != LockFile::Result::taken) return;
//   ...  // no other writer of rec runs until lock.release(), or the destructor
//
// The lock file's directory may be shared with processes that rename, replace or link
// any name in it. The file is opened relative to the directory's descriptor, read-only
// (enough for flock, and it works on a lock file that another user made), never following
// a symlink and never waiting, so that a FIFO under its name holds no run; it must be a
// regular file, and it is locked without waiting. A writer that ends removes its lock
// file while still holding it: one that opened the file just before finds, once it holds
// it, that the name no longer leads to it, and tries the new one. Only a name that still
// holds the very file locked (or made) here is ever removed.
#ifndef VQR_DATAFILE_INTERNAL_LOCK_FILE_H
#define VQR_DATAFILE_INTERNAL_LOCK_FILE_H

#include <sys/stat.h>

#include <functional>
#include <string>

#include "datafile/internal/temporary_file.h"

class LockFile {
 public:
  // taken; held by another writer; unmade: it cannot be made or opened, or it is not a
  // regular file; refused by the caller's check; vanished: each try found it gone again.
  enum class Result { taken, held, unmade, refused, vanished };
  // Asked about the file found under the name, before it is locked: false refuses it.
  using Usable = std::function<bool(const struct stat&)>;

  LockFile() = default;
  ~LockFile() { release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock file name in dir (a descriptor that stays open while the lock is held),
  // making it where there is none. A file made here and then not taken is removed again.
  Result take(int dir, const std::string& name, const Usable& usable = nullptr);
  // Removes the lock file where its name still holds it, then lets the lock go.
  void release();
  bool held() const { return fd >= 0; }

 private:
  int dir = -1;
  std::string name;
  int fd = -1;  // open while held
  FileId id{};
};

#endif  // VQR_DATAFILE_INTERNAL_LOCK_FILE_H
