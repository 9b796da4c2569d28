// Names for the numbers of the data-file format and library: the status values of chan,
// ivqr and vqr, the key reader's results, the sample codes, the open modes and the
// header types. They are plain ints, the values every signature takes and returns:
//
//   ivqr file("rec");
//   if (file.Status() == vqr_status::fileNameMismatch) { /* moved or renamed */ }
//   out.add(1, vqr_code::f4, 0);
#ifndef VQR_DATAFILE_CODES_H
#define VQR_DATAFILE_CODES_H

// Status of a chan, ivqr or vqr: above 0 an error that sticks until the object starts
// over, 0 success, below 0 a warning or an intermediate state that blocks nothing.
namespace vqr_status {
inline constexpr int ok = 0;                   // open, and the last operation succeeded
inline constexpr int closed = 1;               // no data file, no channels
inline constexpr int noChannel = 2;            // no channel with the requested number
inline constexpr int headerUnreadable = 3;     // the header file cannot be opened
inline constexpr int headerShort = 4;          // the header is shorter than its 8-byte magic
inline constexpr int compressedHeader = 5;     // "#vqrBZ20": never read, never written
inline constexpr int unknownHeader = 6;        // neither magic, or an unknown type to write
inline constexpr int compressedUpdate = 7;     // a compressed header opened for update
inline constexpr int notOpened = -8;           // described, sample file not opened yet
inline constexpr int sampleFileUnopened = 9;   // the sample file cannot be opened
inline constexpr int openedTwice = 10;         // chan::open while the status is not notOpened
inline constexpr int noStoredForm = 11;        // the code has no stored form ("txt", unset)
inline constexpr int readFailed = 12;          // the sample file cannot be read
inline constexpr int valuesDropped = -13;      // a rewrite dropped values before the offset
inline constexpr int writeFailed = 14;         // the sample file cannot be written
inline constexpr int reset = 15;               // description reset, nothing read yet
inline constexpr int badSource = 16;           // create from a closed or failed source
inline constexpr int headerWriteFailed = 17;   // the header file cannot be written
inline constexpr int headerInvalid = 18;       // syntax, key, value or section fault
inline constexpr int fileNameMismatch = 19;    // [info] "file" is not the header's name
inline constexpr int zeroSampling = 20;        // the sampling interval is zero
inline constexpr int badChannelKey = 21;       // a [channel] key cannot be read
inline constexpr int badCode = 22;             // the "code" value is not a sample code
inline constexpr int duplicateChannel = -23;   // add: the number is taken, nothing added
inline constexpr int noChannelToRemove = -24;  // remove: no such number, nothing removed
inline constexpr int readOnly = 25;            // chan::errase on a channel opened for reading
}  // namespace vqr_status

// Results of ivqr::rdkey and of the [channel] section reader.
namespace vqr_key {
inline constexpr int atMarker = 0;     // all key lines read, the next marker is next
inline constexpr int endInName = -1;   // the data ended in a key name
inline constexpr int noBrace = -2;     // no "{" after the key name
inline constexpr int unknownKey = -3;  // a name that the section does not have
inline constexpr int badValue = -4;    // the value cannot be read
inline constexpr int badCode = -5;     // a [channel] "code" that is not a sample code
}  // namespace vqr_key

// Sample codes: indices into chan::cod.
namespace vqr_code {
inline constexpr int u2 = 0;   // unsigned 16-bit integer
inline constexpr int u3 = 1;   // unsigned 24-bit integer
inline constexpr int u4 = 2;   // unsigned 32-bit integer
inline constexpr int f4 = 3;   // 32-bit float
inline constexpr int txt = 4;  // recognised in a header, no stored form
// Whether samples of code c are stored: u2 to f4.
constexpr bool stored(int c) { return c >= u2 && c <= f4; }
}  // namespace vqr_code

// Modes a data file's channels are opened in: indices into chan::opm.
namespace vqr_mode {
inline constexpr int read = 0;
inline constexpr int update = 1;  // a missing sample file is created
inline constexpr int create = 2;  // sample files start empty
}  // namespace vqr_mode

// Header types of vqr::close and vqr::wrs: indices into ivqr::vqr_type_id.
namespace vqr_header {
inline constexpr int text = 0;        // "#vqrTXT0"
inline constexpr int compressed = 1;  // "#vqrBZ20"
}  // namespace vqr_header

#endif  // VQR_DATAFILE_CODES_H
