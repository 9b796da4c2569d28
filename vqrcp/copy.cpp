#include "vqrcp/copy.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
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

// The channels and rows chosen, and the copy they make.
bool choose(const ivqr& input, const Options& options, CopyPlan& plan, std::string& problem) {
  std::vector<int> chosen;
  if (!chooseOnce(input, options.channels, chosen, problem)) return false;
  cli::Rows rows;
  if (!cli::chooseRows(input, options.rows, cli::TimeForm::native, rows, problem)) return false;
  const bool renumber = !options.channels.empty() || sharedNumbers(input);
  plan = planCopy(input, chosen, renumber, rows);
  return true;
}

// Every chosen input channel is checked before anything is made, whatever the window
// takes of it: a file that the other readers refuse is refused here too.
bool checkStoredSamples(const ivqr& input, const CopyPlan& plan, std::string& problem) {
  for (const ChannelCopy& copy : plan.channels) {
    chan& source = *input.Chan(copy.source);
    if (!copying::holdsStoredSamples(source, problem)) {
      problem = input.File() + ": channel " + std::to_string(source.Channel()) + ": " + problem;
      return false;
    }
  }
  return true;
}

// The output's directory, name and lock made ready. Nothing the output replaces or
// removes may be a file of the input; in a move, whose new names are links of the
// input's files, a name that is only another link of one may be replaced.
bool prepareOutput(StagedOutput& staged, const ivqr& input, const CopyPlan& plan, bool move,
                   const std::string& outputName, std::string& problem) {
  int highest = 0;
  for (const ChannelCopy& copy : plan.channels) highest = std::max(highest, copy.number);
  StagedOutput::InputFiles inputFiles = filesOf(input);
  inputFiles.linksMayGo = move;
  if (staged.prepare(highest, inputFiles)) return true;
  problem = copying::refusalMessage(staged, outputName, "the input");
  return false;
}

// The output's header on the window and its channels, described in order on this thread
// (the output is one object); false when one cannot be added.
bool describeOutput(vqr& output, ivqr& input, const CopyPlan& plan, const std::string& outputName,
                    std::vector<chan*>& targets, std::string& problem) {
  DT::date start;
  if (!vqr_grid::instant(input, plan.first, start)) {
    problem = "The window's first instant is out of range : " + std::to_string(plan.first);
    return false;
  }
  output.Date(start).Length(plan.length);
  for (const ChannelCopy& copy : plan.channels) {
    targets.push_back(copying::addLike(output, *input.Chan(copy.source), copy.number, copy.offset));
    if (targets.back() == nullptr) {
      problem = "Can't write file : " + outputName + ivqr::ext;
      return false;
    }
  }
  return true;
}

// What every channel's job reads: the run and its output.
struct CopyRun {
  const Options& options;
  const ivqr& input;
  StagedOutput& staged;
  const std::optional<OldNames>& oldNames;
  int headerPermissions;  // what the output may give at most
  // A copy of the whole recording reserves no room: the kernel's copy may share the
  // blocks with the input, which a reservation would defeat.
  bool whole;
};

// The job's verdict: 0 done, 1 failed with the message in failure.
int jobFailed(std::string& failure, std::string message) {
  failure = std::move(message);
  return 1;
}

// A move links each sample file that holds just its stretch under the new name, where
// it is the recording's own (OldNames). True when the job ends here: linked, or failed.
bool linkedInstead(const CopyRun& run, const ChannelCopy& copy, chan& source, chan& target,
                   int& result, std::string& failure) {
  const bool asItIs = copy.first == 0 && copy.count == source.Samples() && copy.markers == 0;
  OldNames::FileId own;
  if (!run.options.move || !asItIs || !run.oldNames->movable(copy.source, own)) return false;
  errno = 0;
  const StagedOutput::Linking linked = run.staged.link(target, source, own);
  if (linked == StagedOutput::Linking::linked && run.staged.finish(target)) {
    result = 0;
    return true;
  }
  if (linked == StagedOutput::Linking::refused) return false;
  result = jobFailed(failure, copying::unwritable(target, errno));
  return true;
}

