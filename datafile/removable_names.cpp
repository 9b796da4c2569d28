/*
 * Records the device and inode behind each path at construction, then unlinks a name only if it
 * still matches. Both steps use the same directory descriptors, open until destruction, so
 * renaming a directory in between does not redirect the removal.
 */
#include "datafile/removable_names.h"

#include <sys/stat.h>

#include <cerrno>

#include "datafile/internal/system_calls.h"
#include "datafile/paths.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

}  // namespace

RemovableNames::RemovableNames(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::string dir = fs_path::directory(path);
    auto opened = dirs.find(dir);
    // A failed open is stored as -1 too, so later paths in that directory do not retry it.
    if (opened == dirs.end()) opened = dirs.emplace(dir, call().openDirectory(dir.c_str())).first;
    Name name{path, opened->second, fs_path::name(path), false, {}};
    struct stat st;
    if (name.dir >= 0 && call().statusAt(name.dir, name.name.c_str(), &st) == 0) {
      name.known = true;
      name.file = {st.st_dev, st.st_ino};
    }
    names.push_back(name);
  }
}

RemovableNames::~RemovableNames() {
  for (const auto& dir : dirs)
    if (dir.second >= 0) call().close(dir.second);
}

// On failure, earlier names are already unlinked and the directory syncs are skipped.
bool RemovableNames::remove(std::string& failed) const {
  for (const Name& name : names) {
    struct stat st;
    bool gone = false, removed = false;
    if (name.dir >= 0) {
      if (call().statusAt(name.dir, name.name.c_str(), &st) != 0) {
        gone = errno == ENOENT;
      } else if (name.known && std::make_pair(st.st_dev, st.st_ino) == name.file) {
        removed = call().unlinkAt(name.dir, name.name.c_str()) == 0;
        gone = !removed && errno == ENOENT;  // removed by another meanwhile
      }
    }
    if (!gone && !removed) {
      failed = name.path;
      return false;
    }
  }
  // The removals made durable; one lost in a crash leaves the old name beside the new
  // one, so a failure here is none of the caller's.
  for (const auto& dir : dirs)
    if (dir.second >= 0) (void)call().syncDirectoryAt(dir.second);
  return true;
}
