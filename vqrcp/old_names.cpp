#include "vqrcp/old_names.h"

#include <sys/stat.h>

#include <cerrno>

#include "datafile/ivqr.h"
#include "datafile/paths.h"
#include "datafile/system_calls.h"

namespace vqrcp {

namespace {

system_calls::table& call() { return system_calls::calls(); }

// Whether a [channel] "file" key names a file right in the header's directory, by the
// format's rules and the file system's alike.
bool bareName(const std::string& key) {
  return !key.empty() && key != "." && key != ".." && key.find_first_of("/\\") == std::string::npos;
}

}  // namespace

OldNames::OldNames(const ivqr& input) {
  const std::string header = input.File() + ivqr::ext;
  const std::string headerDir = fs_path::directory(header);
  dir = call().openDirectory(headerDir.c_str());
  struct stat st, dirStatus, headerStatus;
  const bool sticky =
      dir >= 0 && call().fileStatus(dir, &dirStatus) == 0 && (dirStatus.st_mode & S_ISVTX) != 0;
  Name own{header, fs_path::name(header), false, {}};
  if (dir >= 0 && call().statusAt(dir, own.name.c_str(), &headerStatus) == 0) {
    own.known = true;
    own.file = {headerStatus.st_dev, headerStatus.st_ino};
  }
  names.push_back(own);
  // The part of a sample file's path that its header chose follows the header's
  // directory, as the reader joined them.
  const std::string prefix = common_errors::strpath(input.File());
  for (int i = 0; i < input.Channels(); ++i) {
    const chan& c = *input.Chan(i);
    const std::string& path = c.File();
    if (c.Samples() == 0 || dir < 0 || !own.known || path.compare(0, prefix.size(), prefix) != 0 ||
        !bareName(path.substr(prefix.size())) || fs_path::directory(path) != headerDir)
      continue;
    Name name{path, fs_path::name(path), true, {}};
    if (call().statusAt(dir, name.name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (sticky && st.st_uid != headerStatus.st_uid))
      continue;
    name.file = {st.st_dev, st.st_ino};
    owns[i] = names.size();
    names.push_back(name);
  }
}

OldNames::~OldNames() {
  if (dir >= 0) call().close(dir);
}

bool OldNames::movable(int index, FileId& id) const {
  const auto found = owns.find(index);
  if (found == owns.end()) return false;
  id = names[found->second].file;
  return true;
}

bool OldNames::remove(std::string& failed) const {
  for (const Name& name : names) {
    struct stat st;
    bool gone = false, removed = false;
    if (dir >= 0) {
      if (call().statusAt(dir, name.name.c_str(), &st) != 0) {
        gone = errno == ENOENT;
      } else if (name.known && std::make_pair(st.st_dev, st.st_ino) == name.file) {
        removed = call().unlinkAt(dir, name.name.c_str()) == 0;
        gone = !removed && errno == ENOENT;  // removed by another meanwhile
      }
    }
    if (!gone && !removed) {
      failed = name.path;
      return false;
    }
  }
  return true;
}

}  // namespace vqrcp
