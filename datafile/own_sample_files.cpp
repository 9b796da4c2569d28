#include "datafile/own_sample_files.h"

#include <sys/stat.h>

#include "datafile/internal/system_calls.h"
#include "datafile/ivqr.h"
#include "datafile/paths.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

// Whether a [channel] "file" key names a file right in the header's directory, by the
// format's rules and the file system's alike.
bool bareName(const std::string& key) {
  return !key.empty() && key != "." && key != ".." && key.find_first_of("/\\") == std::string::npos;
}

}  // namespace

OwnSampleFiles::OwnSampleFiles(const ivqr& recording) {
  const std::string header = recording.File() + ivqr::ext;
  const std::string headerDir = fs_path::directory(header);
  const int dir = call().openDirectory(headerDir.c_str());
  if (dir < 0) return;
  struct stat dirStatus, headerStatus, st;
  if (call().fileStatus(dir, &dirStatus) == 0 &&
      call().statusAt(dir, fs_path::name(header).c_str(), &headerStatus) == 0) {
    const bool sticky = (dirStatus.st_mode & S_ISVTX) != 0;
    // The part of a sample file's path that its header chose follows the header's
    // directory, as the reader joined them.
    const std::string prefix = common_errors::strpath(recording.File());
    for (int i = 0; i < recording.Channels(); ++i) {
      const chan& c = *recording.Chan(i);
      const std::string& path = c.File();
      if (c.Samples() == 0 || path.compare(0, prefix.size(), prefix) != 0 ||
          !bareName(path.substr(prefix.size())) || fs_path::directory(path) != headerDir)
        continue;
      if (call().statusAt(dir, fs_path::name(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          (sticky && st.st_uid != headerStatus.st_uid))
        continue;
      own[i] = {path, {st.st_dev, st.st_ino}};
    }
  }
  call().close(dir);
}

bool OwnSampleFiles::owns(int index, FileId& id) const {
  const auto found = own.find(index);
  if (found == own.end()) return false;
  id = found->second.second;
  return true;
}
