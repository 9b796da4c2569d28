// The system calls by which the library opens, reads, writes, copies, syncs, links,
// renames and removes files: those of sample files (datafile/internal/sample_file.h) and
// headers (header_file.h), of the header replacement of vqr::close, of the recording's
// lock and of the staged writer (datafile/staged_output.h), which works relative to a
// descriptor of the output's directory. They go through this one table so that a test
// can swap a call for one that fails, pauses or records itself and check that nothing
// visible is torn (tests/support/system_call_hooks.h); a program never changes it, and
// the table is not installed.
//
// The table is filled by name, never by position: each entry is a member set by its
// name (systemTable), and a test swaps one by its name too:
//
//   system_calls::table calls = system_calls::systemTable();
//   calls.renameAt = [](int dir, const char* from, const char* to) { errno = EIO; return -1; };
//   system_calls::calls() = calls;  // ... and systemTable() again afterwards
//
// tests/datafile/system_calls_test.cpp checks that each entry does what its name says.
// The table is shared by the whole process: swap it only while no file object is in use,
// from one thread.
#ifndef VQR_DATAFILE_INTERNAL_SYSTEM_CALLS_H
#define VQR_DATAFILE_INTERNAL_SYSTEM_CALLS_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace system_calls {

struct table {
  // Files by path (symlinks followed): open(2) with these flags and mode.
  int (*open)(const char* path, int flags, mode_t mode) = nullptr;
  // Opens the file at path (symlinks followed) read-only, never waiting (a FIFO): a file
  // that is to be linked into dir under a new name, held so that no other file put under
  // its name meanwhile is linked instead.
  int (*openToLink)(const char* path) = nullptr;
  // The directory at path: readable (so that it can be listed and synced) where it may
  // be, else only usable for the calls relative to it.
  int (*openDirectory)(const char* path) = nullptr;

  // Relative to a directory descriptor; never following a symlink in the last component.
  // A new file name in dir, made by this call alone, open for reading and writing.
  int (*createAt)(int dir, const char* name, mode_t mode) = nullptr;
  // A new file without a name in dir, open for reading and writing (O_TMPFILE); -1 with EOPNOTSUPP
  // or EISDIR where the file system cannot make one, or where no name could be given to
  // it later (no /proc).
  int (*createUnnamed)(int dir, mode_t mode) = nullptr;
  // Gives the unnamed file fd the new name in dir (never replacing an existing one).
  int (*linkUnnamed)(int fd, int dir, const char* name) = nullptr;
  // Opens the lock file name in dir read-only, without waiting: a new one made by this
  // call alone (create), or one that exists.
  int (*openLock)(int dir, const char* name, bool create) = nullptr;
  // The status of name itself (a symlink is not followed).
  int (*statusAt)(int dir, const char* name, struct stat* status) = nullptr;
  // As statusAt, of the file that a symlink under name leads to.
  int (*statusThroughAt)(int dir, const char* name, struct stat* status) = nullptr;
  int (*renameAt)(int dir, const char* from, const char* to) = nullptr;
  int (*unlinkAt)(int dir, const char* name) = nullptr;
  // The names in dir but "." and "..".
  int (*listDirectory)(int dir, std::vector<std::string>* names) = nullptr;
  // The longest file name that dir takes (its _PC_NAME_MAX), 0 where it sets none; -1 on
  // a failure.
  long (*nameLimit)(int dir) = nullptr;
  // Makes the entries of dir durable; 0 also where its file system cannot sync a
  // directory or dir was opened only to be used, which loses nothing else by it.
  int (*syncDirectoryAt)(int dir) = nullptr;

  // Open files.
  ssize_t (*read)(int fd, void* bytes, std::size_t size) = nullptr;
  ssize_t (*pread)(int fd, void* bytes, std::size_t size, off_t offset) = nullptr;
  ssize_t (*write)(int fd, const void* bytes, std::size_t size) = nullptr;
  ssize_t (*pwrite)(int fd, const void* bytes, std::size_t size, off_t offset) = nullptr;
  // copy_file_range(2): size bytes of from at *fromOffset to to at *toOffset, both
  // advanced by the bytes copied.
  ssize_t (*copyFileRange)(int from, off_t* fromOffset, int to, off_t* toOffset,
                           std::size_t size) = nullptr;
  // Reserves bytes for fd without changing its size.
  int (*reserve)(int fd, off_t bytes) = nullptr;
  // Cuts fd, or extends it, to size bytes.
  int (*truncate)(int fd, off_t size) = nullptr;
  // Makes fd's data and metadata durable.
  int (*fsync)(int fd) = nullptr;
  // Makes fd's data durable, with the metadata needed to read it back (its size).
  int (*fdatasync)(int fd) = nullptr;
  // Starts writing fd's dirty pages of bytes from offset (0: to its end) back to the disk,
  // without waiting for them (sync_file_range with SYNC_FILE_RANGE_WRITE): nothing is
  // durable by it, but a later sync has less to wait for.
  int (*syncFileRange)(int fd, off_t offset, off_t bytes) = nullptr;
  int (*fileStatus)(int fd, struct stat* status) = nullptr;
  // Gives fd the permissions mode.
  int (*changeMode)(int fd, mode_t mode) = nullptr;
  // Takes the lock of fd without waiting: -1 with EWOULDBLOCK while another holds it.
  int (*lock)(int fd) = nullptr;
  int (*close)(int fd) = nullptr;
};

// The calls in use, the system's own unless a test swapped them.
table& calls();
// The system's own calls.
const table& systemTable();

// Writes all bytes to fd across short writes and interrupted calls.
bool writeAll(int fd, const std::string& bytes);

// Creates a new file under pattern in the directory dir, whose last six characters are
// replaced by letters and digits until the name is free (as mkstemp, with the permissions
// asked, less the umask), through createAt. Returns the descriptor, with the name in
// pattern, or -1.
int createUniqueAt(int dir, std::string& pattern, mode_t permissions);
// Gives the unnamed file fd a name under pattern in dir as createUniqueAt chooses one,
// through linkUnnamed. 0, with the name in pattern, or -1.
int linkUnique(int fd, int dir, std::string& pattern);

}  // namespace system_calls

#endif  // VQR_DATAFILE_INTERNAL_SYSTEM_CALLS_H
