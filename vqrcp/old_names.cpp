/*
 * Gathers the header's path and those of the channels with stored samples at construction, so that
 * a later remove works from that list, not from the input.
 */
#include "vqrcp/old_names.h"

#include "datafile/ivqr.h"

namespace vqrcp {

namespace {

std::vector<std::string> pathsOf(const ivqr& input) {
  std::vector<std::string> paths = {input.File() + ivqr::ext};
  for (int i = 0; i < input.Channels(); ++i)
    if (input.Chan(i)->Samples() > 0) paths.push_back(input.Chan(i)->File());
  return paths;
}

}  // namespace

OldNames::OldNames(const ivqr& input) : names(pathsOf(input)) {}

bool OldNames::remove(std::string& failed) const { return names.remove(failed); }

}  // namespace vqrcp
