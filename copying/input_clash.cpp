#include "copying/input_clash.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "datafile/vqr.h"

namespace copying {

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool idOf(const std::string& path, FileId& id, bool follow) {
  struct stat st;
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool isNumberedFile(const std::string& path, const std::string& base) {
  const std::string prefix = base + ".";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

}  // namespace

std::string clashWithInput(const std::vector<const ivqr*>& inputs, const std::string& base,
                           int channels) {
  std::set<FileId> taken;
  FileId id;
  for (const ivqr* input : inputs) {
    if (idOf(input->File() + ivqr::ext, id, true)) taken.insert(id);
    for (int i = 0; i < input->Channels(); ++i)
      if (idOf(input->Chan(i)->File(), id, true)) taken.insert(id);
  }
  std::vector<std::string> outputs = {base + ivqr::ext};
  for (int number = 1; number <= channels; ++number)
    outputs.push_back(base + "." + std::to_string(number));
  // Only a regular header is read: a FIFO there would block the run.
  struct stat st;
  if (::lstat((base + ivqr::ext).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    ivqr old(base);
    for (int i = 0; i < old.Channels(); ++i)
      if (isNumberedFile(old.Chan(i)->File(), base)) outputs.push_back(old.Chan(i)->File());
  }
  // An output name is replaced or removed by name: a symlink there is replaced, never
  // its target, so it is not followed.
  for (const std::string& output : outputs)
    if (idOf(output, id, false) && taken.count(id) != 0) return output;
  return "";
}

}  // namespace copying
