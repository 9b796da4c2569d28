// The lock that keeps two writers of one recording apart: a lock file beside its header,
// held with flock and never waited for. The staged writer (datafile/staged_output.h)
// holds it for the whole of its write; a program that changes a header in place takes it
// here, so that it excludes the staged writers of the recording and they exclude it.
//
//   RecordingLock lock("data/rec");
//   if (lock.result() != RecordingLock::Result::taken) return;  // lock.path() names it
//   ...  // no other writer of data/rec runs while lock lives
//
// The lock is taken relative to a descriptor of the recording's directory, and its file
// is removed at the end only while its name still holds the file locked
// (datafile/internal/lock_file.h).
#ifndef VQR_DATAFILE_RECORDING_LOCK_H
#define VQR_DATAFILE_RECORDING_LOCK_H

#include <memory>
#include <string>

class LockFile;

class RecordingLock {
 public:
  // held: another writer holds it; unmade: it cannot be made or opened, or it is not a
  // regular file.
  enum class Result { taken, held, unmade };
  // Takes the lock of the data file with base name base (its header base.vqr), never
  // waiting: the file lockFileOf(base).
  explicit RecordingLock(const std::string& base);
  // Removes the lock file, while still holding it, so that a writer that opened it
  // meanwhile finds it gone and takes a new one.
  ~RecordingLock();
  RecordingLock(const RecordingLock&) = delete;
  RecordingLock& operator=(const RecordingLock&) = delete;

  Result result() const { return state; }
  // The lock file, as lockFileOf(base) names it ("" where no name fits the directory).
  const std::string& path() const { return lockPath; }

 private:
  int dirFd = -1;
  std::unique_ptr<LockFile> lock;
  std::string lockPath;
  Result state = Result::unmade;
};

// The lock file that every writer of the data file with base name base takes (base.vqr.lock,
// or a shorter name where that would pass its directory's file-name limit), so that a
// program that changes a data file in place excludes the staged writers of it too.
std::string lockFileOf(const std::string& base);

#endif  // VQR_DATAFILE_RECORDING_LOCK_H
