// The one way the library puts a file in place of another: the new file is made beside
// its final name, written whole through the descriptor that made it, synced, and only then
// renamed over the final name (rename replaces atomically), so that the final name never
// names a half-written file. The header replacement (datafile/whole_file.h) and the
// staged writer (datafile/staged_output.h) make every file they put in place so.
//
//   TemporaryFile file(dir, "rec.vqr");
//   bool unnamed = false;
//   bool done = file.make("rec.vqr.tmpXXXXXX", 0666, unnamed) && file.writeSynced(bytes);
//   done = file.close("rec.vqr.tmpXXXXXX") && done && file.place();
//   // not placed: the destructor removes the temporary
//
// Every name is relative to a directory descriptor (so names follow the file system's
// rules, datafile/paths.h) and never followed when it is a symlink. Another process may
// rename, replace or link any name in that directory meanwhile: the file is told from
// one put in its place by its device and inode, and only a name that still holds it is
// ever removed.
#ifndef VQR_DATAFILE_INTERNAL_TEMPORARY_FILE_H
#define VQR_DATAFILE_INTERNAL_TEMPORARY_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>

// A file by its device and inode.
using FileId = std::pair<dev_t, ino_t>;

// Whether name in dir is a regular file (not followed) with that identity.
bool holdsFile(int dir, const std::string& name, const FileId& id);
// Removes name from dir when it holds that file; true when it was removed.
bool removeIfHolds(int dir, const std::string& name, const FileId& id);

// Gives fd, a new file that replaces the file that was old, old's owner and group where
// this process may give them (root may give both, the owner a group it is in), and then
// its permission bits, the 0777 ones alone: set-user-ID, set-group-ID and sticky bits are
// never carried over to a file that this process made. Whatever cannot be given is left
// as the new file has it: a file system without owners or permissions still takes it.
void keepOwnerAndMode(int fd, const struct stat& old);

class TemporaryFile {
 public:
  // A file that is to replace final in dir (a descriptor this object borrows).
  TemporaryFile(int dir, std::string final) : dir(dir), finalName(std::move(final)) {}
  // Closes the file; a temporary that was not placed is removed where its name still
  // holds it.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file with mode (less the umask), made by this call alone: without a name
  // where unnamed is set and the file system has such files, else under pattern (a name
  // ending in six X, which are filled in). Clears unnamed where the file system has no
  // unnamed files. False when no file was made, or when its identity cannot be known:
  // a named file then stays, for the clean-up of a later run (it cannot be told from
  // one put in its place).
  bool make(const std::string& pattern, mode_t mode, bool& unnamed);
  // Takes the open regular file fd (identity id), made elsewhere and named elsewhere too,
  // in place of making one: it gets a second name under pattern, and this object owns fd
  // from then on. False (errno as the link left it, fd still the caller's) when it cannot.
  bool link(int fd, const FileId& id, const std::string& pattern);
  // The open file; -1 once closed.
  int fd() const { return descriptor; }
  // Writes bytes whole from the start and makes them durable.
  bool writeSynced(const std::string& bytes);
  // Closes the file, giving an unnamed one its name under pattern first. False when the
  // file has no name afterwards or the close failed.
  bool close(const std::string& pattern);
  // Renames the temporary (named and closed) over the final name.
  bool place();
  // A commit that renamed the file back to its temporary name.
  void unplace() { placed = false; }

  bool named() const { return !temporaryName.empty(); }
  bool isPlaced() const { return placed; }
  const std::string& temporary() const { return temporaryName; }
  const std::string& final() const { return finalName; }
  const FileId& id() const { return identity; }
  // Whether name in the directory holds this file.
  bool isAt(const std::string& name) const { return holdsFile(dir, name, identity); }

 private:
  int dir;
  std::string finalName;
  std::string temporaryName;  // "" while it has none
  int descriptor = -1;        // open until closed
  FileId identity{};
  bool placed = false;  // renamed to the final name
};

// The new whole content of a file that replaces another, made in file under pattern:
// bytes written and synced, then (old: the regular file replaced, nullptr where there is
// none) old's owner, group and 0777 bits kept, then closed. False when a step fails; the
// caller places it.
bool writeReplacement(TemporaryFile& file, const std::string& pattern, const std::string& bytes,
                      const struct stat* old);

#endif  // VQR_DATAFILE_INTERNAL_TEMPORARY_FILE_H
