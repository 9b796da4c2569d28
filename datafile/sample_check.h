// The check of a channel's sample file against its header, made before any sample is
// read, so that every reader of a data file refuses the same files for the same reasons:
//
//   for (int i = 0; i < in.Channels(); ++i) {
//     const std::string problem = vqr_check::sampleProblem(*in.Chan(i));
//     if (!problem.empty()) std::cerr << "channel " << in.Chan(i)->Channel() << ": " << problem;
//   }
//
// A channel that stores samples cannot give them when its code has no stored form, or
// when its sample file is missing, cannot be opened, is not a regular file or is shorter
// than its stored samples. Only a regular file has a length to check, and only a regular
// file is read: a FIFO, a socket or a terminal could hold a read for ever, a directory or
// a device fails only then. The file is opened without waiting (O_NONBLOCK) and looked at
// through the descriptor, so the file checked is the file opened, whatever a symlink
// names. A channel that stores nothing is never opened, so its file need not exist.
#ifndef VQR_DATAFILE_SAMPLE_CHECK_H
#define VQR_DATAFILE_SAMPLE_CHECK_H

#include <string>

class chan;

namespace vqr_check {

enum class SampleFault {
  none,          // stores nothing, or its sample file holds what its header says
  noStoredForm,  // code txt, which has no stored form
  noCode,        // no sample code (a channel made with an unset or unknown code)
  missing,       // no sample file under its name
  unopenable,    // the sample file exists but cannot be opened for reading
  notRegular,    // a directory, FIFO, socket or device
  tooShort,      // shorter than its stored samples times the code's bytes per sample
};

// What is wrong with channel's sample file.
SampleFault checkSamples(const chan& channel);

// What the header alone shows to be wrong (noStoredForm, noCode or none): the part of the
// check that holds wherever the samples come from, also a server or an object store.
SampleFault checkCode(const chan& channel);

// The reason of fault for channel, in the words a message gives after the channel's name
// ("its code txt has no stored form", "its sample file F is missing", ...); "" for none.
std::string faultReason(SampleFault fault, const chan& channel);

// The status a read of the channel's whole stretch ends with on fault: noStoredForm,
// sampleFileUnopened or readFailed (vqr_status); ok for none.
int faultStatus(SampleFault fault);

// The reason of channel's fault, "" when there is none.
std::string sampleProblem(const chan& channel);

// The same check made on the file that channel itself opens for reading (or has open):
// the file checked is then the file that its reads read, whatever its name leads to
// after the check (a channel reopens only the file it first opened, chan::reopen). For
// a program that must act on what it checked (a copy, a join).
SampleFault checkOpened(chan& channel);

}  // namespace vqr_check

#endif  // VQR_DATAFILE_SAMPLE_CHECK_H
