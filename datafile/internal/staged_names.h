// The names that the staged writer gives its temporary files and its lock, beside the
// final names of an output whose file-name part is baseName (baseName.vqr, baseName.N):
//
//   baseName.vqr.lock                 the lock
//   baseName.vqr.tmpXXXXXX            the new header, or the old one parked in the commit
//   baseName.N.tmpXXXXXX              a sample file, new or parked
//
// XXXXXX is six letters or digits. Where such a name would not be shorter than the
// directory's file-name limit, baseName is cut and followed by "~" and the 64-bit hash of
// the whole baseName in 16 hexadecimal digits, so that outputs whose names differ only
// past the cut still get different names. Earlier versions cut the whole name to exactly
// the limit instead; such leftovers are still recognised.
#ifndef VQR_DATAFILE_INTERNAL_STAGED_NAMES_H
#define VQR_DATAFILE_INTERNAL_STAGED_NAMES_H

#include <cstddef>
#include <string>

namespace staged_names {

// The ending of every temporary file, six X standing for the letters or digits.
inline constexpr char marker[] = ".tmpXXXXXX";

// Whether tail is "." and a channel number (digits, perhaps after a minus): the end of a
// sample file's name that the library gives it.
bool isChannelTail(const std::string& tail);

// The 64-bit FNV-1a hash of text in 16 lower-case hexadecimal digits.
std::string hashOf(const std::string& text);

// The pattern (ending in marker) of a temporary file for baseName + tail, in a directory
// whose file-name limit is limit (0: none known); "" where the limit leaves no room.
std::string temporaryPattern(const std::string& baseName, const std::string& tail,
                             std::size_t limit);

// The lock file's name; "" where the limit leaves no room.
std::string lockName(const std::string& baseName, std::size_t limit);

// The same two for a file other than a data file, replaced whole (a plot): its lock
// fileName.lock and its temporaries fileName.tmpXXXXXX, shortened as above.
std::string fileLockName(const std::string& fileName, std::size_t limit);
// Whether name is a temporary of fileName: temporaryPattern(fileName, "", limit) with
// its X filled.
bool isFileTemporary(const std::string& name, const std::string& fileName, std::size_t limit);

// Whether name (a directory entry) is a temporary file of the output baseName: exactly a
// pattern of temporaryPattern with its X filled and tail ".vqr" or a channel's, or a
// name that earlier versions made for it.
bool isStagedTemporary(const std::string& name, const std::string& baseName, std::size_t limit);

}  // namespace staged_names

#endif  // VQR_DATAFILE_INTERNAL_STAGED_NAMES_H