// The target's file staged for the copy of source. The new file is no more readable
// than the one it copies (a file of markers alone, than the header that describes it).
int stageTarget(const CopyRun& run, const ChannelCopy& copy, chan& source, chan& target,
                std::string& failure) {
  errno = 0;
  const int permissions = source.Samples() > 0 ? source.FilePermissions() : run.headerPermissions;
  if (permissions < 0) return jobFailed(failure, copying::unreadable(run.input, source, errno));
  const std::uint64_t bytes = run.whole
                                  ? 0
                                  : static_cast<std::uint64_t>(copy.stored()) *
                                        static_cast<std::uint64_t>(chan::lSize[source.Code()]);
  errno = 0;
  const StagedOutput::Staging staging =
      run.staged.stage(target, bytes, static_cast<mode_t>(permissions));
  const int stagingError = errno;
  if (staging == StagedOutput::Staging::ready) return 0;
  source.closeFile();
  return jobFailed(failure,
                   copying::stagingProblem(staging, target, run.options.output, stagingError));
}

// One channel's job: its stored samples copied (or linked) into its staged file. Each
// job has a source and a target that no other job touches.
int copyChannel(const CopyRun& run, const ChannelCopy& copy, chan& target, std::string& failure) {
  chan& source = *run.input.Chan(copy.source);
  if (copy.stored() == 0) return 0;
  int result = 0;
  if (linkedInstead(run, copy, source, target, result, failure)) return result;
  if (stageTarget(run, copy, source, target, failure) != 0) return 1;
  errno = 0;
  copying::Appended appended = copying::appendStored(source, copy.first, copy.count, target);
  const int error = errno;
  if (appended == copying::Appended::done) appended = copying::appendMarkers(target, copy.markers);
  source.closeFile();  // only the channels being copied hold open files
  if (appended == copying::Appended::readFailed)
    return jobFailed(failure, copying::unreadable(run.input, source, error));
  if (appended != copying::Appended::done || !run.staged.finish(target))
    return jobFailed(failure, copying::unwritable(target, 0));
  return 0;
}

}  // namespace

int copyRecording(const Options& options, std::ostream& err) {
  const cli::Failure report("vqrcp", err);
  const auto fail = [&](const std::string& message) { return report(asGiven(message, options)); };
  errno = 0;
  ivqr input(options.input);
  const int openError = errno;
  if (input.Status() != vqr_status::ok)
    return fail(input.File() + ivqr::ext + ": " + cli::headerReason(input.Status(), openError));
  std::string problem;
  CopyPlan plan;
  if (!choose(input, options, plan, problem) || !checkStoredSamples(input, plan, problem))
    return fail(problem);

  // The names a move removes at the end, as they are before anything is copied.
  std::optional<OldNames> oldNames;
  if (options.move) oldNames.emplace(input);
  StagedOutput staged(options.output);
  if (!prepareOutput(staged, input, plan, options.move, options.output, problem))
    return fail(problem);
  vqr output;
  output.create(options.output, input, false);
  // Only the commit puts the output in place: on every other way out, no header.
  const DropChannelsOnExit noHeader(output);
  std::vector<chan*> targets;
  if (!describeOutput(output, input, plan, options.output, targets, problem)) return fail(problem);

  // The channels are copied on several threads; the run reports the failure that one
  // thread copying them in order would meet first.
  const CopyRun run{options,
                    input,
                    staged,
                    oldNames,
                    input.HeaderPermissions(),
                    options.channels.empty() && !options.rows.given()};
  std::vector<std::string> failures(plan.channels.size());
  const int count = static_cast<int>(plan.channels.size());
  const JobFailure failed = runInOrder(count, copyThreads(count), outOfMemory, [&](int index, int) {
    const std::size_t i = static_cast<std::size_t>(index);
    return copyChannel(run, plan.channels[i], *targets[i], failures[i]);
  });
  if (failed.result == outOfMemory) return fail("Not enough memory");
  if (failed.index >= 0) return fail(failures[static_cast<std::size_t>(failed.index)]);
  if (!staged.commit(output, static_cast<mode_t>(run.headerPermissions)))
    return fail("Can't write file : " + options.output + ivqr::ext);

  std::string left;
  if (oldNames && !oldNames->remove(left))
    return fail("The copy is in place, but an old name cannot be removed : " + left);
  return 0;
}

}  // namespace vqrcp
