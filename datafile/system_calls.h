// The system calls by which files are replaced: the header replacement of vqr::close, and
// any writer that stages files of its own beside a data file and renames them into place
// (the conversion tool's staged output). They go through this one table so that a test can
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

#include <sys/types.h>

#include <cstddef>
#include <string>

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

}  // namespace system_calls

#endif  // VQR_DATAFILE_SYSTEM_CALLS_H
