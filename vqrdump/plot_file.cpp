/*
 * Writes a picture to path only after path is found not to be a file of the recording and its lock
 * is taken; the picture is rendered into memory first and then put in place in one replacement.
 */
#include "vqrdump/plot_file.h"

#include <cerrno>
#include <ostream>

#include "cli/failure.h"
#include "cli/header_reason.h"
#include "datafile/staged_output.h"
#include "datafile/whole_file.h"

namespace vqrdump {

int savePlot(const ivqr& file, const std::string& path,
             const std::function<int(std::string& svg)>& render, std::ostream& err) {
  const cli::Failure fail("vqrdump", err);
  const std::string overwrite = "The plot would overwrite a file of the recording : " + path;
  const auto unwritable = [&] { return fail(cli::unwritableFile(path, errno)); };
  // unwritable reads errno when it is called, so errno is cleared before a step whose failure it
  // may have to explain.
  errno = 0;
  FileInPlace out(path, FileInPlace::Kind::file);
  if (!out.opened()) return unwritable();
  const StagedOutput::InputFiles recording = filesOf(file);
  if (out.isOneOf(recording)) return fail(overwrite);
  errno = 0;
  switch (out.lock(recording)) {
    case FileInPlace::Locked::taken:
      break;
    case FileInPlace::Locked::held:
      return fail(path + ": another run holds its lock " + out.lockPath());
    case FileInPlace::Locked::unmade:
      if (cli::openFileLimit(errno)) return fail(path + ": " + cli::tooManyOpenFiles);
      return fail(path + ": its lock file " + out.lockPath() + " cannot be made");
  }
  out.removeLeftovers(recording);
  std::string svg;
  // A failed render returns before replace, so the picture at path is not touched.
  if (const int failed = render(svg); failed != 0) return failed;
  errno = 0;
  switch (out.replace(svg, recording)) {
    case FileInPlace::Replaced::done:
      return 0;
    // The recording is compared again at the replacement, since path may have come to name one of
    // its files during the render.
    case FileInPlace::Replaced::changed:
      return fail(overwrite);
    case FileInPlace::Replaced::failed:
    case FileInPlace::Replaced::unsynced:
      break;
  }
  return unwritable();
}

}  // namespace vqrdump
