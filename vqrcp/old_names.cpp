#include "vqrcp/old_names.h"

#include <utility>
#include <vector>

#include "datafile/ivqr.h"

namespace vqrcp {

namespace {

std::vector<std::pair<std::string, OldNames::FileId>> filesOf(const OwnSampleFiles& own) {
  std::vector<std::pair<std::string, OldNames::FileId>> files;
  for (const auto& file : own.files()) files.push_back(file.second);
  return files;
}

}  // namespace

OldNames::OldNames(const ivqr& input)
    : own(input), names({input.File() + ivqr::ext}, filesOf(own)) {}

bool OldNames::remove(std::string& failed) const { return names.remove(failed); }

}  // namespace vqrcp
