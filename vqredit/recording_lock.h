// The lock that keeps two writers of one recording apart: the file lockFileOf names, held
// with flock and never waited for, as every writer of a data file takes it.
#ifndef VQR_VQREDIT_RECORDING_LOCK_H
#define VQR_VQREDIT_RECORDING_LOCK_H

#include <string>

namespace vqredit {

class RecordingLock {
 public:
  enum class Result { taken, held, unmade };
  // Takes the lock of the data file with base name base (its header base.vqr).
  explicit RecordingLock(const std::string& base);
  // Removes the lock file, while still holding it, so that a writer that opened it
  // meanwhile finds it gone and takes a new one.
  ~RecordingLock();
  RecordingLock(const RecordingLock&) = delete;
  RecordingLock& operator=(const RecordingLock&) = delete;

  Result result() const { return state; }
  const std::string& path() const { return lockPath; }

 private:
  std::string lockPath;
  int fd = -1;
  Result state = Result::unmade;
};

}  // namespace vqredit

#endif  // VQR_VQREDIT_RECORDING_LOCK_H
