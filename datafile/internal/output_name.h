// Output base names that the conversion refuses before it writes anything.
#ifndef VQR_DATAFILE_INTERNAL_OUTPUT_NAME_H
#define VQR_DATAFILE_INTERNAL_OUTPUT_NAME_H

#include <string>

// Whether base names files that a header can name again: not empty, not ending in "/",
// no control characters, and a file-name part (by the format's rules, datafile/paths.h:
// the part that the header's "file" keys hold) that they give back unchanged (their reader drops
// leading and trailing white space and turns every inner run of it into one blank, so only single
// blanks between other characters survive).
bool readableOutputName(const std::string& base);

#endif  // VQR_DATAFILE_INTERNAL_OUTPUT_NAME_H
