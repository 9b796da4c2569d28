#include "vqrcp/copy.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "cli/header_reason.h"
#include "cli/selection.h"
#include "cli/shown_text.h"
#include "copying/file_messages.h"
#include "copying/stored_copy.h"
#include "copying/stored_samples.h"
#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "jobs/cpu_count.h"
#include "jobs/in_order.h"
#include "vqrcp/old_names.h"
#include "vqrcp/plan.h"

namespace vqrcp {

namespace {

// Where the output is reached through its directory's descriptor (a copy into a
// directory), a message names it as the user gave it.
std::string asGiven(std::string message, const Options& options) {
  if (!options.shownOutput.empty())
    for (std::size_t at = 0; (at = message.find(options.output, at)) != std::string::npos;) {
      message.replace(at, options.output.size(), options.shownOutput);
      at += options.shownOutput.size();
    }
  return message;
}

// The list indices that --channels names, each once.
bool chooseOnce(const ivqr& input, const std::vector<std::string>& entries,
                std::vector<int>& chosen, std::string& problem) {
  if (!cli::chooseChannels(input, entries, chosen, problem)) return false;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (chosen[i] == chosen[j]) {
        problem = "Channel chosen twice : " + entries[i];
        return false;
      }
    }
  }
  return true;
}

constexpr int outOfMemory = 2;  // a job's result when it runs out of memory

// Threads for count channels: copying is the kernel's work, bounded by the disk more than
// by the CPUs, so a few threads keep it busy.
int copyThreads(int count) { return workingThreads(count, 4); }

}  // namespace

