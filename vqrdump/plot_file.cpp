#include "vqrdump/plot_file.h"

#include <ostream>

#include "datafile/staged_output.h"
#include "datafile/whole_file.h"

namespace vqrdump {

int savePlot(const ivqr& file, const std::string& path,
             const std::function<int(std::string& svg)>& render, std::ostream& err) {
  const auto fail = [&](const std::string& line) {
    err << "vqrdump: " << line << '\n';
    return 1;
  };
  const std::string overwrite = "The plot would overwrite a file of the recording : " + path;
  const std::string unwritable = "Can't write file : " + path;
  FileInPlace out(path, FileInPlace::Kind::file);
  if (!out.opened()) return fail(unwritable);
  const StagedOutput::InputFiles recording = filesOf(file);
  if (out.isOneOf(recording)) return fail(overwrite);
  switch (out.lock(recording)) {
    case FileInPlace::Locked::taken:
      break;
    case FileInPlace::Locked::held:
      return fail(path + ": another run holds its lock " + out.lockPath());
    case FileInPlace::Locked::unmade:
      return fail(path + ": its lock file " + out.lockPath() + " cannot be made");
  }
  out.removeLeftovers(recording);
  std::string svg;
  if (const int failed = render(svg); failed != 0) return failed;
  switch (out.replace(svg, recording)) {
    case FileInPlace::Replaced::done:
      return 0;
    case FileInPlace::Replaced::changed:
      return fail(overwrite);
    case FileInPlace::Replaced::failed:
    case FileInPlace::Replaced::unsynced:
      break;
  }
  return fail(unwritable);
}

}  // namespace vqrdump
