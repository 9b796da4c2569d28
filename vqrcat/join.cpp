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

// The inputs opened in the order given, with the permissions that every input header
// has; false, with the message, at the first that cannot be read.
bool openInputs(const std::vector<std::string>& names, std::vector<std::unique_ptr<ivqr>>& files,
                std::vector<const ivqr*>& inputs, int& headerPermissions, std::string& problem) {
  headerPermissions = 0777;
  for (const std::string& name : names) {
    errno = 0;
    files.push_back(std::make_unique<ivqr>(name));
    const int openError = errno;
    const ivqr& input = *files.back();
    if (input.Status() != vqr_status::ok) {
      problem = input.File() + ivqr::ext + ": " + cli::headerReason(input.Status(), openError);
      return false;
    }
    headerPermissions &= input.HeaderPermissions();
    inputs.push_back(&input);
  }
  return true;
}

// Every input channel joined is checked before anything is made, also where no piece
// of it is copied: a file that the other readers refuse is refused here too.
bool checkStoredSamples(const std::vector<const ivqr*>& inputs, const JoinPlan& plan,
                        std::string& problem) {
  for (const ChannelJoin& channel : plan.channels) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const ivqr& input = *inputs[i];
      chan& source = *input.Chan(channel.sources[i]);
      if (!copying::holdsStoredSamples(source, problem)) {
        problem = input.File() + ": channel " + std::to_string(source.Channel()) + ": " + problem;
        return false;
      }
    }
  }
  return true;
}

// The output's directory, name and lock made ready; nothing the output replaces or
// removes may be a file of an input.
bool prepareOutput(StagedOutput& staged, const std::vector<const ivqr*>& inputs,
                   const JoinPlan& plan, const std::string& outputName, std::string& problem) {
  int highest = 0;
  for (const ChannelJoin& channel : plan.channels) highest = std::max(highest, channel.number);
  StagedOutput::InputFiles inputFiles;
  for (const ivqr* input : inputs) {
    const StagedOutput::InputFiles files = filesOf(*input);
    inputFiles.files.insert(files.files.begin(), files.files.end());
    inputFiles.names.insert(files.names.begin(), files.names.end());
  }
  if (staged.prepare(highest, inputFiles)) return true;
  problem = copying::refusalMessage(staged, outputName, "an input");
  return false;
}

// The output channel numbered number from grid index offset, described as model; with
// --code f4 the values are stored as the calibration gives them: no calibration. Null
// when it cannot be added.
chan* addTarget(vqr& output, const chan& model, int number, int offset, bool toFloat) {
  if (!toFloat) return copying::addLike(output, model, number, offset);
  chan* target = output.add(number, vqr_code::f4, offset);
  if (target != nullptr) {
    target->Name(model.Name()).Unit(model.Unit()).Comment(model.Comment());
    target->Rotation(model.Rotation()).Delay(model.Delay());
  }
  return target;
}

// What the join writes into: the staged output and the rules it follows.
struct Join {
  const Options& options;
  StagedOutput& staged;
};

// The target's file made ready for a piece of source. The joined file has the
// permissions common to the files it is made from: the first piece's to start with
// (staged with room for bytes), less each later one's before its samples come in.
bool admitPiece(const Join& join, const ivqr& input, chan& source, chan& target,
                std::uint64_t bytes, bool firstPiece, std::string& problem) {
  errno = 0;
  const int permissions = source.FilePermissions();
  if (permissions < 0) {
    problem = copying::unreadable(input, source, errno);
    return false;
  }
  if (!firstPiece) {
    if (join.staged.narrow(target, static_cast<mode_t>(permissions))) return true;
    problem = copying::unwritable(target, 0);
    return false;
  }
  errno = 0;
  const StagedOutput::Staging staging =
      join.staged.stage(target, bytes, static_cast<mode_t>(permissions));
  problem = copying::stagingProblem(staging, target, join.options.output, errno);
  return problem.empty();
}

// The gap before the piece, where no input stores a sample, then the piece itself.
bool appendPiece(const Join& join, const Piece& piece, const ivqr& input, chan& source,
                 chan& target, std::string& problem) {
  copying::Appended appended = copying::appendMarkers(target, piece.at - target.Length());
  errno = 0;
  if (appended == copying::Appended::done)
    appended = join.options.rules.toFloat
                   ? appendAsFloats(source, source.Offset() + piece.first, piece.count, target)
                   : copying::appendStored(source, piece.first, piece.count, target);
  const int error = errno;
  source.closeFile();  // a join of many inputs holds the files of one piece at a time
  if (appended == copying::Appended::readFailed) {
    problem = copying::unreadable(input, source, error);
    return false;
  }
  if (appended != copying::Appended::done) {
    problem = copying::unwritable(target, 0);
    return false;
  }
  return true;
}

// The samples of one output channel that stores some, from grid index offset: its
// pieces, and the markers that make it end where the plan says.
bool writeChannel(const Join& join, const std::vector<const ivqr*>& inputs,
                  const ChannelJoin& channel, int offset, chan& target, std::string& problem) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(channel.end - offset) *
                              static_cast<std::uint64_t>(chan::lSize[target.Code()]);
  for (const Piece& piece : channel.pieces) {
    const ivqr& input = *inputs[static_cast<std::size_t>(piece.input)];
    chan& source = *input.Chan(channel.sources[static_cast<std::size_t>(piece.input)]);
    const bool firstPiece = &piece == &channel.pieces.front();
    if (!admitPiece(join, input, source, target, bytes, firstPiece, problem) ||
        !appendPiece(join, piece, input, source, target, problem))
      return false;
  }
  if (copying::appendMarkers(target, channel.end - target.Length()) != copying::Appended::done) {
    problem = copying::unwritable(target, errno);
    return false;
  }
  if (!join.staged.finish(target)) {
    problem = copying::unwritable(target, 0);
    return false;
  }
  return true;
}

}  // namespace

int joinRecordings(const Options& options, std::ostream& err) {
  const cli::Failure fail("vqrcat", err);
  std::vector<std::unique_ptr<ivqr>> files;
  std::vector<const ivqr*> inputs;
  int headerPermissions = 0777;  // those that every input header has
  std::string problem;
  if (!openInputs(options.inputs, files, inputs, headerPermissions, problem)) return fail(problem);
  JoinPlan plan;
  if (!planJoin(inputs, options.rules, plan, problem)) return fail(problem);
  if (!checkStoredSamples(inputs, plan, problem)) return fail(problem);
  StagedOutput staged(options.output);
  if (!prepareOutput(staged, inputs, plan, options.output, problem)) return fail(problem);

  const ivqr& first = *inputs[static_cast<std::size_t>(plan.first)];
  vqr output;
  output.create(options.output, first, false);
  // Only the commit puts the output in place: on every other way out, no header.
  const DropChannelsOnExit noHeader(output);
  output.Length(plan.length);
  const Join join{options, staged};
  for (const ChannelJoin& channel : plan.channels) {
    const chan& model = *first.Chan(channel.sources[static_cast<std::size_t>(plan.first)]);
    const int offset = channel.pieces.empty() ? channel.end : channel.pieces.front().at;
    chan* target = addTarget(output, model, channel.number, offset, options.rules.toFloat);
    if (target == nullptr) return fail("Can't write file : " + options.output + ivqr::ext);
    if (!channel.pieces.empty() && !writeChannel(join, inputs, channel, offset, *target, problem))
      return fail(problem);
  }
  if (!staged.commit(output, static_cast<mode_t>(headerPermissions)))
    return fail("Can't write file : " + options.output + ivqr::ext);
  return 0;
}

}  // namespace vqrcat