int copyRecording(const Options& options, std::ostream& err) {
  const cli::Failure report("vqrcp", err);
  const auto fail = [&](const std::string& message) { return report(asGiven(message, options)); };
  errno = 0;
  ivqr input(options.input);
  const int openError = errno;
  const std::string inputHeader = input.File() + ivqr::ext;
  if (input.Status() != vqr_status::ok)
    return fail(inputHeader + ": " + cli::headerReason(input.Status(), openError));

  std::string problem;
  std::vector<int> chosen;
  if (!chooseOnce(input, options.channels, chosen, problem)) return fail(problem);
  cli::Rows rows;
  if (!cli::chooseRows(input, options.rows, cli::TimeForm::native, rows, problem))
    return fail(problem);
  const bool renumber = !options.channels.empty() || sharedNumbers(input);
  const CopyPlan plan = planCopy(input, chosen, renumber, rows);

  // Every chosen input channel is checked before anything is made, whatever the window
  // takes of it: a file that the other readers refuse is refused here too.
  for (const ChannelCopy& copy : plan.channels) {
    chan& source = *input.Chan(copy.source);
    if (!copying::holdsStoredSamples(source, problem))
      return fail(input.File() + ": channel " + std::to_string(source.Channel()) + ": " + problem);
  }

  // What the output may give at most: the input header's permissions.
  const int headerPermissions = input.HeaderPermissions();
  // The names a move removes at the end, as they are before anything is copied.
  std::optional<OldNames> oldNames;
  if (options.move) oldNames.emplace(input);
  int highest = 0;
  for (const ChannelCopy& copy : plan.channels) highest = std::max(highest, copy.number);
  StagedOutput staged(options.output);
  // Nothing the output replaces or removes may be a file of the input; in a move, whose
  // new names are links of the input's files, a name that is only another link of one
  // may be replaced.
  StagedOutput::InputFiles inputFiles = filesOf(input);
  inputFiles.linksMayGo = options.move;
  if (!staged.prepare(highest, inputFiles)) {
    if (staged.refusal() == StagedOutput::Refusal::untouchable)
      return fail("The output would overwrite a file of the input : " + staged.refusedFile());
    return fail(copying::refusalMessage(staged, options.output));
  }

  vqr output;
  output.create(options.output, input, false);
  // Only the commit puts the output in place: on every other way out, no header.
  const DropChannelsOnExit noHeader(output);
  DT::date start;
  if (!vqr_grid::instant(input, plan.first, start))
    return fail("The window's first instant is out of range : " + std::to_string(plan.first));
  output.Date(start).Length(plan.length);

  std::vector<chan*> targets;  // described in order, on this thread: the output is one object
  for (const ChannelCopy& copy : plan.channels) {
    targets.push_back(copying::addLike(output, *input.Chan(copy.source), copy.number, copy.offset));
    if (targets.back() == nullptr) return fail("Can't write file : " + options.output + ivqr::ext);
  }
  // A copy of the whole recording reserves no room: the kernel's copy may share the
  // blocks with the input, which a reservation would defeat.
  const bool whole = options.channels.empty() && !options.rows.given();
  // The channels are copied on several threads, each job a channel whose source and
  // target no other job touches; the run reports the failure that one thread copying
  // them in order would meet first.
  std::vector<std::string> failures(plan.channels.size());
  const auto copyChannel = [&](int index, int) {
    const ChannelCopy& copy = plan.channels[static_cast<std::size_t>(index)];
    chan& source = *input.Chan(copy.source);
    chan& target = *targets[static_cast<std::size_t>(index)];
    std::string& failure = failures[static_cast<std::size_t>(index)];
    if (copy.stored() == 0) return 0;
    const auto unreadable = [&](int error) {
      failure = input.File() + ": channel " + std::to_string(source.Channel()) + ": " +
                cli::unreadableReason(error);
      return 1;
    };
    const auto unwritable = [&](int error) {
      failure = cli::openFileLimit(error) ? target.File() + ": " + cli::tooManyOpenFiles
                                          : "Can't write file : " + target.File();
      return 1;
    };
    // A move links each sample file that holds just its stretch under the new name,
    // where it is the recording's own (OldNames).
    const bool asItIs = copy.first == 0 && copy.count == source.Samples() && copy.markers == 0;
    OldNames::FileId own;
    if (options.move && asItIs && oldNames->movable(copy.source, own)) {
      errno = 0;
      const StagedOutput::Linking linked = staged.link(target, source, own);
      if (linked == StagedOutput::Linking::linked && staged.finish(target)) return 0;
      if (linked != StagedOutput::Linking::refused) return unwritable(errno);
    }
    // The new file is no more readable than the one it copies (a file of markers alone,
    // than the header that describes it).
    errno = 0;
    const int permissions = source.Samples() > 0 ? source.FilePermissions() : headerPermissions;
    if (permissions < 0) return unreadable(errno);
    const std::uint64_t bytes = whole ? 0
                                      : static_cast<std::uint64_t>(copy.stored()) *
                                            static_cast<std::uint64_t>(chan::lSize[source.Code()]);
    errno = 0;
    const StagedOutput::Staging staging =
        staged.stage(target, bytes, static_cast<mode_t>(permissions));
    const int stagingError = errno;
    if (staging != StagedOutput::Staging::ready) source.closeFile();
    switch (staging) {
      case StagedOutput::Staging::noRoom:
        failure = "Not enough disk space for the output : " + options.output;
        return 1;
      case StagedOutput::Staging::failed:
        return unwritable(stagingError);
      case StagedOutput::Staging::ready:
        break;
    }
    errno = 0;
    copying::Appended appended = copying::appendStored(source, copy.first, copy.count, target);
    const int error = errno;
    if (appended == copying::Appended::done)
      appended = copying::appendMarkers(target, copy.markers);
    source.closeFile();  // only the channels being copied hold open files
    if (appended == copying::Appended::readFailed) return unreadable(error);
    if (appended != copying::Appended::done || !staged.finish(target)) return unwritable(0);
    return 0;
  };
  const int count = static_cast<int>(plan.channels.size());
  const JobFailure failed = runInOrder(count, copyThreads(count), outOfMemory, copyChannel);
  if (failed.result == outOfMemory) return fail("Not enough memory");
  if (failed.index >= 0) return fail(failures[static_cast<std::size_t>(failed.index)]);
  if (!staged.commit(output, static_cast<mode_t>(headerPermissions)))
    return fail("Can't write file : " + options.output + ivqr::ext);

  std::string left;
  if (oldNames && !oldNames->remove(left))
    return fail("The copy is in place, but an old name cannot be removed : " + left);
  return 0;
}

}  // namespace vqrcp
