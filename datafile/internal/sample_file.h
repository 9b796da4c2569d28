// The descriptor of one channel's sample file, with positioned block reads and writes.
//
// A staged file's write-back to the disk is started after each large block written
// (sync_file_range, never waiting), so that the sync that makes it durable before the
// commit (datafile/staged_output.h) overlaps the writing instead of following it.
//
// A sample file is opened without blocking (O_NONBLOCK, so that a FIFO put under its name
// cannot hold the caller) and used only when it is a regular file (or, to be written, a
// character device): a FIFO, a socket or a directory is refused at the open, as a missing
// file is. A staged sample
// file is borrowed: the staged writer made it and owns its descriptor, the channel writes
// through it and never opens its name.
#ifndef VQR_DATAFILE_INTERNAL_SAMPLE_FILE_H
#define VQR_DATAFILE_INTERNAL_SAMPLE_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace vqr_io {

class SampleFile {
 public:
  enum class Access { read, update, create };

  SampleFile() = default;
  ~SampleFile() { close(); }
  SampleFile(const SampleFile&) = delete;
  SampleFile& operator=(const SampleFile&) = delete;

  // Opens path for reading, for reading and writing, or for both after creating it or
  // emptying it (mode 0666 less the umask). False, with nothing open, when it cannot be
  // opened or is neither a regular file nor, for writing, a character device.
  bool open(const std::string& path, Access access);
  // Uses fd, which stays its owner's: close() only forgets it.
  void borrow(int fd);
  bool isOpen() const { return fd >= 0; }
  // The open descriptor, -1 when none is; it stays this object's.
  int descriptor() const { return fd; }
  bool isBorrowed() const { return fd >= 0 && !owned; }
  // Closes an owned descriptor, forgets a borrowed one; false when close(2) reports an
  // error (the last writes may then be lost).
  bool close();

  // Reads up to size bytes at offset, across short reads; returns the bytes read, fewer
  // at the end of the file or on an error.
  std::size_t readAt(void* bytes, std::size_t size, std::int64_t offset) const;
  // Writes size bytes at offset, across short writes; false on an error.
  bool writeAt(const void* bytes, std::size_t size, std::int64_t offset) const;
  // Copies size bytes of from, starting at fromOffset, to offset of this file: by the
  // kernel (copy_file_range, which lets a file system that can share the blocks instead
  // of copying them), or by reads and writes where the kernel cannot copy between the two
  // files (EXDEV, EINVAL, EOPNOTSUPP, ENOSYS). False on an error, or when from holds
  // fewer bytes.
  bool copyFrom(const SampleFile& from, std::int64_t fromOffset, std::size_t size,
                std::int64_t offset) const;
  // The status of the open file (fstat through the system-call table); false when none is
  // open or it cannot be had.
  bool status(struct stat& st) const;
  // Empties the file; false on an error.
  bool truncate() const;

 private:
  // Counts bytes written; a borrowed (staged) file's write-back is started every
  // writeBackBlock bytes.
  void wrote(std::size_t bytes) const;

  int fd = -1;
  bool owned = false;
  mutable std::uint64_t unstarted = 0;  // bytes written since write-back was last started
};

}  // namespace vqr_io

#endif  // VQR_DATAFILE_INTERNAL_SAMPLE_FILE_H
