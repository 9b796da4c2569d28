#include "vqrcat/join.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "cli/header_reason.h"
#include "cli/shown_text.h"
#include "copying/file_messages.h"
#include "copying/stored_copy.h"
#include "copying/stored_samples.h"
#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "vqrcat/join_plan.h"

namespace vqrcat {

namespace {

// Appends count samples of source from its grid index pos as 4-byte floats of their
// calibrated values, in blocks of bounded size.
copying::Appended appendAsFloats(chan& source, int pos, int count, chan& target) {
  constexpr int block = 1 << 18;
  std::vector<double> values(static_cast<std::size_t>(std::min(count, block)));
  for (int done = 0; done < count;) {
    const int n = std::min(count - done, block);
    if (source.read<double>(n, values.data(), pos + done) > 0) return copying::Appended::readFailed;
    if (target.write<double>(n, values.data()) != vqr_status::ok)
      return copying::Appended::writeFailed;
    done += n;
  }
  return copying::Appended::done;
}

}  // namespace

int joinRecordings(const Options& options, std::ostream& err) {
  const cli::Failure fail("vqrcat", err);
  std::vector<std::unique_ptr<ivqr>> files;
  std::vector<const ivqr*> inputs;
  int headerPermissions = 0777;  // those that every input header has
  for (const std::string& name : options.inputs) {
    errno = 0;
    files.push_back(std::make_unique<ivqr>(name));
    const int openError = errno;
    const ivqr& input = *files.back();
    if (input.Status() != vqr_status::ok)
      return fail(input.File() + ivqr::ext + ": " + cli::headerReason(input.Status(), openError));
    headerPermissions &= input.HeaderPermissions();
    inputs.push_back(&input);
  }
  JoinPlan plan;
  std::string problem;
  if (!planJoin(inputs, options.rules, plan, problem)) return fail(problem);

  // Every input channel joined is checked before anything is made, also where no piece
  // of it is copied: a file that the other readers refuse is refused here too.
  for (const ChannelJoin& channel : plan.channels) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const ivqr& input = *inputs[i];
      chan& source = *input.Chan(channel.sources[i]);
      if (!copying::holdsStoredSamples(source, problem))
        return fail(input.File() + ": channel " + std::to_string(source.Channel()) + ": " +
                    problem);
    }
  }

  int highest = 0;
  for (const ChannelJoin& channel : plan.channels) highest = std::max(highest, channel.number);
  // Nothing the output replaces or removes may be a file of an input.
  StagedOutput::InputFiles inputFiles;
  for (const ivqr* input : inputs) {
    const StagedOutput::InputFiles files = filesOf(*input);
    inputFiles.files.insert(files.files.begin(), files.files.end());
    inputFiles.names.insert(files.names.begin(), files.names.end());
  }
  StagedOutput staged(options.output);
  if (!staged.prepare(highest, inputFiles)) {
    if (staged.refusal() == StagedOutput::Refusal::untouchable)
      return fail("The output would overwrite a file of an input : " + staged.refusedFile());
    return fail(copying::refusalMessage(staged, options.output));
  }

  const ivqr& first = *inputs[static_cast<std::size_t>(plan.first)];
  vqr output;
  output.create(options.output, first, false);
  // Only the commit puts the output in place: on every other way out, no header.
  const DropChannelsOnExit noHeader(output);
  output.Length(plan.length);

  for (const ChannelJoin& channel : plan.channels) {
    const chan& model = *first.Chan(channel.sources[static_cast<std::size_t>(plan.first)]);
    const int offset = channel.pieces.empty() ? channel.end : channel.pieces.front().at;
    // With --code f4 the values are stored as the calibration gives them: no calibration.
    chan* target = options.rules.toFloat ? output.add(channel.number, vqr_code::f4, offset)
                                         : copying::addLike(output, model, channel.number, offset);
    if (target == nullptr) return fail("Can't write file : " + options.output + ivqr::ext);
    if (options.rules.toFloat) {
      target->Name(model.Name()).Unit(model.Unit()).Comment(model.Comment());
      target->Rotation(model.Rotation()).Delay(model.Delay());
    }
    if (channel.pieces.empty()) continue;
    const std::uint64_t bytes = static_cast<std::uint64_t>(channel.end - offset) *
                                static_cast<std::uint64_t>(chan::lSize[target->Code()]);
    const auto unwritable = [&](int error) {
      return fail(cli::openFileLimit(error) ? target->File() + ": " + cli::tooManyOpenFiles
                                            : "Can't write file : " + target->File());
    };
    bool staging = true;
    for (const Piece& piece : channel.pieces) {
      const ivqr& input = *inputs[static_cast<std::size_t>(piece.input)];
      chan& source = *input.Chan(channel.sources[static_cast<std::size_t>(piece.input)]);
      const auto unreadable = [&](int error) {
        return fail(input.File() + ": channel " + std::to_string(source.Channel()) + ": " +
                    cli::unreadableReason(error));
      };
      // The joined file has the permissions common to the files it is made from: the
      // first piece's to start with, less each later one's before its samples come in.
      errno = 0;
      const int permissions = source.FilePermissions();
      if (permissions < 0) return unreadable(errno);
      if (staging) {
        staging = false;
        errno = 0;
        switch (staged.stage(*target, bytes, static_cast<mode_t>(permissions))) {
          case StagedOutput::Staging::noRoom:
            return fail("Not enough disk space for the output : " + options.output);
          case StagedOutput::Staging::failed:
            return unwritable(errno);
          case StagedOutput::Staging::ready:
            break;
        }
      } else if (!staged.narrow(*target, static_cast<mode_t>(permissions))) {
        return unwritable(0);
      }
      // The gap before the piece, where no input stores a sample.
      copying::Appended appended = copying::appendMarkers(*target, piece.at - target->Length());
      errno = 0;
      if (appended == copying::Appended::done)
        appended = options.rules.toFloat
                       ? appendAsFloats(source, source.Offset() + piece.first, piece.count, *target)
                       : copying::appendStored(source, piece.first, piece.count, *target);
      const int error = errno;
      source.closeFile();  // a join of many inputs holds the files of one piece at a time
      if (appended == copying::Appended::readFailed) return unreadable(error);
      if (appended != copying::Appended::done) return unwritable(0);
    }
    // The markers that make the output end where its last input ends.
    if (copying::appendMarkers(*target, channel.end - target->Length()) != copying::Appended::done)
      return unwritable(errno);
    if (!staged.finish(*target)) return unwritable(0);
  }
  if (!staged.commit(output, static_cast<mode_t>(headerPermissions)))
    return fail("Can't write file : " + options.output + ivqr::ext);
  return 0;
}

}  // namespace vqrcat
