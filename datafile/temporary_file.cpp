/*
 * Writes a file's bytes under a temporary name, then renames it to the final one, all relative to
 * one directory descriptor. The order is make or link, then writeSynced, close and place, and the
 * caller checks the results before place. A file made without a name gets one in close. The device
 * and inode recorded at the start identify the object's own file, and the destructor compares them
 * before it removes a file that was not placed.
 */
#include "datafile/internal/temporary_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "datafile/internal/system_calls.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

}  // namespace

// A symlink under the name does not count: statusAt does not follow it, so S_ISREG fails.
bool holdsFile(int dir, const std::string& name, const FileId& id) {
  struct stat st;
  return call().statusAt(dir, name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         FileId{st.st_dev, st.st_ino} == id;
}

bool removeIfHolds(int dir, const std::string& name, const FileId& id) {
  return holdsFile(dir, name, id) && call().unlinkAt(dir, name.c_str()) == 0;
}

// Giving a file away usually needs privileges, so a refused change is tried again with the group
// alone. Failures are ignored. The mask keeps the permission bits only: 0100644 gives 0644.
void keepOwnerAndMode(int fd, const struct stat& old) {
  if (call().changeOwner(fd, old.st_uid, old.st_gid) != 0)
    (void)call().changeOwner(fd, static_cast<uid_t>(-1), old.st_gid);
  (void)call().changeMode(fd, old.st_mode & 0777);
}

bool writeReplacement(TemporaryFile& file, const std::string& pattern, const std::string& bytes,
                      const struct stat* old) {
  bool unnamed = false;  // an unnamed file gains nothing when the rename follows at once
  // Made for this user alone until it has the old file's owner and mode.
  if (!file.make(pattern, old != nullptr ? 0600 : 0666, unnamed)) return false;
  // A failed write is only noted here, so that close still runs.
  bool done = file.writeSynced(bytes);
  if (old != nullptr) keepOwnerAndMode(file.fd(), *old);  // once its bytes are written
  return file.close(pattern) && done;
}

TemporaryFile::~TemporaryFile() {
  if (descriptor >= 0) call().close(descriptor);
  // After a failed rename placed is still false, so the temporary file is removed then too.
  if (!placed && named()) removeIfHolds(dir, temporaryName, identity);
}

bool TemporaryFile::make(const std::string& pattern, mode_t mode, bool& unnamed) {
  if (pattern.empty()) return false;
  if (unnamed) {
    descriptor = call().createUnnamed(dir, mode);
    // After any other error unnamed stays true, so no named file is tried and make fails.
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) unnamed = false;
  }
  if (!unnamed) {
    std::string name = pattern;
    descriptor = system_calls::createUniqueAt(dir, name, mode);
    if (descriptor >= 0) temporaryName = name;
  }
  if (descriptor < 0) return false;
  struct stat st;
  if (call().fileStatus(descriptor, &st) != 0) {
    call().close(descriptor);
    descriptor = -1;
    temporaryName.clear();  // never removed by this object: whose is it now?
    return false;
  }
  identity = {st.st_dev, st.st_ino};
  return true;
}

// On false the descriptor still belongs to the caller; on true this object closes it.
bool TemporaryFile::link(int fd, const FileId& id, const std::string& pattern) {
  std::string name = pattern;
  if (pattern.empty() || system_calls::linkUnique(fd, dir, name) != 0) return false;
  descriptor = fd;
  temporaryName = name;
  identity = id;
  return true;
}

bool TemporaryFile::writeSynced(const std::string& bytes) {
  return descriptor >= 0 && system_calls::writeAll(descriptor, bytes) &&
         call().fsync(descriptor) == 0;
}

// The descriptor counts as gone even when closing it fails. A second call reports only whether a
// name exists, so the first result is the one to check.
bool TemporaryFile::close(const std::string& pattern) {
  if (descriptor < 0) return named();
  bool kept = true;
  if (!named()) {
    std::string name = pattern;
    if (!pattern.empty() && system_calls::linkUnique(descriptor, dir, name) == 0)
      temporaryName = name;
    else
      kept = false;
  }
  if (call().close(descriptor) != 0) kept = false;
  descriptor = -1;
  return kept;
}

bool TemporaryFile::place() {
  placed = descriptor < 0 && named() &&
           call().renameAt(dir, temporaryName.c_str(), finalName.c_str()) == 0;
  return placed;
}
