// The system calls by which files are replaced: the header replacement of vqr::close, and
// the staged writer (datafile/staged_output.h), which works relative to a descriptor of
// the output's directory. They go through this one table so that a test can
// swap a call for one that fails and check that nothing visible is torn; a program never
// changes it. The table is shared by the whole process: swap it only while no file object
// is in use, from one thread.
//
//   std::string name = dir + "/out.1.tmpXXXXXX";
//   int fd = system_calls::createUnique(name, 0666);
//   bool done = fd >= 0 && system_calls::writeAll(fd, bytes) &&
//               system_calls::calls().fsync(fd) == 0;
//   if (fd >= 0 && system_calls::calls().close(fd) != 0) done = false;
//   if (done) done = system_calls::calls().rename(name.c_str(), (dir + "/out.1").c_str()) == 0;
//   if (!done) system_calls::calls().unlink(name.c_str());
#ifndef VQR_DATAFILE_SYSTEM_CALLS_H
#define VQR_DATAFILE_SYSTEM_CALLS_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace system_calls {

struct table {
  // A new file at path, made by this call alone (never an existing one or a link);
  // mode less the umask. The descriptor, or -1.
  int (*create)(const char* path, mode_t mode);
  ssize_t (*write)(int fd, const void* bytes, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  // Makes the entries of directory dir durable; 0 also where its file system cannot
  // sync a directory, which loses nothing else by it.
  int (*syncDirectory)(const char* dir);

  // Relative to a directory descriptor; never following a symlink in the last component.
  // The directory at path: readable (so that it can be listed and synced) where it may
  // be, else only usable for the calls below.
  int (*openDirectory)(const char* path);
  // The longest file name that dir takes (its _PC_NAME_MAX), 0 where it sets none; -1 on
  // a failure.
  long (*nameLimit)(int dir);
  // Opens the file at path (symlinks followed) read-only, never waiting (a FIFO): a file
  // that is to be linked into dir under a new name, held so that no other file put under
  // its name meanwhile is linked instead.
  int (*openToLink)(const char* path);
  // A new file name in dir, made by this call alone, open for reading and writing.
  int (*createAt)(int dir, const char* name, mode_t mode);
  // A new file without a name in dir, open for reading and writing (O_TMPFILE); -1 with EOPNOTSUPP
  // or EISDIR where the file system cannot make one, or where no name could be given to
  // it later (no /proc).
  int (*createUnnamed)(int dir, mode_t mode);
  // Gives the unnamed file fd the new name in dir (never replacing an existing one).
  int (*linkUnnamed)(int fd, int dir, const char* name);
  // Opens the lock file name in dir read-only, without waiting and without following a
  // symlink: a new one made by this call alone (create), or one that exists.
  int (*openLock)(int dir, const char* name, bool create);
  // Takes the lock of fd without waiting: -1 with EWOULDBLOCK while another holds it.
  int (*lock)(int fd);
  int (*fileStatus)(int fd, struct stat* status);
  int (*statusAt)(int dir, const char* name, struct stat* status);
  // As statusAt, of the file that a symlink under name leads to.
  int (*statusThroughAt)(int dir, const char* name, struct stat* status);
  // Gives fd the permissions mode.
  int (*changeMode)(int fd, mode_t mode);
  int (*renameAt)(int dir, const char* from, const char* to);
  int (*unlinkAt)(int dir, const char* name);
  // The names in dir but "." and "..".
  int (*listDirectory)(int dir, std::vector<std::string>* names);
  // As syncDirectory, for a directory descriptor.
  int (*syncDirectoryAt)(int dir);
  // Reserves bytes for fd without changing its size.
  int (*reserve)(int fd, off_t bytes);
  // Gives fd the owner and the group (either -1: unchanged).
  int (*changeOwner)(int fd, uid_t owner, gid_t group);
};

// The calls in use, the system's own unless a test swapped them.
table& calls();
// The system's own calls.
const table& systemTable();

// Writes all bytes to fd across short writes and interrupted calls.
bool writeAll(int fd, const std::string& bytes);

// Creates a new file under pattern, whose last six characters are replaced by letters
// and digits until the name is free (as mkstemp, with the permissions asked, less the
// umask). Returns the descriptor, with the name in pattern, or -1.
int createUnique(std::string& pattern, mode_t permissions);
// The same in the directory dir (pattern a name in it), through createAt.
int createUniqueAt(int dir, std::string& pattern, mode_t permissions);
// Gives the unnamed file fd a name under pattern in dir as createUnique chooses one,
// through linkUnnamed. 0, with the name in pattern, or -1.
int linkUnique(int fd, int dir, std::string& pattern);

}  // namespace system_calls

#endif  // VQR_DATAFILE_SYSTEM_CALLS_H
