// The standard streams a program may be started without.
#ifndef VQR_CLI_STANDARD_STREAMS_H
#define VQR_CLI_STANDARD_STREAMS_H

namespace cli {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. A program started
// with one of them closed would otherwise give that number to the next file it opens (a
// staged output file, say), and what it prints on standard output or error would go into
// that file. Each is opened for the other direction (standard input for writing, the
// others for reading), so that using it fails as on a closed descriptor: the program
// still reports that it cannot write its output. False when one of them cannot be
// opened; the program then ends with status 1.
bool openMissingStandardStreams();

}  // namespace cli

#endif  // VQR_CLI_STANDARD_STREAMS_H
