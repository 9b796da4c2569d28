#include "vqrcp/old_names.h"

#include <sys/stat.h>

#include <cerrno>

#include "datafile/ivqr.h"
#include "datafile/paths.h"
#include "datafile/system_calls.h"

namespace vqrcp {

namespace {

system_calls::table& call() { return system_calls::calls(); }

}  // namespace

OldNames::OldNames(const ivqr& input) {
  std::vector<std::string> paths = {input.File() + ivqr::ext};
  for (int i = 0; i < input.Channels(); ++i)
    if (input.Chan(i)->Samples() > 0) paths.push_back(input.Chan(i)->File());
  for (const std::string& path : paths) {
    const std::string dir = fs_path::directory(path);
    auto opened = dirs.find(dir);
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

OldNames::~OldNames() {
  for (const auto& dir : dirs)
    if (dir.second >= 0) call().close(dir.second);
}

bool OldNames::remove(std::string& failed) const {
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
  return true;
}

}  // namespace vqrcp
