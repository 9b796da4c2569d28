#include "vqrdump/sample_files.h"

#include <ostream>

#include "cli/header_reason.h"
#include "cli/shown_text.h"

namespace vqrdump {

std::string channelProblemLine(const ivqr& file, const chan& c, const std::string& reason) {
  return "vqrdump: " + file.File() + ": channel " + std::to_string(c.Channel()) + ": " + reason;
}

int reportSampleFiles(const ivqr& file, const std::vector<int>& chosen, std::ostream& err) {
  int problems = 0;
  std::vector<bool> seen(static_cast<std::size_t>(file.Channels()));
  for (int index : chosen) {
    // A channel chosen twice is reported once.
    if (seen[static_cast<std::size_t>(index)]) continue;
    seen[static_cast<std::size_t>(index)] = true;
    const chan& c = *file.Chan(index);
    const std::string reason = cli::sampleFileProblem(c);
    if (reason.empty()) continue;
    // The reason names the sample file, which the header chose: shown, never obeyed.
    err << cli::shown(channelProblemLine(file, c, reason)) << '\n';
    ++problems;
  }
  return problems;
}

}  // namespace vqrdump
